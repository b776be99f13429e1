// A protected private key's key derived and its contents decrypted with OpenSSL's EVP interface.
#include "downloader/posix/posix_key_decryption.h"

#include <openssl/evp.h>

#include <memory>

#include "downloader/download_failure.h"

namespace quibex::downloader {

namespace {

// Lets unique_ptr release a cipher context with EVP_CIPHER_CTX_free, so the context is freed on
// every way out of decryptAesCbc, including the throw.
struct CipherContextFreer {
  void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextFreer>;

// Each OpenSSL failure here becomes an Internal DownloaderError with no errno, its text prefixed
// with "OpenSSL: ".
[[noreturn]] void raiseUnusable(const char* what) {
  throw DownloaderError(DownloadFailure::Internal, 0, std::string("OpenSSL: ") + what);
}

}  // namespace

std::string PosixKeyDecryption::pbkdf2HmacSha256(std::string_view passphrase,
                                                  std::string_view salt, unsigned rounds,
                                                  std::size_t size) const {
  // The key is sized first and PBKDF2 writes all size bytes into it in place, so the returned
  // string is exactly as long as the caller asked.
  std::string key(size, '\0');
  auto* derived = reinterpret_cast<unsigned char*>(key.data());
  // Lengths and rounds are narrowed to int, as the OpenSSL call takes them; only a result of 1
  // counts as success.
  if (PKCS5_PBKDF2_HMAC(passphrase.data(), static_cast<int>(passphrase.size()),
                        reinterpret_cast<const unsigned char*>(salt.data()),
                        static_cast<int>(salt.size()), static_cast<int>(rounds), EVP_sha256(),
                        static_cast<int>(size), derived) != 1) {
    raiseUnusable("PBKDF2 failed");
  }
  return key;
}

std::string PosixKeyDecryption::decryptAesCbc(std::string_view key, std::string_view iv,
                                               std::string_view encrypted) const {
  // The key's length picks the cipher: 16 bytes gives AES-128, 24 gives AES-192, and any other
  // length, 32 included, AES-256.
  const EVP_CIPHER* cipher = key.size() == 16   ? EVP_aes_128_cbc()
                             : key.size() == 24 ? EVP_aes_192_cbc()
                                                : EVP_aes_256_cbc();
  const CipherContext context(EVP_CIPHER_CTX_new());
  // With padding off, decryption writes no more bytes than it is given, so a buffer as long as the
  // ciphertext always suffices.
  std::string decrypted(encrypted.size(), '\0');
  int size = 0;
  int last = 0;
  // The chain stops at the first failing step. With padding disabled, no padding is checked or
  // removed, and the final step fails on a ciphertext that is not whole 16-byte blocks.
  if (!context ||
      EVP_DecryptInit_ex(context.get(), cipher, nullptr,
                         reinterpret_cast<const unsigned char*>(key.data()),
                         reinterpret_cast<const unsigned char*>(iv.data())) != 1 ||
      EVP_CIPHER_CTX_set_padding(context.get(), 0) != 1 ||
      EVP_DecryptUpdate(context.get(), reinterpret_cast<unsigned char*>(decrypted.data()), &size,
                        reinterpret_cast<const unsigned char*>(encrypted.data()),
                        static_cast<int>(encrypted.size())) != 1 ||
      EVP_DecryptFinal_ex(context.get(), reinterpret_cast<unsigned char*>(decrypted.data()) + size,
                          &last) != 1) {
    raiseUnusable("AES-CBC decryption failed");
  }
  // The result keeps just the bytes the update and final steps wrote together, size plus last.
  decrypted.resize(static_cast<std::size_t>(size + last));
  return decrypted;
}

}  // namespace quibex::downloader
