// A stand-in for the publisher's downloader on Windows, for the Wine tests and the screenshots;
// not part of the product.
//
// It is started as "NAPLOX.exe kez.csv" and behaves as its environment says:
//   QUIBEX_STANDIN_RECORD   file to which it writes how it was started, at once, in UTF-8: a line
//                           "commandline=<its whole command line>", "cwd=<working directory>",
//                           "showwindow=<1 when STARTF_USESHOWWINDOW is set, else 0>" and
//                           "show=<the show state it was given>"
//   QUIBEX_STANDIN_LIST     file whose bytes it saves as the list, under the name it was given;
//                           unset: it writes no list
//   QUIBEX_STANDIN_HOLD_MS  milliseconds to hold the list open without sharing once it is
//                           written (default 0: the list is closed at once)
#include <string>

#include "platform/win32/handles.h"
#include "platform/win32/text_encoding.h"
#include "platform/win32/windows_api.h"

#include <shellapi.h>

namespace {

using quibex::FileHandle;

std::wstring environment(const wchar_t* name) {
  std::wstring value(32768, L'\0');
  const DWORD length =
      GetEnvironmentVariableW(name, value.data(), static_cast<DWORD>(value.size()));
  value.resize(length < value.size() ? length : 0);
  return value;
}

DWORD milliseconds(const wchar_t* name) {
  const std::wstring value = environment(name);
  return value.empty() ? 0 : static_cast<DWORD>(std::stoul(value));
}

std::string utf8(const std::wstring& text) { return quibex::utf8FromWide(text); }

bool writeAll(HANDLE file, const std::string& bytes) {
  DWORD wrote = 0;
  return WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &wrote, nullptr) != 0 &&
         wrote == bytes.size();
}

// Written under a temporary name and renamed, so that whoever waits for the file never sees it
// partial.
bool writeWhole(const std::wstring& name, const std::string& bytes) {
  const std::wstring part = name + L".part";
  {
    FileHandle file(CreateFileW(part.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid() || !writeAll(file.get(), bytes) || !file.close()) return false;
  }
  return MoveFileExW(part.c_str(), name.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
}

std::string readWhole(const std::wstring& name) {
  const FileHandle file(CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  std::string bytes;
  if (!file.valid()) return bytes;
  char block[65536];
  DWORD got = 0;
  while (ReadFile(file.get(), block, sizeof block, &got, nullptr) != 0 && got > 0) {
    bytes.append(block, got);
  }
  return bytes;
}

void record(const std::wstring& path) {
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  GetStartupInfoW(&startup);
  std::wstring directory(32768, L'\0');
  directory.resize(GetCurrentDirectoryW(static_cast<DWORD>(directory.size()), directory.data()));
  const std::string lines =
      "commandline=" + utf8(GetCommandLineW()) + "\n" + "cwd=" + utf8(directory) + "\n" +
      "showwindow=" + ((startup.dwFlags & STARTF_USESHOWWINDOW) != 0 ? "1" : "0") + "\n" +
      "show=" + std::to_string(startup.wShowWindow) + "\n";
  writeWhole(path, lines);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  const std::wstring recordPath = environment(L"QUIBEX_STANDIN_RECORD");
  if (!recordPath.empty()) record(recordPath);

  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  const std::wstring source = environment(L"QUIBEX_STANDIN_LIST");
  if (argv == nullptr || argc < 2 || source.empty()) return 0;
  const std::wstring name = argv[1];
  LocalFree(argv);

  const std::string list = readWhole(source);
  const DWORD hold = milliseconds(L"QUIBEX_STANDIN_HOLD_MS");
  if (hold == 0) return writeWhole(name, list) ? 0 : 2;

  // A list being held is created under its own name with no sharing at all, as a downloader that
  // is still writing it would hold it.
  FileHandle file(CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid() || !writeAll(file.get(), list)) return 2;
  Sleep(hold);
  return file.close() ? 0 : 2;
}
