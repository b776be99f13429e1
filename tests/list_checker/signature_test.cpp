// The real quibex-list --sign and --verify with keys that openssl makes: the signature file as the
// publishers' guide describes it, checked by openssl alone, and each fault that --verify names.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "checker_run.h"

namespace quibex::checker {
namespace {

const std::string kList = "Editor,3.2.1\r\nViewer,2.0\r\n";

// Runs a shell command in the folder; its exit status.
int shell(const Folder& folder, const std::string& command) {
  // The braces group the whole command, && chains included, so one redirection silences all of it.
  // The cd first makes relative names resolve in the folder. std::system gives the raw wait
  // status, so only a comparison with zero is meaningful.
  return std::system(("cd '" + folder.path().string() + "' && { " + command + "; } >/dev/null 2>&1")
                         .c_str());
}

// A P-256 key pair as the guide makes it: name.pem and name.pub.pem.
void makeKey(const Folder& folder, const std::string& name, const std::string& curve = "prime256v1") {
  // ASSERT_EQ in a void helper returns only from makeKey, so the calling test goes on after a
  // failed key. The curve can be changed so that the refusal test can make a secp384r1 key.
  ASSERT_EQ(shell(folder, "openssl ecparam -name " + curve + " -genkey -noout -out " + name +
                              ".pem && openssl ec -in " + name + ".pem -pubout -out " + name +
                              ".pub.pem"),
            0);
}

// Flooring system_clock::now() to days gives today's UTC date, and the offset is added before the
// calendar split. For example, days(0) formats today and days(366) the date 366 days later, both
// as YYYY-MM-DD in a buffer that has room for the 10 characters and the terminator.
std::string day(std::chrono::days fromToday) {
  const auto date = std::chrono::year_month_day(
      std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now()) + fromToday);
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
  return text;
}

// The guide's openssl commands that check kez.csv.sig against kez.csv and a public key.
int opensslVerifies(const Folder& folder, const std::string& publicKey) {
  // Rebuilds what was signed, the first three lines of the .sig (format, key and expires lines)
  // followed by the list's bytes. It then base64-decodes the signature line to DER for openssl
  // dgst. Because the header is part of the signed bytes, editing the expires line later reads as
  // a changed list.
  return shell(folder, "head -n 3 kez.csv.sig > signed && cat kez.csv >> signed && "
                       "sed -n 's/^signature //p' kez.csv.sig | base64 -d > signature.der && "
                       "openssl dgst -sha256 -verify " + publicKey +
                           " -signature signature.der signed");
}

class Signature : public ::testing::Test {
 protected:
  void SetUp() override {
    folder.write("kez.csv", kList);
    makeKey(folder, "key");
  }
  // Verifies against key.pub.pem unless a case names another public key.
  CheckerRun verify(const std::string& publicKey = "key.pub.pem") {
    return runChecker(folder.path(), {"--verify", "kez.csv", "--public-key", publicKey});
  }
  Folder folder;
};

TEST_F(Signature, SignedListVerifiesHereAndWithOpensslAlone) {
  const CheckerRun sign = runChecker(folder.path(), {"--sign", "kez.csv", "--key", "key.pem"});
  ASSERT_EQ(sign.exitStatus, 0) << sign.errors;
  EXPECT_TRUE(sign.output.starts_with("kez.csv.sig: kez.csv (26 bytes) signed with the key sha256:"))
      << sign.output;
  // Without --expires the signature is made to hold for 90 days from today.
  EXPECT_NE(sign.output.find(", good through " + day(std::chrono::days(90)) + " (UTC)"),
            std::string::npos)
      << sign.output;
  const std::string file = folder.read("kez.csv.sig");
  EXPECT_TRUE(file.starts_with("quibex-list-signature 1\nkey sha256:")) << file;
  EXPECT_NE(file.find("\nexpires " + day(std::chrono::days(90)) + "\nsignature "),
            std::string::npos)
      << file;
  // Signing leaves the list byte for byte as it was and writes only the separate .sig.
  EXPECT_EQ(folder.read("kez.csv"), kList);

  const CheckerRun verified = verify();
  EXPECT_EQ(verified.exitStatus, 0) << verified.output;
  EXPECT_TRUE(verified.output.starts_with("kez.csv: the signature holds: signed by sha256:"))
      << verified.output;
  EXPECT_EQ(opensslVerifies(folder, "key.pub.pem"), 0);
  // The key line names the key as openssl's own digest of it does.
  EXPECT_EQ(shell(folder, "openssl pkey -pubin -in key.pub.pem -outform DER | sha256sum | "
                          "grep -q \"^$(sed -n 's/^key sha256://p' kez.csv.sig) \""),
            0);
}

TEST_F(Signature, TheExpiryIsTheDayGiven) {
  // The farthest day that a signature may be made to hold through.
  const std::string expires = day(std::chrono::days(366));
  // 366 days ahead is the farthest accepted, and the refusal test shows that 367 days is turned
  // away.
  ASSERT_EQ(runChecker(folder.path(), {"--sign", "kez.csv", "--key", "key.pem", "--expires",
                                       expires})
                .exitStatus,
            0);
  EXPECT_NE(folder.read("kez.csv.sig").find("\nexpires " + expires + "\n"), std::string::npos);
  EXPECT_EQ(verify().exitStatus, 0);
  // Today is the last day a signature may be made to hold through.
  ASSERT_EQ(runChecker(folder.path(), {"--sign", "kez.csv", "--key", "key.pem", "--expires",
                                       day(std::chrono::days(0))})
                .exitStatus,
            0);
  // It holds (no fault, which is 2), so near its end that it is warned of unless the warning is
  // turned off.
  EXPECT_EQ(verify().exitStatus, 1);
  EXPECT_EQ(runChecker(folder.path(), {"--verify", "kez.csv", "--public-key", "key.pub.pem",
                                       "--expiry-warning", "0"})
                .exitStatus,
            0);
}

// The text and JSON fault names differ only for another key, which is written with a space in text
// and a hyphen in JSON.
struct FaultCase {
  const char* name;
  const char* fault;      // as the text names it
  const char* jsonFault;  // as JSON names it
  // Makes the fault, after kez.csv has been signed with key.pem.
  std::string command;
  // The public key that --verify is given, which another_key swaps for other.pub.pem.
  std::string publicKey = "key.pub.pem";
};

// Lets googletest print a case by its name in failure messages.
void PrintTo(const FaultCase& testCase, std::ostream* out) { *out << testCase.name; }

// another_key runs "true" as a no-op, so only the key passed to --verify differs. The expired case
// is a valid signature over an old date, so the fault is about the date alone. Editing the expires
// line instead breaks the signature and is named changed. Adding CR to each .sig line, or a
// signature value that is no DER, is malformed.
const FaultCase kFaultCases[] = {
    {"no_signature", "none", "none", "rm kez.csv.sig"},
    {"list_changed_by_one_byte", "changed", "changed", "sed -i 's/2.0/2.1/' kez.csv"},
    {"expiry_changed", "changed", "changed", "sed -i 's/^expires .*/expires 2999-12-31/' kez.csv.sig"},
    {"another_key", "another key", "another-key", "true", "other.pub.pem"},
    {"signed_by_another_key", "another key", "another-key",
     "quibex-list --sign kez.csv --key other.pem"},
    // Made with openssl alone, as the guide describes the file, with a day that has passed.
    {"expired", "expired", "expired",
     "{ printf 'quibex-list-signature 1\\nkey sha256:'; openssl pkey -pubin -in key.pub.pem "
     "-outform DER | sha256sum | cut -d' ' -f1; printf 'expires 2020-01-31\\n'; } > header && "
     "cat header kez.csv > signed && openssl dgst -sha256 -sign key.pem -out signature.der "
     "signed && { cat header; printf 'signature '; base64 -w0 signature.der; echo; } > kez.csv.sig"},
    {"line_ends_made_cr_lf", "malformed", "malformed", "sed -i 's/$/\\r/' kez.csv.sig"},
    {"not_a_signature_file", "malformed", "malformed", "echo hello > kez.csv.sig"},
    {"signature_not_der", "malformed", "malformed",
     "sed -i 's/^signature .*/signature aGVsbG8=/' kez.csv.sig"},
};

class Fault : public Signature, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(Fault, IsNamed) {
  // Every case makes the second key, though only the two another-key cases use it.
  makeKey(folder, "other");
  ASSERT_EQ(runChecker(folder.path(), {"--sign", "kez.csv", "--key", "key.pem"}).exitStatus, 0);
  // Putting the binary's folder first on PATH makes the bare quibex-list in signed_by_another_key
  // run the program under test. The command must succeed, so a failed damage step is not taken for
  // the fault.
  ASSERT_EQ(shell(folder, "PATH=" + std::filesystem::path(QUIBEX_LIST_BINARY).parent_path().string() +
                              ":$PATH; " + GetParam().command),
            0);
  const CheckerRun run = verify(GetParam().publicKey);
  EXPECT_EQ(run.exitStatus, 2);
  EXPECT_TRUE(run.output.starts_with("kez.csv: signature: " + std::string(GetParam().fault) + ": "))
      << run.output;
  // The same verification in JSON must fail with the same status and report holds false with the
  // fault's JSON name.
  const CheckerRun json = runChecker(
      folder.path(), {"--format=json", "--verify", "kez.csv", "--public-key", GetParam().publicKey});
  EXPECT_EQ(json.exitStatus, 2);
  // parse throws on output that is not JSON, and googletest reports the exception as a failure of
  // the test.
  const nlohmann::json document = nlohmann::json::parse(json.output);
  EXPECT_EQ(document["signature"]["holds"], false);
  EXPECT_EQ(document["signature"]["fault"], GetParam().jsonFault);
}

// Case names become the test names, for example Signatures/Fault.IsNamed/no_signature.
INSTANTIATE_TEST_SUITE_P(Signatures, Fault, ::testing::ValuesIn(kFaultCases),
                         [](const ::testing::TestParamInfo<FaultCase>& info) {
                           return std::string(info.param.name);
                         });

TEST_F(Signature, SigningIsRefusedWithTheReason) {
  // A key on another curve, for the refusal of a key that is not P-256.
  makeKey(folder, "p384", "secp384r1");
  // Each refusal is matched against the whole of standard error. 9999-12-31 gets the same message
  // as 367 days ahead, while 2030-02-30 is no calendar date and is refused as a format error. The
  // last row gives --verify a private key file where a public key is needed.
  const struct {
    std::vector<std::string> arguments;
    std::string error;
  } refusals[] = {
      {{"--sign", "kez.csv", "--key", "key.pem", "--expires", "2020-01-31"},
       "quibex-list: --expires 2020-01-31 has passed (today is " + day(std::chrono::days(0)) +
           " in UTC)\n"},
      {{"--sign", "kez.csv", "--key", "key.pem", "--expires", day(std::chrono::days(367))},
       "quibex-list: --expires " + day(std::chrono::days(367)) + " is more than 366 days ahead "
       "(the last day it may be is " + day(std::chrono::days(366)) + "): whoever controls the "
       "server can keep a signed list up until it expires\n"},
      {{"--sign", "kez.csv", "--key", "key.pem", "--expires", "9999-12-31"},
       "quibex-list: --expires 9999-12-31 is more than 366 days ahead (the last day it may be is " +
           day(std::chrono::days(366)) + "): whoever controls the server can keep a signed list "
           "up until it expires\n"},
      {{"--sign", "kez.csv", "--key", "key.pem", "--expires", "2030-02-30"},
       "quibex-list: --expires takes a date YYYY-MM-DD: 2030-02-30\n"},
      {{"--sign", "kez.csv", "--key", "p384.pem"},
       "quibex-list: p384.pem holds no ECDSA P-256 private key (openssl ecparam -name prime256v1 "
       "-genkey -noout -out key.pem makes one)\n"},
      {{"--sign", "kez.csv", "--key", "key.pub.pem"},
       "quibex-list: key.pub.pem holds no ECDSA P-256 private key (openssl ecparam -name "
       "prime256v1 -genkey -noout -out key.pem makes one)\n"},
      {{"--sign", "gone.csv", "--key", "key.pem"},
       "quibex-list: the list gone.csv cannot be read: failure 53 (file not found) in opening "
       "the version list, system error 2\n"},
      {{"--verify", "kez.csv", "--public-key", "key.pem"},
       "quibex-list: key.pem holds no ECDSA P-256 public key (openssl ec -in key.pem -pubout -out "
       "public.pem makes one)\n"},
  };
  // No row signs successfully, so kez.csv.sig must still be absent after every run, not only the
  // first.
  for (const auto& refusal : refusals) {
    const CheckerRun run = runChecker(folder.path(), refusal.arguments);
    EXPECT_EQ(run.exitStatus, 2) << refusal.error;
    EXPECT_EQ(run.errors, refusal.error);
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "kez.csv.sig")) << refusal.error;
  }
}

// An empty error means the case is expected to sign.
struct ProtectedKeyCase {
  const char* name;
  std::string protect;  // the openssl command that writes locked.pem from key.pem
  // These are appended after --key locked.pem, and both the two-word and the = form of
  // --passphrase-env appear.
  std::vector<std::string> options;
  std::map<std::string, std::string> environment;
  std::string error;  // none when the list is signed
};

void PrintTo(const ProtectedKeyCase& testCase, std::ostream* out) { *out << testCase.name; }

const std::string kPkcs8Aes =
    "openssl pkcs8 -topk8 -v2 aes-256-cbc -in key.pem -out locked.pem -passout pass:s3cret";
const std::vector<std::string> kFromVariable = {"--passphrase-env", "KEY_PASSPHRASE"};
// Appended to the two messages where the passphrase itself may be at fault.
const std::string kCheckPassphrase =
    " (openssl pkey -in key.pem -noout asks for the passphrase and tells whether it opens the "
    "key)\n";

// genpkey_aes_256 writes its own pair and overwrites key.pub.pem, so the later verification uses
// the matching key. An unlocked key signs even when a passphrase variable is named.
// older_sec1_encryption names no variable, yet its error is about the encryption form, so that
// check comes before any passphrase question. triple_des is refused even with the right
// passphrase.
const ProtectedKeyCase kProtectedKeyCases[] = {
    {"pkcs8_aes_256", kPkcs8Aes, kFromVariable, {{"KEY_PASSPHRASE", "s3cret"}}, ""},
    {"genpkey_aes_256",
     "openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -aes-256-cbc -pass "
     "pass:s3cret -out locked.pem && openssl pkey -in locked.pem -passin pass:s3cret -pubout "
     "-out key.pub.pem",
     {"--passphrase-env=KEY_PASSPHRASE"}, {{"KEY_PASSPHRASE", "s3cret"}}, ""},
    {"unprotected_key_with_a_variable", "cp key.pem locked.pem", kFromVariable,
     {{"KEY_PASSPHRASE", "s3cret"}}, ""},
    {"wrong_passphrase", kPkcs8Aes, kFromVariable, {{"KEY_PASSPHRASE", "secret"}},
     "quibex-list: the passphrase in KEY_PASSPHRASE does not open locked.pem" + kCheckPassphrase},
    {"no_variable_named", kPkcs8Aes, {}, {{"KEY_PASSPHRASE", "s3cret"}},
     "quibex-list: locked.pem is protected by a passphrase: name the environment variable that "
     "holds it with --passphrase-env NAME" + kCheckPassphrase},
    {"variable_not_set", kPkcs8Aes, kFromVariable, {},
     "quibex-list: the environment variable KEY_PASSPHRASE that --passphrase-env names is not "
     "set\n"},
    {"variable_empty", kPkcs8Aes, kFromVariable, {{"KEY_PASSPHRASE", ""}},
     "quibex-list: the environment variable KEY_PASSPHRASE that --passphrase-env names is "
     "empty\n"},
    {"triple_des",
     "openssl pkcs8 -topk8 -v2 des3 -in key.pem -out locked.pem -passout pass:s3cret",
     kFromVariable, {{"KEY_PASSPHRASE", "s3cret"}},
     "quibex-list: locked.pem is encrypted otherwise than with PBKDF2, HMAC-SHA-256 and AES-CBC, "
     "the one form of a protected key that is opened here (openssl pkcs8 -topk8 -v2 aes-256-cbc "
     "-in key.pem -out key-aes.pem writes it so)\n"},
    {"older_sec1_encryption",
     "openssl ec -in key.pem -aes256 -out locked.pem -passout pass:s3cret", {},
     {},
     "quibex-list: locked.pem is encrypted otherwise than with PBKDF2, HMAC-SHA-256 and AES-CBC, "
     "the one form of a protected key that is opened here (openssl pkcs8 -topk8 -v2 aes-256-cbc "
     "-in key.pem -out key-aes.pem writes it so)\n"},
};

class ProtectedKey : public Signature, public ::testing::WithParamInterface<ProtectedKeyCase> {};

// The passphrase comes from the environment alone; what signs with it, openssl verifies.
TEST_P(ProtectedKey, SignsWithThePassphraseOfTheVariableOrSaysWhatToDo) {
  const ProtectedKeyCase& testCase = GetParam();
  ASSERT_EQ(shell(folder, testCase.protect), 0) << testCase.protect;
  std::vector<std::string> arguments = {"--sign", "kez.csv", "--key", "locked.pem"};
  arguments.insert(arguments.end(), testCase.options.begin(), testCase.options.end());
  // The environment map is the only way a passphrase reaches the program.
  const CheckerRun run = runChecker(folder.path(), arguments, testCase.environment);
  // Compared on success too, so a signing that works must write nothing to standard error.
  EXPECT_EQ(run.errors, testCase.error);
  if (!testCase.error.empty()) {
    EXPECT_EQ(run.exitStatus, 2);
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "kez.csv.sig"));
    return;
  }
  EXPECT_EQ(run.exitStatus, 0) << run.output;
  // A successful signature must hold both for openssl alone and for --verify.
  EXPECT_EQ(opensslVerifies(folder, "key.pub.pem"), 0);
  EXPECT_EQ(verify().exitStatus, 0);
}

INSTANTIATE_TEST_SUITE_P(Keys, ProtectedKey, ::testing::ValuesIn(kProtectedKeyCases),
                         [](const ::testing::TestParamInfo<ProtectedKeyCase>& info) {
                           return std::string(info.param.name);
                         });

TEST_F(Signature, TellsInJson) {
  // Here --format json is given as two words, where the Fault test uses --format=json.
  const CheckerRun sign = runChecker(
      folder.path(), {"--format", "json", "--sign", "kez.csv", "--key", "key.pem", "--expires",
                      day(std::chrono::days(200))});
  ASSERT_EQ(sign.exitStatus, 0);
  const nlohmann::json signed_ = nlohmann::json::parse(sign.output);
  EXPECT_EQ(signed_["file"], "kez.csv");
  EXPECT_EQ(signed_["signature"], "kez.csv.sig");
  EXPECT_EQ(signed_["expires"], day(std::chrono::days(200)));
  EXPECT_TRUE(signed_["key"].get<std::string>().starts_with("sha256:"));
  const nlohmann::json verified = nlohmann::json::parse(
      runChecker(folder.path(),
                 {"--format", "json", "--verify", "kez.csv", "--public-key", "key.pub.pem"})
          .output);
  EXPECT_EQ(verified["signature"]["holds"], true);
  // When the signature holds, the JSON has no fault key at all, not an empty one.
  EXPECT_FALSE(verified["signature"].contains("fault"));
}

}  // namespace
}  // namespace quibex::checker
