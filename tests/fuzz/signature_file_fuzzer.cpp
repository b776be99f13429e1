// Fuzz target for the signature file: its reading into blocks, and the verdict over them for a
// fixed list, a fixed trusted key and a fixed day, with the real cryptography.
//
// Input: the signature file's bytes. The seeds are files of one and two blocks signed by the
// trusted key over kList (or by another key), so that the verdict's paths are all reached.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "downloader/list_signature.h"
#include "downloader/posix/posix_signature_check.h"

namespace {

using namespace quibex::downloader;

const std::string kList = "Editor,3.2\r\n";
// The key that signed the seeds; a throwaway.
const std::string kTrustedKey =
    "-----BEGIN PUBLIC KEY-----\n"
    "MFkwEwYHKoZIzj0CAQYIKoZIzj0DAQcDQgAEdW79pdLzjOF6EnWnLDX4Lk9vIXJW\n"
    "WKZmMum4Gn/yWY5dHw6f3cbJOtO2TwYenlzG63lH6xigk8x5iyecnuhUgQ==\n"
    "-----END PUBLIC KEY-----\n";

void expect(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "signature_file_fuzzer: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const PosixSignatureCheck cryptography;
  static const std::vector<PublicKey> trusted = publicKeysFromPem(kTrustedKey);
  static const std::string trustedName = keyName(cryptography, trusted.front());
  static const std::chrono::sys_days today = *parseDate("2030-06-15");
  const std::string file(reinterpret_cast<const char*>(data), size);

  std::string problem;
  const auto blocks = parseSignatureFile(file, problem);
  if (blocks) {
    expect(!blocks->empty() && blocks->size() <= kSignatureMaxBlocks, "a count out of bounds");
    std::string again;
    for (const SignatureBlock& block : *blocks) {
      again += block.text;
      expect(block.text.size() <= kSignatureBlockMaxBytes, "a block past the longest");
      // The only form read is the one written: every block is made again byte for byte.
      expect(signatureFile(block.header, derFromRawSignature(block.signature)) == block.text,
             "a block that is not written again as read");
      expect(block.header.ends_with("expires " + formatDate(block.expires) + "\n"),
             "an expiry that is not its line's");
      expect(block.header.find(block.key.substr(7)) != std::string_view::npos,
             "a key that is not its line's");
    }
    expect(again == file, "blocks that are not the file");
  } else {
    expect(!problem.empty(), "a refusal without its problem");
  }

  const SignatureVerdict verdict = verifyListSignature(cryptography, kList, file, trusted, today);
  expect((verdict.fault == SignatureFault::Malformed) == !blocks, "malformed but read, or not");
  if (!verdict.fault) {
    expect(verdict.held && verdict.held->key == trustedName && verdict.held->expires >= today,
           "a holding block that is not the trusted key's or has expired");
  }
  return 0;
}
