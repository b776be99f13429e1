// bcrypt.dll, loaded from the system folder on first use, and the few steps over it that both the
// signature check and the signing take.
#include "downloader/win32/bcrypt_api.h"

#include <algorithm>

#include "downloader/download_failure.h"
#include "downloader/win32/system_library.h"
#include "text_util/ascii_text.h"

namespace quibex::downloader {

// Defines the bcrypt() accessor that the header declares, with one member for each row of
// QUIBEX_BCRYPT_FUNCTIONS.
QUIBEX_SYSTEM_FUNCTIONS_ACCESSOR(BcryptApi, bcrypt, "bcrypt.dll", QUIBEX_BCRYPT_FUNCTIONS)

void checkStatus(NTSTATUS status, const char* what) {
  // Any status other than zero raises, and it is shown as eight upper-case hex digits: a status of
  // 5 reads "failed with status 0x00000005".
  if (status != 0) {
    throw DownloaderError(
        DownloadFailure::Internal, static_cast<long>(status),
        std::string(what) + " failed with status 0x" +
            paddedDigits(static_cast<unsigned long>(status), Digits::UpperHex, 8));
  }
}

namespace {

BCRYPT_ALG_HANDLE openProvider(const wchar_t* algorithm, ULONG flags) {
  BCRYPT_ALG_HANDLE handle = nullptr;
  checkStatus(bcrypt().openAlgorithmProvider(&handle, algorithm, nullptr, flags),
              "BCryptOpenAlgorithmProvider");
  return handle;
}

BCRYPT_KEY_HANDLE importKey(const AlgorithmProvider& algorithm, const wchar_t* blobType,
                            std::string_view blob) {
  std::string bytes(blob);
  BCRYPT_KEY_HANDLE handle = nullptr;
  // A refused blob yields null rather than an exception, so whoever holds an ImportedKey must test
  // its handle.
  if (bcrypt().importKeyPair(algorithm.get(), nullptr, blobType, &handle,
                             reinterpret_cast<PUCHAR>(bytes.data()),
                             static_cast<ULONG>(bytes.size()), 0) != 0) {
    return nullptr;
  }
  return handle;
}

}  // namespace

// openProvider raises on failure, so a constructed provider always holds an open handle.
AlgorithmProvider::AlgorithmProvider(const wchar_t* algorithm, ULONG flags)
    : ScopedHandle(openProvider(algorithm, flags)) {}

ImportedKey::ImportedKey(const AlgorithmProvider& algorithm, const wchar_t* blobType,
                         std::string_view blob)
    : ScopedHandle(importKey(algorithm, blobType, blob)) {}

std::string sha256WithCng(std::string_view bytes) {
  const AlgorithmProvider algorithm(BCRYPT_SHA256_ALGORITHM);
  BCRYPT_HASH_HANDLE hash = nullptr;
  // Windows 7 keeps the hash object itself when it is given no buffer for it.
  checkStatus(bcrypt().createHash(algorithm.get(), &hash, nullptr, 0, nullptr, 0, 0),
              "BCryptCreateHash");
  std::string digest(32, '\0');
  NTSTATUS status = 0;
  // Each call hashes at most 1 MiB (1 << 20 bytes). A 2.5 MiB input takes three calls of 1, 1 and
  // 0.5 MiB. Empty input skips the loop, and finishHash still runs. The loop stops at the first
  // failing status.
  for (std::size_t done = 0; status == 0 && done < bytes.size();) {
    const ULONG piece = static_cast<ULONG>(std::min<std::size_t>(bytes.size() - done, 1 << 20));
    status = bcrypt().hashData(hash, reinterpret_cast<PUCHAR>(const_cast<char*>(bytes.data() + done)),
                               piece, 0);
    done += piece;
  }
  if (status == 0) {
    status = bcrypt().finishHash(hash, reinterpret_cast<PUCHAR>(digest.data()),
                                 static_cast<ULONG>(digest.size()), 0);
  }
  // The hash is destroyed before the status is checked, so a failure does not leave it open.
  bcrypt().destroyHash(hash);
  checkStatus(status, "hashing with SHA-256");
  return digest;
}

std::string eccKeyBlob(ULONG magic, std::string_view point, std::string_view scalar) {
  // 32 is the byte length of each P-256 coordinate. A 65-byte uncompressed point loses its leading
  // byte, leaving 64 bytes of X and Y.
  const BCRYPT_ECCKEY_BLOB header{magic, 32};
  std::string blob(reinterpret_cast<const char*>(&header), sizeof header);
  blob += point.substr(1);  // X and Y, without the mark of an uncompressed point
  blob += scalar;
  return blob;
}

}  // namespace quibex::downloader
