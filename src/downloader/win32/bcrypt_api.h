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

#include "downloader/win32/system_library.h"
#include "platform/scoped_handle.h"

namespace quibex::downloader {

// Each function that the program takes from bcrypt.dll: its name there, and the name of the
// member that holds it.
#define QUIBEX_BCRYPT_FUNCTIONS(ROW)                        \
  ROW(BCryptOpenAlgorithmProvider, openAlgorithmProvider)   \
  ROW(BCryptCloseAlgorithmProvider, closeAlgorithmProvider) \
  ROW(BCryptCreateHash, createHash)                         \
  ROW(BCryptHashData, hashData)                             \
  ROW(BCryptFinishHash, finishHash)                         \
  ROW(BCryptDestroyHash, destroyHash)                       \
  ROW(BCryptImportKeyPair, importKeyPair)                   \
  ROW(BCryptDestroyKey, destroyKey)                         \
  ROW(BCryptVerifySignature, verifySignature)               \
  ROW(BCryptSignHash, signHash)

struct BcryptApi {
  QUIBEX_BCRYPT_FUNCTIONS(QUIBEX_SYSTEM_FUNCTION_MEMBER)
};

// Loads bcrypt.dll from the system folder once and returns its functions; raises
// DownloaderError(Internal) with the system's error when the DLL or one of them is missing.
const BcryptApi& bcrypt();

struct AlgorithmProviderTraits {
  using Handle = BCRYPT_ALG_HANDLE;
  static Handle invalid() { return nullptr; }
  static bool valid(Handle handle) { return handle != nullptr; }
  static bool close(Handle handle) { return bcrypt().closeAlgorithmProvider(handle, 0) == 0; }
};

struct KeyTraits {
  using Handle = BCRYPT_KEY_HANDLE;
  static Handle invalid() { return nullptr; }
  static bool valid(Handle handle) { return handle != nullptr; }
  static bool close(Handle handle) { return bcrypt().destroyKey(handle) == 0; }
};

// An open algorithm provider (BCRYPT_SHA256_ALGORITHM, BCRYPT_ECDSA_P256_ALGORITHM), closed when
// it goes; flags such as BCRYPT_ALG_HANDLE_HMAC_FLAG as BCryptOpenAlgorithmProvider takes them.
class AlgorithmProvider : public ScopedHandle<AlgorithmProviderTraits> {
 public:
  explicit AlgorithmProvider(const wchar_t* algorithm, ULONG flags = 0);
};

// An imported key, destroyed when it goes; null when the blob was refused.
class ImportedKey : public ScopedHandle<KeyTraits> {
 public:
  ImportedKey(const AlgorithmProvider& algorithm, const wchar_t* blobType, std::string_view blob);
};

// The SHA-256 of bytes, hashed piece by piece.
std::string sha256WithCng(std::string_view bytes);

// The key blob of an ECDSA P-256 key: the header, X and Y, and for a private key d behind them.
std::string eccKeyBlob(ULONG magic, std::string_view point, std::string_view scalar = {});

// Raises DownloaderError(Internal) for a CNG status other than success.
void checkStatus(NTSTATUS status, const char* what);

}  // namespace quibex::downloader
