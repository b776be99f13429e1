// The saving protocol's file operations on Windows: a hidden temporary file renamed onto the list
// name in one step, and the list name held without sharing and deleted when closed.
#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "downloader/download_failure.h"
#include "downloader/list_name.h"
#include "downloader/win32/win32_downloader_system.h"
#include "platform/win32/handles.h"
#include "platform/win32/text_encoding.h"

namespace quibex::downloader {

namespace {

[[noreturn]] void raiseSaving(const std::string& operation, DWORD error) {
  throw DownloaderError(DownloadFailure::Saving, static_cast<long>(error),
                        operation + ": system error " + std::to_string(error));
}

// How often a run that has saved its list looks whether quibex has taken it, in milliseconds.
constexpr DWORD kLookEvery = 50;

// The part of a file's security that a replacement keeps; the SACL is left, as reading it takes a
// privilege.
constexpr SECURITY_INFORMATION kKeptSecurity =
    OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;

class Win32TemporaryList : public TemporaryList {
 public:
  Win32TemporaryList(std::wstring listName, std::wstring name, FileHandle file)
      : listName_(std::move(listName)), name_(std::move(name)), file_(std::move(file)) {}

  ~Win32TemporaryList() override {
    if (committed_) return;
    file_.close();
    DeleteFileW(name_.c_str());
  }

  // Gives the file the owner, group and DACL of the one it replaces (securityOf), before a byte
  // is written; the attributes follow at the commit, when it is no longer hidden.
  void keepSecurityAndAttributes(const std::optional<std::vector<unsigned char>>& security,
                                 DWORD attributes) {
    if (security &&
        SetKernelObjectSecurity(file_.get(), kKeptSecurity,
                                const_cast<unsigned char*>(security->data())) == 0) {
      const DWORD error = GetLastError();
      // Only a user with the right to restore files may give a file another owner than itself.
      if (error == ERROR_INVALID_OWNER || error == ERROR_PRIVILEGE_NOT_HELD ||
          error == ERROR_ACCESS_DENIED) {
        throw ReplacementRefused(KeptFile::OwnerNotKept, static_cast<long>(error),
                                 "keeping the owner and group of " + utf8FromWide(listName_) +
                                     ": system error " + std::to_string(error));
      }
      raiseSaving("keeping the security of " + utf8FromWide(listName_), error);
    }
    attributes_ = attributes & kKeptAttributes;
    if (attributes_ == 0) attributes_ = FILE_ATTRIBUTE_NORMAL;
  }

  void write(std::span<const char> bytes) override {
    while (!bytes.empty()) {
      const DWORD part = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1 << 20));
      DWORD wrote = 0;
      if (WriteFile(file_.get(), bytes.data(), part, &wrote, nullptr) == 0) {
        raiseSaving("writing " + utf8FromWide(name_), GetLastError());
      }
      bytes = bytes.subspan(wrote);
    }
  }

  // The data reaches the disk before the rename, so that after a crash the list name names the
  // whole list or the earlier state. The list must not stay hidden: quibex passes a hidden
  // kez.csv over. A replacement takes the replaced file's attributes instead.
  void commit() override {
    if (FlushFileBuffers(file_.get()) == 0) {
      raiseSaving("flushing " + utf8FromWide(name_), GetLastError());
    }
    if (!file_.close()) raiseSaving("closing " + utf8FromWide(name_), GetLastError());
    if (SetFileAttributesW(name_.c_str(), attributes_) == 0) {
      raiseSaving("unhiding " + utf8FromWide(name_), GetLastError());
    }
    if (MoveFileExW(name_.c_str(), listName_.c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) == 0) {
      raiseSaving("renaming " + utf8FromWide(name_) + " to " + utf8FromWide(listName_),
                  GetLastError());
    }
    committed_ = true;
  }

 private:
  // What a publisher may set on a file and the replacement keeps; read-only is refused before.
  static constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN |
                                           FILE_ATTRIBUTE_SYSTEM |
                                           FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

  std::wstring listName_;
  std::wstring name_;
  FileHandle file_;
  DWORD attributes_ = FILE_ATTRIBUTE_NORMAL;
  bool committed_ = false;
};

// A fresh hidden temporary file of listName in its folder, open with this access.
std::unique_ptr<Win32TemporaryList> createFresh(const std::u16string& listName, DWORD access) {
  const unsigned long processId = GetCurrentProcessId();
  // npos + 1 is 0: a name without a folder or drive is in the current folder.
  const std::size_t nameAt = listName.find_last_of(u"\\/:") + 1;
  for (unsigned attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
    std::wstring name = toWide(
        listName.substr(0, nameAt) +
        temporaryListNameOfRun(std::u16string_view(listName).substr(nameAt), processId, attempt));
    // Nobody else may open the list while it is written; hidden, so that a user looking into the
    // folder does not take it for the list.
    FileHandle file(CreateFileW(name.c_str(), access, 0, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_HIDDEN, nullptr));
    if (file.valid()) {
      return std::make_unique<Win32TemporaryList>(toWide(listName), std::move(name),
                                                  std::move(file));
    }
    const DWORD error = GetLastError();
    if (error != ERROR_FILE_EXISTS) raiseSaving("creating " + utf8FromWide(name), error);
  }
  raiseSaving("creating a temporary list", ERROR_FILE_EXISTS);
}

// The replaced file's owner, group and DACL as one self-relative descriptor; none where the file
// system keeps no security (FAT). One that cannot be read cannot be kept: the file stays.
std::optional<std::vector<unsigned char>> securityOf(const std::wstring& name) {
  DWORD needed = 0;
  GetFileSecurityW(name.c_str(), kKeptSecurity, nullptr, 0, &needed);
  const DWORD error = GetLastError();
  if (error == ERROR_NOT_SUPPORTED || error == ERROR_INVALID_FUNCTION) return std::nullopt;
  if (error != ERROR_INSUFFICIENT_BUFFER) {
    raiseSaving("reading the security of " + utf8FromWide(name), error);
  }
  std::vector<unsigned char> descriptor(needed);
  if (GetFileSecurityW(name.c_str(), kKeptSecurity, descriptor.data(), needed, &needed) == 0) {
    raiseSaving("reading the security of " + utf8FromWide(name), GetLastError());
  }
  return descriptor;
}

}  // namespace

std::unique_ptr<TemporaryList> Win32DownloaderSystem::createTemporaryList(
    const std::u16string& listName) {
  return createFresh(listName, GENERIC_WRITE);
}

// ReplaceFileW would keep the DACL and the attributes but not the owner, and some of its
// failures leave the replaced file under another name. So the temporary file takes the owner,
// group, DACL and attributes itself, and MoveFileExW renames it onto the file in one step, as
// it does the downloader's list. GetFileAttributesW looks at a symbolic link itself, not at its
// target.
std::unique_ptr<TemporaryList> Win32DownloaderSystem::createReplacement(
    const std::u16string& replacedName) {
  const std::wstring name = toWide(replacedName);
  const DWORD attributes = GetFileAttributesW(name.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = GetLastError();
    if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) {
      raiseSaving("looking at " + utf8FromWide(name), error);
    }
    return createTemporaryList(replacedName);
  }
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    throw ReplacementRefused(KeptFile::SymbolicLink, 0,
                             utf8FromWide(name) + " is a symbolic link or junction");
  }
  // A folder refuses the rename, as it does the downloader's list.
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return createTemporaryList(replacedName);
  if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) {
    throw ReplacementRefused(KeptFile::ReadOnly, 0, utf8FromWide(name) + " is read-only");
  }
  const std::optional<std::vector<unsigned char>> security = securityOf(name);
  std::unique_ptr<Win32TemporaryList> file =
      createFresh(replacedName, GENERIC_WRITE | WRITE_DAC | WRITE_OWNER);
  file->keepSecurityAndAttributes(security, attributes);
  return file;
}

// quibex finds the name, cannot open it (a sharing violation) and tells the user that the site
// cannot be reached. The system deletes the file when the handle is closed, also when the
// program ends in any other way.
void Win32DownloaderSystem::holdListAsUnreachable(const std::u16string& listName,
                                                  std::chrono::milliseconds hold) {
  const std::wstring name = toWide(listName);
  const FileHandle held(CreateFileW(name.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
  if (!held.valid()) raiseSaving("holding " + utf8FromWide(name), GetLastError());
  Sleep(static_cast<DWORD>(hold.count()));
}

// A read-only list refuses DeleteFileW (ERROR_ACCESS_DENIED): its attribute is cleared first. A
// folder of that name refuses the same way, and is left as it is.
void Win32DownloaderSystem::removeLeftoverList(const std::u16string& listName) {
  const std::wstring name = toWide(listName);
  if (DeleteFileW(name.c_str()) == 0) {
    const DWORD error = GetLastError();
    const DWORD attributes = GetFileAttributesW(name.c_str());
    const bool readOnlyFile = attributes != INVALID_FILE_ATTRIBUTES &&
                              (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
                              (attributes & FILE_ATTRIBUTE_READONLY) != 0;
    if (error == ERROR_ACCESS_DENIED && readOnlyFile &&
        SetFileAttributesW(name.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY) != 0) {
      if (DeleteFileW(name.c_str()) == 0) {
        raiseSaving("removing " + utf8FromWide(name), GetLastError());
      }
    } else if (error != ERROR_FILE_NOT_FOUND) {
      raiseSaving("removing " + utf8FromWide(name), error);
    }
  }
  // Only the run that holds the folder's turn writes temporary lists, so every one found now was
  // left by a run that was ended without warning. One that cannot be removed is hidden, never
  // taken for the list, and stays.
  WIN32_FIND_DATAW found{};
  const FindHandle search(FindFirstFileW((L"." + name + L".*").c_str(), &found));
  if (!search.valid()) return;
  do {
    if (isTemporaryListName(listName, fromWide(found.cFileName))) DeleteFileW(found.cFileName);
  } while (FindNextFileW(search.get(), &found) != 0);
}

bool Win32DownloaderSystem::waitUntilListTaken(const std::u16string& listName,
                                               std::chrono::milliseconds bound) {
  const std::wstring name = toWide(listName);
  // The standard clock rather than GetTickCount64, which Windows XP has not: the checker, which
  // runs there, carries these operations with the downloader's system.
  const auto giveUp = std::chrono::steady_clock::now() + bound;
  for (;;) {
    if (GetFileAttributesW(name.c_str()) == INVALID_FILE_ATTRIBUTES &&
        GetLastError() == ERROR_FILE_NOT_FOUND) {
      return true;
    }
    if (std::chrono::steady_clock::now() >= giveUp) return false;
    Sleep(kLookEvery);
  }
}

}  // namespace quibex::downloader
