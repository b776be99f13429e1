// A protected private key's key derived with CNG's PBKDF2 and its contents decrypted with CNG's
// AES in CBC mode.
#include "downloader/win32/win32_key_decryption.h"

#include "downloader/win32/bcrypt_api.h"
#include "downloader/win32/system_library.h"

namespace quibex::downloader {

namespace {

// The functions of bcrypt.dll that only the opening of a key takes. They are a table of their
// own, loaded on the first opening, so that a Windows without one of them (BCryptDeriveKeyPBKDF2
// came with Windows 7) still checks and makes signatures.
#define QUIBEX_BCRYPT_KEY_DECRYPTION_FUNCTIONS(ROW)     \
  ROW(BCryptDeriveKeyPBKDF2, deriveKeyPbkdf2)           \
  ROW(BCryptSetProperty, setProperty)                   \
  ROW(BCryptGenerateSymmetricKey, generateSymmetricKey) \
  ROW(BCryptDecrypt, decrypt)

struct BcryptKeyDecryptionApi {
  QUIBEX_BCRYPT_KEY_DECRYPTION_FUNCTIONS(QUIBEX_SYSTEM_FUNCTION_MEMBER)
};

QUIBEX_SYSTEM_FUNCTIONS_ACCESSOR(BcryptKeyDecryptionApi, bcryptKeyDecryption, "bcrypt.dll",
                                 QUIBEX_BCRYPT_KEY_DECRYPTION_FUNCTIONS)

// Windows 7 keeps the key object itself when it is given no buffer for it.
BCRYPT_KEY_HANDLE generateKey(const AlgorithmProvider& algorithm, std::string_view secret) {
  std::string bytes(secret);
  BCRYPT_KEY_HANDLE handle = nullptr;
  checkStatus(bcryptKeyDecryption().generateSymmetricKey(algorithm.get(), &handle, nullptr, 0,
                                                         reinterpret_cast<PUCHAR>(bytes.data()),
                                                         static_cast<ULONG>(bytes.size()), 0),
              "BCryptGenerateSymmetricKey");
  return handle;
}

// A symmetric key made from its bytes, destroyed when it goes.
class SymmetricKey : public ScopedHandle<KeyTraits> {
 public:
  SymmetricKey(const AlgorithmProvider& algorithm, std::string_view secret)
      : ScopedHandle(generateKey(algorithm, secret)) {}
};

}  // namespace

std::string Win32KeyDecryption::pbkdf2HmacSha256(std::string_view passphrase,
                                                  std::string_view salt, unsigned rounds,
                                                  std::size_t size) const {
  const AlgorithmProvider hmac(BCRYPT_SHA256_ALGORITHM, BCRYPT_ALG_HANDLE_HMAC_FLAG);
  std::string password(passphrase);
  std::string saltBytes(salt);
  std::string key(size, '\0');
  checkStatus(bcryptKeyDecryption().deriveKeyPbkdf2(
                  hmac.get(), reinterpret_cast<PUCHAR>(password.data()),
                  static_cast<ULONG>(password.size()), reinterpret_cast<PUCHAR>(saltBytes.data()),
                  static_cast<ULONG>(saltBytes.size()), rounds,
                  reinterpret_cast<PUCHAR>(key.data()), static_cast<ULONG>(key.size()), 0),
              "BCryptDeriveKeyPBKDF2");
  return key;
}

std::string Win32KeyDecryption::decryptAesCbc(std::string_view key, std::string_view iv,
                                               std::string_view encrypted) const {
  const AlgorithmProvider aes(BCRYPT_AES_ALGORITHM);
  // The property's value is the mode's name with its NUL.
  std::wstring mode = BCRYPT_CHAIN_MODE_CBC;
  const auto modeSize = static_cast<ULONG>((mode.size() + 1) * sizeof(wchar_t));
  checkStatus(bcryptKeyDecryption().setProperty(aes.get(), BCRYPT_CHAINING_MODE,
                                             reinterpret_cast<PUCHAR>(mode.data()), modeSize, 0),
              "BCryptSetProperty");
  const SymmetricKey aesKey(aes, key);
  // CBC's chaining value is written back into the buffer it was given.
  std::string chain(iv);
  std::string input(encrypted);
  std::string decrypted(encrypted.size(), '\0');
  ULONG size = 0;
  checkStatus(bcryptKeyDecryption().decrypt(
                  aesKey.get(), reinterpret_cast<PUCHAR>(input.data()),
                  static_cast<ULONG>(input.size()), nullptr, reinterpret_cast<PUCHAR>(chain.data()),
                  static_cast<ULONG>(chain.size()), reinterpret_cast<PUCHAR>(decrypted.data()),
                  static_cast<ULONG>(decrypted.size()), &size, 0),
              "BCryptDecrypt");
  decrypted.resize(size);
  return decrypted;
}

}  // namespace quibex::downloader
