// The signature file's blocks as they are read, and the verdict over them for a list, the trusted
// keys and a day, with real signatures by throwaway keys.
#include "downloader/list_signature.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "fake_downloader_system.h"
#include "support/test_file.h"

namespace quibex::downloader {
namespace {

using std::chrono::days;

// Three throwaway P-256 keys; only their signatures matter here.
const std::string kPrivateKeys[] = {
    "-----BEGIN EC PRIVATE KEY-----\n"
    "MHcCAQEEIFopoKnOWj9qULvFpxIzUCQ4ie/RjUxPHn6xXTmzT+7GoAoGCCqGSM49\n"
    "AwEHoUQDQgAEdW79pdLzjOF6EnWnLDX4Lk9vIXJWWKZmMum4Gn/yWY5dHw6f3cbJ\n"
    "OtO2TwYenlzG63lH6xigk8x5iyecnuhUgQ==\n"
    "-----END EC PRIVATE KEY-----\n",
    "-----BEGIN EC PRIVATE KEY-----\n"
    "MHcCAQEEIJdPCLV78D6A6CtWrAWyLJw8xJIAt7I/qiSv0523azA/oAoGCCqGSM49\n"
    "AwEHoUQDQgAEomDy1xdRuyBgyv+MPF3VBj9C9ofKqlQpZOVPu/ZIxkStxslZ6biu\n"
    "EfwL4tqb8qtFLpbIs15cy+1QYqwPn/1PsA==\n"
    "-----END EC PRIVATE KEY-----\n",
    "-----BEGIN EC PRIVATE KEY-----\n"
    "MHcCAQEEILkpBSndiarbYX36H3U6linkqAt0SY8ceo2s34+FcD4aoAoGCCqGSM49\n"
    "AwEHoUQDQgAEi5VfGEdI/76OEdcyB4KYMQn062PBlYlaFcVSBMbVldHZWKL+aIzQ\n"
    "TpQzp6ap3oqnXNDyBwBdZ45GhHIZTULQIw==\n"
    "-----END EC PRIVATE KEY-----\n",
};
// Their names, as `openssl pkey -pubin -outform DER | sha256sum` gives them.
const std::string kKeyNames[] = {
    "sha256:eb204e11979c234dec348bb45d5e7cc43a7a7f8ef16d65cc8f03e9816defedd0",
    "sha256:d7744d80fac7df99dc07b6ea853d88a489dcc8429896a51a351f39648ccd296a",
};
enum Key { kOld, kNew, kStranger };

const FakeDownloaderSystem kSystem;
const SignatureCheck& cryptography() { return kSystem.signatureCheck(); }

const std::chrono::sys_days kToday = *parseDate("2030-06-15");
const std::string kOldList = "Editor,3.2\r\nViewer,2.0\r\n";
const std::string kNewList = "Editor,3.3\r\nViewer,2.0\r\n";

PrivateKey privateKey(Key key) { return *privateKeyFromPem(kPrivateKeys[key]); }
PublicKey publicKey(Key key) {
  const PrivateKey pair = privateKey(key);
  return {subjectPublicKeyInfo(pair.point), pair.point};
}

// One block, as quibex-list --sign writes it.
struct Block {
  Key key;
  const std::string* list;
  int daysLeft;  // after today until its expiry; below 0: expired
};

std::string blocks(const std::vector<Block>& made) {
  std::string file;
  for (const Block& block : made) {
    const std::string header =
        signedHeader(cryptography(), publicKey(block.key), kToday + days(block.daysLeft));
    file += signatureFile(header, derFromRawSignature(cryptography().sign(
                                      privateKey(block.key), signedMessage(header, *block.list))));
  }
  return file;
}

TEST(SignatureKeys, TheTableNamesTheKeysAsOpensslDoes) {
  EXPECT_EQ(keyName(cryptography(), publicKey(kOld)), kKeyNames[kOld]);
  EXPECT_EQ(keyName(cryptography(), publicKey(kNew)), kKeyNames[kNew]);
}

struct ParseCase {
  const char* name;
  std::string file;
  std::size_t blocks;   // read, when the file is one
  std::string problem;  // otherwise
};

void PrintTo(const ParseCase& testCase, std::ostream* out) { *out << testCase.name; }

std::vector<ParseCase> parseCases() {
  const std::string one = blocks({{kOld, &kOldList, 3}});
  const std::string two = blocks({{kOld, &kOldList, 3}, {kNew, &kNewList, 9}});
  std::string eight;
  for (int i = 0; i < 8; ++i) eight += one;
  auto withSecondBlock = [&](const std::string& second) { return one + second; };
  std::string badKey = one;
  badKey.replace(badKey.find("key sha256:") + 11, 1, "G");
  return {
      {"OneBlock", one, 1, ""},
      {"TwoBlocks", two, 2, ""},
      {"EightBlocks", eight, 8, ""},
      {"NineBlocks", eight + one, 0, "it holds more than 8 blocks"},
      {"Empty", "", 0, "it does not start with the line \"quibex-list-signature 1\""},
      {"CrLfLineEnds", "quibex-list-signature 1\r\n" + one.substr(24), 0,
       "it does not start with the line \"quibex-list-signature 1\""},
      {"BadKeyInTheFirstBlock", badKey, 0,
       "its second line is not \"key sha256:\" and 64 hexadecimal digits"},
      {"BadKeyInTheSecondBlock", withSecondBlock(badKey), 0,
       "the second line of its block 2 is not \"key sha256:\" and 64 hexadecimal digits"},
      {"BadDateInTheSecondBlock", withSecondBlock(one.substr(0, 100) + "expires 2030-02-30\n" +
                                                  one.substr(119)),
       0, "the third line of its block 2 is not \"expires\" and a date YYYY-MM-DD"},
      {"SecondBlockWithoutItsLastLineEnd", withSecondBlock(one.substr(0, one.size() - 1)), 0,
       "the fourth line of its block 2 is not \"signature\" and the signature"},
      {"SecondBlockCutShort", withSecondBlock(one.substr(0, 100)), 0,
       "the third line of its block 2 is not \"expires\" and a date YYYY-MM-DD"},
      {"SignatureOfTheSecondBlockNotDer",
       withSecondBlock(one.substr(0, one.find("\nsignature ") + 1) + "signature aGVsbG8=\n"), 0,
       "the signature of its block 2 is not a base64 DER ECDSA signature"},
      {"ABlankLineBetweenBlocks", one + "\n" + one, 0,
       "its block 2 does not start with the line \"quibex-list-signature 1\""},
      {"TrailingBytes", one + "x", 0,
       "its block 2 does not start with the line \"quibex-list-signature 1\""},
  };
}

class SignatureFileParse : public testing::TestWithParam<ParseCase> {};

TEST_P(SignatureFileParse, ReadsEveryBlockOrSaysWhatIsWrong) {
  const ParseCase& testCase = GetParam();
  std::string problem;
  const auto read = parseSignatureFile(testCase.file, problem);
  if (testCase.blocks == 0) {
    EXPECT_FALSE(read);
    EXPECT_EQ(problem, testCase.problem);
    return;
  }
  ASSERT_TRUE(read) << problem;
  ASSERT_EQ(read->size(), testCase.blocks);
  // The blocks are the file, one after the other, each header its text's first three lines.
  std::string again;
  for (const SignatureBlock& block : *read) {
    again += block.text;
    EXPECT_TRUE(block.text.starts_with(block.header));
    EXPECT_TRUE(block.text.substr(block.header.size()).starts_with("signature "));
  }
  EXPECT_EQ(again, testCase.file);
}

INSTANTIATE_TEST_SUITE_P(Cases, SignatureFileParse, testing::ValuesIn(parseCases()),
                         [](const testing::TestParamInfo<ParseCase>& info) {
                           return std::string(info.param.name);
                         });

TEST(SignatureFileParse, NamesEachBlocksKeyAndExpiry) {
  std::string problem;
  const auto read =
      parseSignatureFile(blocks({{kOld, &kOldList, 3}, {kNew, &kNewList, -2}}), problem);
  ASSERT_TRUE(read) << problem;
  ASSERT_EQ(read->size(), 2u);
  EXPECT_EQ((*read)[0].key, kKeyNames[kOld]);
  EXPECT_EQ((*read)[0].expires, kToday + days(3));
  EXPECT_EQ((*read)[1].key, kKeyNames[kNew]);
  EXPECT_EQ((*read)[1].expires, kToday - days(2));
}

struct VerdictCase {
  const char* name;
  std::vector<Block> file;
  std::vector<Key> trusted;
  const std::string* served;
  std::optional<SignatureFault> fault;
  std::string detail;
  std::optional<Key> heldBy = std::nullopt;  // when it holds
  int heldDaysLeft = 0;
};

void PrintTo(const VerdictCase& testCase, std::ostream* out) { *out << testCase.name; }

const std::string kNotByOld = "), not by " + kKeyNames[kOld];

const VerdictCase kVerdictCases[] = {
    // A file of one block, told as it always was.
    {"OneBlockHolds", {{kOld, &kOldList, 5}}, {kOld}, &kOldList, std::nullopt,
     "signed by " + kKeyNames[kOld] + ", good through 2030-06-20 (UTC)", kOld, 5},
    {"OneBlockHoldsOnItsLastDay", {{kOld, &kOldList, 0}}, {kOld}, &kOldList, std::nullopt,
     "signed by " + kKeyNames[kOld] + ", good through 2030-06-15 (UTC)", kOld, 0},
    {"OneBlockExpired", {{kOld, &kOldList, -1}}, {kOld}, &kOldList, SignatureFault::Expired,
     "the signature expired at the end of 2030-06-14 (UTC)"},
    {"OneBlockChanged", {{kOld, &kOldList, 5}}, {kOld}, &kNewList, SignatureFault::Changed,
     "the signature does not hold: the list or its signature was changed after signing"},
    {"OneBlockByAnotherKey", {{kNew, &kOldList, 5}}, {kOld}, &kOldList, SignatureFault::AnotherKey,
     "signed by another key (" + kKeyNames[kNew] + kNotByOld},
    // Two keys trusted: a list signed by either holds.
    {"TwoTrustedSignedByTheOld", {{kOld, &kOldList, 5}}, {kOld, kNew}, &kOldList, std::nullopt,
     "", kOld, 5},
    {"TwoTrustedSignedByTheNew", {{kNew, &kOldList, 5}}, {kOld, kNew}, &kOldList, std::nullopt,
     "", kNew, 5},
    {"TwoTrustedSignedByNeither", {{kStranger, &kOldList, 5}}, {kOld, kNew}, &kOldList,
     SignatureFault::AnotherKey, ", not by " + kKeyNames[kOld] + " or " + kKeyNames[kNew]},
    // Signed with both keys while a key changes: a downloader trusting either takes it.
    {"BothKeysTrustedOld", {{kOld, &kOldList, 5}, {kNew, &kOldList, 5}}, {kOld}, &kOldList,
     std::nullopt, "", kOld, 5},
    {"BothKeysTrustedNew", {{kOld, &kOldList, 5}, {kNew, &kOldList, 5}}, {kNew}, &kOldList,
     std::nullopt, "", kNew, 5},
    // An untrusted block beside a good one is passed over.
    {"StrangerBesideAGoodBlock", {{kStranger, &kOldList, 5}, {kOld, &kOldList, 7}}, {kOld},
     &kOldList, std::nullopt, "", kOld, 7},
    // The new list's signature published before the new list: the old list and the new both hold.
    {"ReleaseOldListStillOnline", {{kOld, &kNewList, 90}, {kOld, &kOldList, 40}}, {kOld},
     &kOldList, std::nullopt, "", kOld, 40},
    {"ReleaseNewListOnline", {{kOld, &kNewList, 90}, {kOld, &kOldList, 40}}, {kOld}, &kNewList,
     std::nullopt, "", kOld, 90},
    // Of several blocks that hold, the one that holds longest is told, the first on a tie.
    {"TheLongestHoldingIsTold", {{kOld, &kOldList, 5}, {kNew, &kOldList, 9}}, {kOld, kNew},
     &kOldList, std::nullopt, "", kNew, 9},
    {"TheFirstOfATieIsTold", {{kNew, &kOldList, 9}, {kOld, &kOldList, 9}}, {kOld, kNew},
     &kOldList, std::nullopt, "", kNew, 9},
    // None holds: the block closest to holding tells the fault.
    {"ExpiredBeforeChanged", {{kOld, &kNewList, 5}, {kOld, &kOldList, -3}}, {kOld}, &kOldList,
     SignatureFault::Expired,
     "the signature expired at the end of 2030-06-12 (UTC); none of the file's 2 blocks holds"},
    {"TheLatestExpiryIsTold", {{kOld, &kOldList, -9}, {kOld, &kOldList, -3}}, {kOld}, &kOldList,
     SignatureFault::Expired,
     "the signature expired at the end of 2030-06-12 (UTC); none of the file's 2 blocks holds"},
    {"ExpiredBeforeAnotherKey", {{kNew, &kOldList, 5}, {kOld, &kOldList, -1}}, {kOld}, &kOldList,
     SignatureFault::Expired, "the signature expired at the end of 2030-06-14 (UTC); none"},
    {"ChangedBeforeAnotherKey", {{kNew, &kNewList, 5}, {kOld, &kOldList, 5}}, {kOld}, &kNewList,
     SignatureFault::Changed,
     "the signature does not hold: the list or its signature was changed after signing; none "
     "of the file's 2 blocks holds"},
    {"OnlyOtherKeys", {{kNew, &kOldList, 5}, {kStranger, &kOldList, 5}, {kNew, &kOldList, 6}},
     {kOld}, &kOldList, SignatureFault::AnotherKey,
     "signed by other keys (" + kKeyNames[kNew] + " and sha256:"},
    // A trusted key's block whose signature is another key's does not hold.
    {"ABlockThatNamesTheWrongKey", {}, {kOld}, &kOldList, SignatureFault::Changed,
     "the signature does not hold: the list or its signature was changed after signing"},
};

class SignatureVerdicts : public testing::TestWithParam<VerdictCase> {};

TEST_P(SignatureVerdicts, TellTheBlockThatHoldsOrTheMostTellingFault) {
  const VerdictCase& testCase = GetParam();
  std::string file = blocks(testCase.file);
  if (testCase.file.empty()) {
    // The new key's signature under a header that names the old key.
    const std::string header = signedHeader(cryptography(), publicKey(kOld), kToday + days(5));
    file = signatureFile(header, derFromRawSignature(cryptography().sign(
                                     privateKey(kNew), signedMessage(header, kOldList))));
  }
  std::vector<PublicKey> trusted;
  for (const Key key : testCase.trusted) trusted.push_back(publicKey(key));
  const SignatureVerdict verdict =
      verifyListSignature(cryptography(), *testCase.served, file, trusted, kToday);
  EXPECT_EQ(verdict.fault, testCase.fault) << verdict.detail;
  if (testCase.fault) {
    EXPECT_TRUE(verdict.detail.starts_with(testCase.detail) ||
                verdict.detail.find(testCase.detail) != std::string::npos)
        << verdict.detail;
    EXPECT_FALSE(verdict.held);
    return;
  }
  if (!testCase.detail.empty()) {
    EXPECT_EQ(verdict.detail, testCase.detail);
  }
  ASSERT_TRUE(verdict.held);
  ASSERT_TRUE(testCase.heldBy);
  EXPECT_EQ(verdict.held->key, kKeyNames[*testCase.heldBy]);
  EXPECT_EQ(verdict.held->expires, kToday + days(testCase.heldDaysLeft));
  EXPECT_EQ(verdict.detail, "signed by " + kKeyNames[*testCase.heldBy] + ", good through " +
                                formatDate(kToday + days(testCase.heldDaysLeft)) + " (UTC)");
}

INSTANTIATE_TEST_SUITE_P(Cases, SignatureVerdicts, testing::ValuesIn(kVerdictCases),
                         [](const testing::TestParamInfo<VerdictCase>& info) {
                           return std::string(info.param.name);
                         });

TEST(SignatureVerdicts, AMissingOrMalformedFileIsToldAsBefore) {
  const std::vector<PublicKey> trusted = {publicKey(kOld), publicKey(kNew)};
  const SignatureVerdict none =
      verifyListSignature(cryptography(), kOldList, std::nullopt, trusted, kToday);
  EXPECT_EQ(none.fault, SignatureFault::None);
  EXPECT_EQ(none.detail, "the list has no signature beside it");
  // One bad block spoils a file whose other block holds: the file is read whole or not at all.
  const SignatureVerdict malformed = verifyListSignature(
      cryptography(), kOldList, blocks({{kOld, &kOldList, 5}}) + "quibex-list-signature 1\n",
      trusted, kToday);
  EXPECT_EQ(malformed.fault, SignatureFault::Malformed);
  EXPECT_EQ(malformed.detail,
            "the signature file is malformed: the second line of its block 2 is not \"key "
            "sha256:\" and 64 hexadecimal digits");
}

// The longest block there can be, with r and s of 33 DER bytes each, is the bound the fetch's
// limit is made of, and as many of them as a file may hold are read.
TEST(SignatureFileParse, TheLongestBlocksFitTheLimit) {
  RawSignature highBits{};
  highBits[0] = 0x80;
  highBits[32] = 0x80;
  const std::string longest =
      signatureFile(signedHeader(cryptography(), publicKey(kOld), kToday),
                    derFromRawSignature(highBits));
  EXPECT_EQ(longest.size(), kSignatureBlockMaxBytes);
  std::string file;
  for (std::size_t i = 0; i < kSignatureMaxBlocks; ++i) file += longest;
  EXPECT_LE(file.size(), kSignatureMaxBytes);
  std::string problem;
  const auto read = parseSignatureFile(file, problem);
  ASSERT_TRUE(read) << problem;
  EXPECT_EQ(read->size(), kSignatureMaxBlocks);
}

// The guide states the bounds that publishers meet, as the code holds them.
TEST(SignatureFileParse, TheGuideStatesTheBounds) {
  const std::optional<std::string> guide = readFile(QUIBEX_PUBLISHERS_GUIDE);
  ASSERT_TRUE(guide) << QUIBEX_PUBLISHERS_GUIDE;
  const std::string bytes = std::to_string(kSignatureMaxBytes);
  const std::string withComma = bytes.size() > 3 ? bytes.substr(0, bytes.size() - 3) + "," +
                                                       bytes.substr(bytes.size() - 3)
                                                 : bytes;
  const std::string blocks = std::to_string(kSignatureMaxBlocks);
  for (const std::string& said :
       {"A file holds at most " + blocks + " blocks, " + withComma + " bytes.",
        "as long as the file holds at most " + blocks + " blocks",
        "(https, at most " + withComma + " bytes,",
        "a day more than " + std::to_string(kMaxSignatureDays) + " days ahead",
        "for " + std::to_string(kDefaultSignatureDays) + " days from today"}) {
    // The guide's lines are wrapped: a line end counts as a blank.
    std::string text = *guide;
    std::replace(text.begin(), text.end(), '\n', ' ');
    EXPECT_NE(text.find(said), std::string::npos) << said;
  }
}

}  // namespace
}  // namespace quibex::downloader
