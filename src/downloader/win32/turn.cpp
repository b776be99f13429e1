// The folder's turn on Windows: a mutex named after the folder itself, by its volume's serial
// number and its file number, so that every path to one folder (a drive letter, a share, a
// short name) meets the same mutex, and nothing is made in the folder for it. The system gives
// a mutex up when its owner ends in any way, TerminateProcess included.
#include <memory>
#include <string>

#include "downloader/win32/win32_downloader_system.h"
#include "platform/win32/handles.h"
#include "text_util/ascii_text.h"

namespace quibex::downloader {

namespace {

class FolderTurn : public Turn {
 public:
  // An owned mutex, or none for a turn that holds nothing.
  explicit FolderTurn(HANDLE mutex) : mutex_(mutex) {}
  // The turn is taken and given back on the thread that runs the downloader, as a mutex asks.
  ~FolderTurn() override {
    if (mutex_.valid()) ReleaseMutex(mutex_.get());
  }

 private:
  MutexHandle mutex_;
};

// "Local\NAPLOX.turn.<volume>.<file number>": in the user's session, where quibex starts it.
// Empty, with the system's error, when the folder cannot be opened or tells no file number.
std::wstring turnName(DWORD& error) {
  const FileHandle folder(CreateFileW(L".", FILE_READ_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  BY_HANDLE_FILE_INFORMATION information{};
  if (!folder.valid() || GetFileInformationByHandle(folder.get(), &information) == 0) {
    error = GetLastError();
    return {};
  }
  const std::string name = "Local\\NAPLOX.turn." +
                           paddedDigits(information.dwVolumeSerialNumber, Digits::LowerHex, 8) +
                           "." + paddedDigits(information.nFileIndexHigh, Digits::LowerHex, 8) +
                           paddedDigits(information.nFileIndexLow, Digits::LowerHex, 8);
  return std::wstring(name.begin(), name.end());
}

}  // namespace

TurnAnswer Win32DownloaderSystem::takeTurn(std::chrono::milliseconds bound) {
  DWORD error = 0;
  const std::wstring name = turnName(error);
  if (name.empty()) return {TurnOutcome::NoTurnHere, static_cast<long>(error), {}};
  MutexHandle mutex(CreateMutexW(nullptr, FALSE, name.c_str()));
  if (!mutex.valid()) return {TurnOutcome::NoTurnHere, static_cast<long>(GetLastError()), {}};
  // An abandoned mutex was held by a downloader that was ended without warning: the turn is
  // this one's all the same, and the leftovers are looked at next.
  const DWORD waited = WaitForSingleObject(mutex.get(), static_cast<DWORD>(bound.count()));
  if (waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED) {
    return {TurnOutcome::Taken, 0, std::make_unique<FolderTurn>(mutex.release())};
  }
  if (waited == WAIT_TIMEOUT) return {TurnOutcome::WaitedPastBound, WAIT_TIMEOUT, {}};
  return {TurnOutcome::NoTurnHere, static_cast<long>(GetLastError()), {}};
}

}  // namespace quibex::downloader
