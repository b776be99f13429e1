// The CNG functions that lists' signatures need, taken from bcrypt.dll in the system folder when
// a signature is first checked or made. The programs never import bcrypt.dll: it is no known DLL,
// so a static import would be looked for in the program's own folder first. Only functions that
// Windows 7 has are used: BCryptHash, which hashes in one call, came with Windows 10.
#pragma once

// clang-format off
#include "platform/win32/windows_api.h"
#include <bcrypt.h>
// clang-format on

#include <string>
#include <string_view>

namespace quibex::downloader {

struct BcryptApi {
  decltype(&::BCryptOpenAlgorithmProvider) openAlgorithmProvider;
  decltype(&::BCryptCloseAlgorithmProvider) closeAlgorithmProvider;
  decltype(&::BCryptCreateHash) createHash;
  decltype(&::BCryptHashData) hashData;
  decltype(&::BCryptFinishHash) finishHash;
  decltype(&::BCryptDestroyHash) destroyHash;
  decltype(&::BCryptImportKeyPair) importKeyPair;
  decltype(&::BCryptDestroyKey) destroyKey;
  decltype(&::BCryptVerifySignature) verifySignature;
  decltype(&::BCryptSignHash) signHash;
};

// Loads bcrypt.dll from the system folder once and returns its functions; raises
// DownloaderError(Internal) with the system's error when the DLL or one of them is missing.
const BcryptApi& bcrypt();

// An open algorithm provider (BCRYPT_SHA256_ALGORITHM, BCRYPT_ECDSA_P256_ALGORITHM), closed when
// it goes.
class AlgorithmProvider {
 public:
  explicit AlgorithmProvider(const wchar_t* algorithm);
  ~AlgorithmProvider();
  AlgorithmProvider(const AlgorithmProvider&) = delete;
  AlgorithmProvider& operator=(const AlgorithmProvider&) = delete;
  BCRYPT_ALG_HANDLE get() const { return handle_; }

 private:
  BCRYPT_ALG_HANDLE handle_ = nullptr;
};

// An imported key, destroyed when it goes; null when the blob was refused.
class ImportedKey {
 public:
  ImportedKey(const AlgorithmProvider& algorithm, const wchar_t* blobType, std::string_view blob);
  ~ImportedKey();
  ImportedKey(const ImportedKey&) = delete;
  ImportedKey& operator=(const ImportedKey&) = delete;
  BCRYPT_KEY_HANDLE get() const { return handle_; }

 private:
  BCRYPT_KEY_HANDLE handle_ = nullptr;
};

// The SHA-256 of bytes, hashed piece by piece.
std::string sha256WithCng(std::string_view bytes);

// The key blob of an ECDSA P-256 key: the header, X and Y, and for a private key d behind them.
std::string eccKeyBlob(ULONG magic, std::string_view point, std::string_view scalar = {});

// Raises DownloaderError(Internal) for a CNG status other than success.
void checkStatus(NTSTATUS status, const char* what);

}  // namespace quibex::downloader
