// Everything the downloader asks of the system: the requests of a fetch, the file operations of
// the saving protocol, the folder's turn and the signature's cryptography. The core receives it
// by reference; each system implements it once (posix/posix_downloader_system.h,
// win32/win32_downloader_system.h), and the core's tests hand it a fake.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "downloader/fetch_settings.h"
#include "downloader/http_exchange.h"
#include "downloader/saved_list.h"
#include "downloader/signature_check.h"

namespace quibex::downloader {

// The file operations raise DownloaderError(Saving, system code) when they fail.
class DownloaderSystem {
 public:
  virtual ~DownloaderSystem() = default;

  // The requests of one fetch of settings.url, its signature's among them: its deadline starts
  // now and holds for every request of the session, which shares the system's proxy and its
  // connections.
  virtual std::unique_ptr<HttpSession> openSession(const FetchSettings& settings) = 0;

  // A fresh temporary list of listName, made by this call alone, in listName's folder, with the
  // permissions of a new file (POSIX: 0644 less the umask). Its commit puts it in the place of
  // whatever the name holds then, a symbolic link too, which is replaced and never followed.
  virtual std::unique_ptr<TemporaryList> createTemporaryList(const std::u16string& listName) = 0;

  // The same for a file that a publisher hands over (the checker's list and its signature): when
  // the name holds a file, the new one gets its owner, group and permissions (Windows: its owner,
  // group, DACL and attributes) before anything is written, and its commit renames it onto that
  // file. Raises ReplacementRefused, with nothing made, for a name that is a symbolic link, a
  // read-only file, or a file whose owner or group cannot be kept.
  virtual std::unique_ptr<TemporaryList> createReplacement(const std::u16string& fileName) = 0;

  // Says that the site is out of reach in the way quibex reads it: the list name appears already
  // held without sharing (Windows: share mode 0; POSIX: an exclusive flock taken before the name
  // appears), stays held for `hold`, and is then gone. Another run's held name is not replaced:
  // the hold then fails.
  virtual void holdListAsUnreachable(const std::u16string& listName,
                                     std::chrono::milliseconds hold) = 0;

  // Removes a list that an earlier run left behind, read-only or not, and the temporary lists of
  // runs that were ended without a chance to remove them; no list is no failure. Raises when the
  // list name cannot be removed (a folder of that name, no right to delete it).
  virtual void removeLeftoverList(const std::u16string& listName) = 0;

  // Waits until the list name is gone (quibex deleted the list it read) or `bound` has passed;
  // false when the name is still there.
  virtual bool waitUntilListTaken(const std::u16string& listName,
                                  std::chrono::milliseconds bound) = 0;

  // Waits for the current folder's turn for at most `bound`. The system gives the turn up when
  // the program ends in any way, so a run that was killed never keeps it.
  virtual TurnAnswer takeTurn(std::chrono::milliseconds bound) = 0;

  // The cryptography that checks the list's signature.
  virtual const SignatureCheck& signatureCheck() const = 0;
};

}  // namespace quibex::downloader
