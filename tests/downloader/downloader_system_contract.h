// What every implementation of the downloader's system does against its real system, written once
// for all of them: each system's contract test instantiates these cases with its own
// implementation (INSTANTIATE_TYPED_TEST_SUITE_P(Name, DownloaderSystemContract, ItsSystem)).
// The cases need nothing but the standard library, in a scratch folder of their own.
#pragma once

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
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

  static std::vector<std::string> entries() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(".")) {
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
    const auto held = this->system.takeTurn(std::chrono::seconds(10));
    EXPECT_NE(held, nullptr);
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

REGISTER_TYPED_TEST_SUITE_P(DownloaderSystemContract,
                            AListIsWrittenUnderATemporaryNameAndRenamedWhenWhole,
                            ALargeListWrittenInBlocksIsSavedWhole, AListNotCommittedLeavesNothing,
                            LeftoversGoReadOnlyOrNotAndNothingElse,
                            AFolderInTheListsPlaceIsASavingFailure,
                            TheHeldNameIsGoneWhenTheHoldEnds,
                            TheWaitForTheListEndsAtOnceWhenItIsGoneOrAtTheBound,
                            AGivenUpTurnIsTakenAgain, TheCryptographyAgreesWithOpenSsl);

}  // namespace quibex::downloader
