// What every implementation of the downloader's system does against its real system, written once
// for all of them: each system's contract test instantiates these cases with its own
// implementation (INSTANTIATE_TYPED_TEST_SUITE_P(Name, DownloaderSystemContract, ItsSystem)).
// The cases need nothing but the standard library, in a scratch folder of their own.
#pragma once

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "downloader/download_failure.h"
#include "downloader/downloader_system.h"
#include "downloader/signature_encoding.h"
#include "support/test_file.h"

namespace quibex::downloader {

template <typename System>
class DownloaderSystemContract : public testing::Test {
 protected:
  void SetUp() override {
    std::random_device random;
    scratch_ = std::filesystem::temp_directory_path() /
               ("quibex-downloader-contract-" + std::to_string(random()) + "-" +
                std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    std::filesystem::create_directories(scratch_);
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(scratch_);
  }
  void TearDown() override {
    std::filesystem::current_path(previous_);
    // A read-only leftover that a case failed to remove would keep the folder on Windows.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(scratch_)) {
      std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::add);
    }
    std::filesystem::remove_all(scratch_);
  }

  static std::vector<std::string> entries(const std::filesystem::path& folder = ".") {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  static std::string contents(const std::string& name) { return readFile(name).value_or(""); }

  System system;

 private:
  std::filesystem::path scratch_;
  std::filesystem::path previous_;
};

TYPED_TEST_SUITE_P(DownloaderSystemContract);

using ContractNames = std::vector<std::string>;

TYPED_TEST_P(DownloaderSystemContract, AListIsWrittenUnderATemporaryNameAndRenamedWhenWhole) {
  std::ofstream("kez.csv", std::ios::binary) << "old,1\r\n";
  auto list = this->system.createTemporaryList(u"kez.csv");
  list->write(std::string_view("new,"));
  const ContractNames during = this->entries();
  ASSERT_EQ(during.size(), 2u);
  EXPECT_TRUE(during[0].starts_with(".kez.csv.") && during[0].ends_with(".part")) << during[0];
  EXPECT_EQ(this->contents("kez.csv"), "old,1\r\n");
  list->write(std::string_view("2\r\n"));
  list->commit();
  list.reset();
  EXPECT_EQ(this->entries(), ContractNames{"kez.csv"});
  EXPECT_EQ(this->contents("kez.csv"), "new,2\r\n");
}

// The checker writes its lists and signatures whole the same way, in any folder: the temporary
// name is beside the file, in its folder, and a folder that is not there is a saving failure that
// leaves nothing.
TYPED_TEST_P(DownloaderSystemContract, AFileInAnotherFolderIsWrittenBesideItAndRenamedOntoIt) {
  std::filesystem::create_directory("lists");
  std::ofstream("lists/kez.csv.sig", std::ios::binary) << "old";
  auto file = this->system.createReplacement(u"lists/kez.csv.sig");
  file->write(std::string_view("new"));
  const ContractNames during = this->entries("lists");
  ASSERT_EQ(during.size(), 2u);
  EXPECT_TRUE(during[0].starts_with(".kez.csv.sig.") && during[0].ends_with(".part"))
      << during[0];
  EXPECT_EQ(this->entries(), ContractNames{"lists"});
  file->commit();
  file.reset();
  EXPECT_EQ(this->contents("lists/kez.csv.sig"), "new");
  EXPECT_EQ(this->entries("lists"), ContractNames{"kez.csv.sig"});

  try {
    this->system.createReplacement(u"missing/kez.csv");
    ADD_FAILURE() << "a file in a folder that is not there was made";
  } catch (const DownloaderError& failure) {
    EXPECT_EQ(failure.kind(), DownloadFailure::Saving);
    EXPECT_NE(failure.systemCode(), 0);
  }
  EXPECT_EQ(this->entries(), ContractNames{"lists"});
}

// Blocks of the transfer's size, of sizes that do not divide the steps in which the system may
// start the disk on the list, over several of those steps and a remainder: the list is saved
// whole all the same.
TYPED_TEST_P(DownloaderSystemContract, ALargeListWrittenInBlocksIsSavedWhole) {
  std::string whole;
  for (int line = 0; whole.size() < 700 * 1024; ++line) {
    whole += "App" + std::to_string(line) + ",1." + std::to_string(line % 97) + "\r\n";
  }
  auto list = this->system.createTemporaryList(u"kez.csv");
  for (std::size_t at = 0; at < whole.size(); at += 16381) {
    list->write(std::string_view(whole).substr(at, 16381));
  }
  list->commit();
  list.reset();
  EXPECT_EQ(this->entries(), ContractNames{"kez.csv"});
  EXPECT_EQ(this->contents("kez.csv"), whole);
}

// What createReplacement refused, with the file of that name and everything beside it as before.
template <typename System>
std::optional<KeptFile> refusalToReplace(System& system, const std::u16string& name) {
  try {
    auto file = system.createReplacement(name);
    file->write(std::string_view("new,2\r\n"));
    file->commit();
  } catch (const ReplacementRefused& refused) {
    EXPECT_EQ(refused.kind(), DownloadFailure::Saving);
    return refused.reason();
  }
  return std::nullopt;
}

// A publisher's read-only file is left as it is: on Windows its read-only attribute, on POSIX no
// write permission at all, which even root does not override. A file that is not there is made.
TYPED_TEST_P(DownloaderSystemContract, AReadOnlyFileIsNotReplacedAndAMissingOneIsMade) {
  std::ofstream("kez.csv", std::ios::binary) << "old,1\r\n";
  std::filesystem::permissions("kez.csv", std::filesystem::perms::owner_read |
                                              std::filesystem::perms::group_read |
                                              std::filesystem::perms::others_read);
  EXPECT_EQ(refusalToReplace(this->system, u"kez.csv"), KeptFile::ReadOnly);
  EXPECT_EQ(this->entries(), ContractNames{"kez.csv"});
  EXPECT_EQ(this->contents("kez.csv"), "old,1\r\n");

  EXPECT_EQ(refusalToReplace(this->system, u"new.csv"), std::nullopt);
  EXPECT_EQ(this->contents("new.csv"), "new,2\r\n");
  EXPECT_EQ(this->entries(), (ContractNames{"kez.csv", "new.csv"}));
}

// A symbolic link in a publisher's file's place is refused, so that the link's target never keeps
// the old bytes behind a new file of the link's name, nor is written in another folder. The
// downloader's own list replaces a link planted in its folder by a file of its own, and never
// writes through it.
TYPED_TEST_P(DownloaderSystemContract, ALinkIsNeitherReplacedByAFileNorWrittenThrough) {
  std::ofstream("target.csv", std::ios::binary) << "old,1\r\n";
  std::error_code linked;
  std::filesystem::create_symlink("target.csv", "kez.csv", linked);
  if (linked) GTEST_SKIP() << "no symbolic link can be made here: " << linked.message();
  EXPECT_EQ(refusalToReplace(this->system, u"kez.csv"), KeptFile::SymbolicLink);
  EXPECT_TRUE(std::filesystem::is_symlink("kez.csv"));
  EXPECT_EQ(this->entries(), (ContractNames{"kez.csv", "target.csv"}));
  EXPECT_EQ(this->contents("target.csv"), "old,1\r\n");

  auto list = this->system.createTemporaryList(u"kez.csv");
  list->write(std::string_view("new,2\r\n"));
  list->commit();
  list.reset();
  EXPECT_FALSE(std::filesystem::is_symlink("kez.csv"));
  EXPECT_EQ(this->contents("kez.csv"), "new,2\r\n");
  EXPECT_EQ(this->contents("target.csv"), "old,1\r\n");
}

TYPED_TEST_P(DownloaderSystemContract, AListNotCommittedLeavesNothing) {
  {
    auto list = this->system.createTemporaryList(u"kez.csv");
    list->write(std::string_view("half"));
  }
  EXPECT_EQ(this->entries(), ContractNames{});
}

TYPED_TEST_P(DownloaderSystemContract, LeftoversGoReadOnlyOrNotAndNothingElse) {
  this->system.removeLeftoverList(u"kez.csv");  // no list is no failure
  std::ofstream("kez.csv") << "old,1\r\n";
  this->system.removeLeftoverList(u"kez.csv");
  EXPECT_EQ(this->entries(), ContractNames{});

  std::ofstream("kez.csv") << "old,1\r\n";
  std::filesystem::permissions("kez.csv", std::filesystem::perms::owner_read);
  std::ofstream(".kez.csv.4021.part") << "half";
  std::ofstream(".kez.csv.4021.part.keep") << "not ours";
  std::ofstream("other.csv") << "a,1\r\n";
  this->system.removeLeftoverList(u"kez.csv");
  EXPECT_EQ(this->entries(), (ContractNames{".kez.csv.4021.part.keep", "other.csv"}));
}

TYPED_TEST_P(DownloaderSystemContract, AFolderInTheListsPlaceIsASavingFailure) {
  std::filesystem::create_directory("kez.csv");
  try {
    this->system.removeLeftoverList(u"kez.csv");
    ADD_FAILURE() << "a folder in the list's place was not refused";
  } catch (const DownloaderError& failure) {
    EXPECT_EQ(failure.kind(), DownloadFailure::Saving);
    EXPECT_NE(failure.systemCode(), 0);
  }
  EXPECT_TRUE(std::filesystem::is_directory("kez.csv"));
}

TYPED_TEST_P(DownloaderSystemContract, TheHeldNameIsGoneWhenTheHoldEnds) {
  this->system.holdListAsUnreachable(u"kez.csv", std::chrono::milliseconds(100));
  EXPECT_EQ(this->entries(), ContractNames{});
}

TYPED_TEST_P(DownloaderSystemContract, TheWaitForTheListEndsAtOnceWhenItIsGoneOrAtTheBound) {
  EXPECT_TRUE(this->system.waitUntilListTaken(u"kez.csv", std::chrono::seconds(60)));
  std::ofstream("kez.csv") << "a,1\r\n";
  const auto started = std::chrono::steady_clock::now();
  EXPECT_FALSE(this->system.waitUntilListTaken(u"kez.csv", std::chrono::milliseconds(100)));
  EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(100));
}

TYPED_TEST_P(DownloaderSystemContract, AGivenUpTurnIsTakenAgain) {
  for (int turn = 0; turn < 2; ++turn) {
    const TurnAnswer held = this->system.takeTurn(std::chrono::seconds(10));
    EXPECT_EQ(held.outcome, TurnOutcome::Taken);
    EXPECT_NE(held.turn, nullptr);
  }
}

// Known digests, and a signature that openssl made (openssl dgst -sha256 -sign) with the key
// below over kSignedMessage, the same signature with one byte changed, and another message.
TYPED_TEST_P(DownloaderSystemContract, TheCryptographyAgreesWithOpenSsl) {
  struct Digest {
    std::string bytes;
    std::string sha256;
  };
  const Digest digests[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
  };
  const SignatureCheck& cryptography = this->system.signatureCheck();
  for (const Digest& digest : digests) {
    EXPECT_EQ(hexDigits(cryptography.sha256(digest.bytes)), digest.sha256) << digest.bytes;
  }

  const std::optional<PublicKey> key = publicKeyFromPem(
      "-----BEGIN PUBLIC KEY-----\n"
      "MFkwEwYHKoZIzj0CAQYIKoZIzj0DAQcDQgAE4HzEyyhDZ2ekowmhOcUOHD2xi7zr\n"
      "DAokyNtG7uFuY/i0wFcdgGDe7vVOrX/D4NDM9C4Ug3rZbnmstuMBJGxoSw==\n"
      "-----END PUBLIC KEY-----\n");
  ASSERT_TRUE(key);
  const std::optional<std::string> der = decodeBase64(
      "MEYCIQCAWWLYTolmVUhOke1c9jaCxKQOX8yekYlJ4UySTZTV0QIhALr39c4qemWdaj1CKYOIE9pszk25bjgvmVUfNE1Z"
      "4q8w");
  ASSERT_TRUE(der);
  const std::optional<RawSignature> made = rawSignatureFromDer(*der);
  ASSERT_TRUE(made);
  RawSignature changed = *made;
  changed[40] ^= 0x01;
  struct Verdict {
    std::string message;
    RawSignature signature;
    bool holds;
  };
  const Verdict verdicts[] = {
      {"quibex-list-signature 1\n", *made, true},
      {"quibex-list-signature 2\n", *made, false},
      {"quibex-list-signature 1\n", changed, false},
  };
  for (const Verdict& verdict : verdicts) {
    EXPECT_EQ(cryptography.signatureHolds(*key, verdict.message, verdict.signature), verdict.holds)
        << verdict.message << (verdict.signature == *made ? "" : " (changed signature)");
  }
}

// The checker signs with the system's cryptography: a throwaway key, in both forms that openssl
// writes without a password, makes signatures that hold for its public key and that message only.
TYPED_TEST_P(DownloaderSystemContract, ASignatureMadeHoldsForItsKeyAndMessageAlone) {
  const std::optional<PrivateKey> sec1 = privateKeyFromPem(
      "-----BEGIN EC PRIVATE KEY-----\n"
      "MHcCAQEEIPj4c3c1R617wlK2U3a2bMDD0lkdWzWU+zx68GSIq9tMoAoGCCqGSM49\n"
      "AwEHoUQDQgAElAuUxduFSmv29+IG5slxAbfraQ90n4+vMEt/QePPzzF5suXUdECc\n"
      "dtXUDj6dBZI3D9b0dabS5HrwMLMirOEx/w==\n"
      "-----END EC PRIVATE KEY-----\n");
  const std::optional<PrivateKey> pkcs8 = privateKeyFromPem(
      "-----BEGIN PRIVATE KEY-----\n"
      "MIGHAgEAMBMGByqGSM49AgEGCCqGSM49AwEHBG0wawIBAQQg+PhzdzVHrXvCUrZT\n"
      "drZswMPSWR1bNZT7PHrwZIir20yhRANCAASUC5TF24VKa/b34gbmyXEBt+tpD3Sf\n"
      "j68wS39B48/PMXmy5dR0QJx21dQOPp0FkjcP1vR1ptLkevAwsyKs4TH/\n"
      "-----END PRIVATE KEY-----\n");
  const std::optional<PublicKey> key = publicKeyFromPem(
      "-----BEGIN PUBLIC KEY-----\n"
      "MFkwEwYHKoZIzj0CAQYIKoZIzj0DAQcDQgAElAuUxduFSmv29+IG5slxAbfraQ90\n"
      "n4+vMEt/QePPzzF5suXUdECcdtXUDj6dBZI3D9b0dabS5HrwMLMirOEx/w==\n"
      "-----END PUBLIC KEY-----\n");
  ASSERT_TRUE(sec1 && pkcs8 && key);
  EXPECT_EQ(pkcs8->scalar, sec1->scalar);
  EXPECT_EQ(sec1->point, key->point);
  const SignatureCheck& cryptography = this->system.signatureCheck();
  for (const PrivateKey& privateKey : {*sec1, *pkcs8}) {
    const RawSignature made = cryptography.sign(privateKey, "quibex-list-signature 1\n");
    EXPECT_TRUE(cryptography.signatureHolds(*key, "quibex-list-signature 1\n", made));
    EXPECT_FALSE(cryptography.signatureHolds(*key, "quibex-list-signature 2\n", made));
    EXPECT_TRUE(rawSignatureFromDer(derFromRawSignature(made)));
  }
}

REGISTER_TYPED_TEST_SUITE_P(DownloaderSystemContract,
                            AListIsWrittenUnderATemporaryNameAndRenamedWhenWhole,
                            AFileInAnotherFolderIsWrittenBesideItAndRenamedOntoIt,
                            ALargeListWrittenInBlocksIsSavedWhole,
                            AReadOnlyFileIsNotReplacedAndAMissingOneIsMade,
                            ALinkIsNeitherReplacedByAFileNorWrittenThrough,
                            AListNotCommittedLeavesNothing,
                            LeftoversGoReadOnlyOrNotAndNothingElse,
                            AFolderInTheListsPlaceIsASavingFailure,
                            TheHeldNameIsGoneWhenTheHoldEnds,
                            TheWaitForTheListEndsAtOnceWhenItIsGoneOrAtTheBound,
                            AGivenUpTurnIsTakenAgain, TheCryptographyAgreesWithOpenSsl,
                            ASignatureMadeHoldsForItsKeyAndMessageAlone);

}  // namespace quibex::downloader
