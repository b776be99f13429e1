// The private key read from every form that openssl writes a P-256 key in, a passphrase's among
// them, and each envelope that cannot be opened named by its fault: keys made by openssl in the
// test, and envelopes made here that show one fault each.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include <unistd.h>

#include "downloader/encrypted_private_key.h"
#include "downloader/posix/posix_key_decryption.h"
#include "support/test_file.h"

namespace quibex::downloader {
namespace {

// The byte strings hold NUL bytes: their length is the literal's, not up to the first NUL.
using namespace std::string_literals;

const PosixKeyDecryption kCryptography;

class KeyFolder {
 public:
  KeyFolder()
      : path_(std::filesystem::temp_directory_path() /
              ("quibex-key-test-" + std::to_string(getpid()))) {
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~KeyFolder() { std::filesystem::remove_all(path_); }
  // Runs a shell command here; its exit status.
  int shell(const std::string& command) const {
    return std::system(
        ("cd '" + path_.string() + "' && { " + command + "; } >/dev/null 2>&1").c_str());
  }
  std::string read(const std::string& name) const { return readFile(path_ / name).value_or(""); }

 private:
  std::filesystem::path path_;
};

struct OpensslCase {
  const char* name;
  std::string command;  // writes enc.pem, under the passphrase "right" where it takes one
  std::optional<std::string> passphrase;
  PrivateKeyFault fault;
};

void PrintTo(const OpensslCase& testCase, std::ostream* out) { *out << testCase.name; }

const std::string kP256 = "openssl ecparam -name prime256v1 -genkey -noout -out plain.pem && ";
const std::string kToPkcs8 = "openssl pkcs8 -topk8 -in plain.pem -out enc.pem -passout pass:right ";

const OpensslCase kOpensslCases[] = {
    {"pkcs8_aes_256", kP256 + kToPkcs8 + "-v2 aes-256-cbc", "right", PrivateKeyFault::None},
    {"pkcs8_aes_192", kP256 + kToPkcs8 + "-v2 aes-192-cbc", "right", PrivateKeyFault::None},
    {"pkcs8_aes_128", kP256 + kToPkcs8 + "-v2 aes-128-cbc", "right", PrivateKeyFault::None},
    {"pkcs8_one_round", kP256 + kToPkcs8 + "-v2 aes-256-cbc -iter 1", "right",
     PrivateKeyFault::None},
    {"pkcs8_many_rounds", kP256 + kToPkcs8 + "-v2 aes-256-cbc -iter 200000", "right",
     PrivateKeyFault::None},
    {"genpkey_aes_256",
     "openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -aes-256-cbc -pass "
     "pass:right -out enc.pem",
     "right", PrivateKeyFault::None},
    {"passphrase_beyond_ascii",
     kP256 + "openssl pkcs8 -topk8 -in plain.pem -out enc.pem -v2 aes-256-cbc -passout "
             "'pass:パス ワード'",
     "パス ワード", PrivateKeyFault::None},
    {"unencrypted_sec1_with_a_passphrase", kP256 + "cp plain.pem enc.pem", "right",
     PrivateKeyFault::None},
    {"wrong_passphrase", kP256 + kToPkcs8 + "-v2 aes-256-cbc", "wrong",
     PrivateKeyFault::WrongPassphrase},
    {"passphrase_a_byte_short", kP256 + kToPkcs8 + "-v2 aes-256-cbc", "righ",
     PrivateKeyFault::WrongPassphrase},
    {"no_passphrase", kP256 + kToPkcs8 + "-v2 aes-256-cbc", std::nullopt,
     PrivateKeyFault::NeedsPassphrase},
    {"triple_des", kP256 + kToPkcs8 + "-v2 des3", "right", PrivateKeyFault::OtherEncryption},
    {"hmac_sha_1", kP256 + kToPkcs8 + "-v2 aes-256-cbc -v2prf hmacWithSHA1", "right",
     PrivateKeyFault::OtherEncryption},
    {"scrypt", kP256 + kToPkcs8 + "-scrypt", "right", PrivateKeyFault::OtherEncryption},
    {"scrypt_without_passphrase", kP256 + kToPkcs8 + "-scrypt", std::nullopt,
     PrivateKeyFault::OtherEncryption},
    {"older_sec1_encryption",
     kP256 + "openssl ec -in plain.pem -aes256 -passout pass:right -out enc.pem", "right",
     PrivateKeyFault::OtherEncryption},
    {"p384_key",
     "openssl ecparam -name secp384r1 -genkey -noout -out plain.pem && " + kToPkcs8 +
         "-v2 aes-256-cbc",
     "right", PrivateKeyFault::NoKey},
    {"ed25519_key",
     "openssl genpkey -algorithm ed25519 -aes-256-cbc -pass pass:right -out enc.pem", "right",
     PrivateKeyFault::NoKey},
};

class OpensslKeys : public ::testing::TestWithParam<OpensslCase> {};

TEST_P(OpensslKeys, AreOpenedOrNamedByTheirFault) {
  const OpensslCase& testCase = GetParam();
  const KeyFolder folder;
  ASSERT_EQ(folder.shell(testCase.command), 0) << testCase.command;
  const PrivateKeyReading reading =
      readPrivateKey(kCryptography, folder.read("enc.pem"), testCase.passphrase);
  EXPECT_EQ(reading.fault, testCase.fault);
  EXPECT_EQ(reading.key.has_value(), testCase.fault == PrivateKeyFault::None);
  if (!reading.key) return;
  // openssl's own opening of the same file gives the same key.
  ASSERT_EQ(folder.shell("openssl pkey -in enc.pem -passin 'pass:" + *testCase.passphrase +
                         "' -out opened.pem"),
            0);
  const std::optional<PrivateKey> opened = privateKeyFromPem(folder.read("opened.pem"));
  ASSERT_TRUE(opened);
  EXPECT_EQ(reading.key->scalar, opened->scalar);
  EXPECT_EQ(reading.key->point, opened->point);
}

INSTANTIATE_TEST_SUITE_P(Forms, OpensslKeys, ::testing::ValuesIn(kOpensslCases),
                         [](const ::testing::TestParamInfo<OpensslCase>& info) {
                           return std::string(info.param.name);
                         });

// A DER element of this tag around its contents.
std::string der(unsigned char tag, const std::string& contents) {
  std::string element(1, static_cast<char>(tag));
  if (contents.size() < 0x80) {
    element += static_cast<char>(contents.size());
  } else {
    element += "\x82";
    element += static_cast<char>(contents.size() >> 8);
    element += static_cast<char>(contents.size() & 0xFF);
  }
  return element + contents;
}

std::string oid(const std::string& contents) { return der(0x06, contents); }

// The parts of an EncryptedPrivateKeyInfo of PBES2, each as its DER, so that a case changes one.
struct Envelope {
  std::string scheme = oid("\x2a\x86\x48\x86\xf7\x0d\x01\x05\x0d");
  std::string function = oid("\x2a\x86\x48\x86\xf7\x0d\x01\x05\x0c");
  std::string salt = der(0x04, "saltsalt");
  std::string rounds = der(0x02, "\x08\x00");
  std::string keyLength;
  std::string prf = der(0x30, oid("\x2a\x86\x48\x86\xf7\x0d\x02\x09") + der(0x05, ""));
  std::string cipher = oid("\x60\x86\x48\x01\x65\x03\x04\x01\x2a");
  std::string iv = der(0x04, std::string(16, '\x01'));
  std::string encrypted = der(0x04, std::string(48, 'e'));
  std::string after;

  std::string pem() const {
    const std::string derivation =
        der(0x30, function + der(0x30, salt + rounds + keyLength + prf));
    const std::string algorithm =
        der(0x30, scheme + der(0x30, derivation + der(0x30, cipher + iv)));
    const std::string info = der(0x30, algorithm + encrypted) + after;
    return "-----BEGIN ENCRYPTED PRIVATE KEY-----\n" + encodeBase64(info) +
           "\n-----END ENCRYPTED PRIVATE KEY-----\n";
  }
};

struct EnvelopeCase {
  const char* name;
  Envelope envelope;
  PrivateKeyFault fault;
};

void PrintTo(const EnvelopeCase& testCase, std::ostream* out) { *out << testCase.name; }

Envelope with(void (*change)(Envelope&)) {
  Envelope envelope;
  change(envelope);
  return envelope;
}

const EnvelopeCase kEnvelopeCases[] = {
    // Whole, but its contents are no key under any passphrase.
    {"contents_that_no_passphrase_opens", Envelope{}, PrivateKeyFault::WrongPassphrase},
    {"key_length_of_the_cipher", with([](Envelope& e) { e.keyLength = der(0x02, "\x20"); }),
     PrivateKeyFault::WrongPassphrase},
    {"prf_without_its_null",
     with([](Envelope& e) { e.prf = der(0x30, oid("\x2a\x86\x48\x86\xf7\x0d\x02\x09")); }),
     PrivateKeyFault::WrongPassphrase},
    {"rounds_beyond_the_most", with([](Envelope& e) { e.rounds = der(0x02, "\x00\x98\x96\x81"s); }),
     PrivateKeyFault::OtherEncryption},
    {"no_prf_is_hmac_sha_1", with([](Envelope& e) { e.prf.clear(); }),
     PrivateKeyFault::OtherEncryption},
    {"pbes1", with([](Envelope& e) { e.scheme = oid("\x2a\x86\x48\x86\xf7\x0d\x01\x05\x03"); }),
     PrivateKeyFault::OtherEncryption},
    {"aes_gcm", with([](Envelope& e) { e.cipher = oid("\x60\x86\x48\x01\x65\x03\x04\x01\x2e"); }),
     PrivateKeyFault::OtherEncryption},
    {"zero_rounds", with([](Envelope& e) { e.rounds = der(0x02, std::string(1, '\0')); }),
     PrivateKeyFault::NoKey},
    {"negative_rounds", with([](Envelope& e) { e.rounds = der(0x02, "\x80"); }),
     PrivateKeyFault::NoKey},
    {"rounds_beyond_32_bits",
     with([](Envelope& e) { e.rounds = der(0x02, "\x01\x00\x00\x00\x00"s); }),
     PrivateKeyFault::NoKey},
    {"key_length_not_the_ciphers", with([](Envelope& e) { e.keyLength = der(0x02, "\x10"); }),
     PrivateKeyFault::NoKey},
    {"iv_of_8_bytes", with([](Envelope& e) { e.iv = der(0x04, std::string(8, '\x01')); }),
     PrivateKeyFault::NoKey},
    {"empty_salt", with([](Envelope& e) { e.salt = der(0x04, ""); }), PrivateKeyFault::NoKey},
    {"encrypted_not_in_whole_blocks",
     with([](Envelope& e) { e.encrypted = der(0x04, std::string(47, 'e')); }),
     PrivateKeyFault::NoKey},
    {"nothing_encrypted", with([](Envelope& e) { e.encrypted = der(0x04, ""); }),
     PrivateKeyFault::NoKey},
    {"a_byte_after_the_envelope", with([](Envelope& e) { e.after = "\x00"s; }),
     PrivateKeyFault::NoKey},
    {"salt_as_an_integer", with([](Envelope& e) { e.salt = der(0x02, "\x01"); }),
     PrivateKeyFault::NoKey},
};

class Envelopes : public ::testing::TestWithParam<EnvelopeCase> {};

TEST_P(Envelopes, AreNamedByTheirFault) {
  const EnvelopeCase& testCase = GetParam();
  const PrivateKeyReading reading =
      readPrivateKey(kCryptography, testCase.envelope.pem(), std::string("right"));
  EXPECT_EQ(reading.fault, testCase.fault);
  EXPECT_FALSE(reading.key);
}

INSTANTIATE_TEST_SUITE_P(MadeHere, Envelopes, ::testing::ValuesIn(kEnvelopeCases),
                         [](const ::testing::TestParamInfo<EnvelopeCase>& info) {
                           return std::string(info.param.name);
                         });

TEST(PrivateKeyPem, WithoutAKeyIsNoKey) {
  for (const char* pem : {"", "-----BEGIN ENCRYPTED PRIVATE KEY-----\n****\n"
                              "-----END ENCRYPTED PRIVATE KEY-----\n",
                          "-----BEGIN PUBLIC KEY-----\nAAAA\n-----END PUBLIC KEY-----\n"}) {
    EXPECT_EQ(readPrivateKey(kCryptography, pem, std::nullopt).fault, PrivateKeyFault::NoKey)
        << pem;
  }
}

}  // namespace
}  // namespace quibex::downloader
