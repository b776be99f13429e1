// winhttp.dll, loaded from the system folder on first use.
#include "downloader/win32/winhttp_api.h"

#include "downloader/download_failure.h"
#include "downloader/win32/system_library.h"

namespace quibex::downloader {

namespace {

template <typename Function>
void take(HMODULE library, const char* name, Function& function) {
  function = reinterpret_cast<Function>(systemFunction<void()>(library, name));
  if (function == nullptr) {
    throw FetchFailure(DownloadFailure::Internal, static_cast<long>(GetLastError()),
                       std::string("winhttp.dll has no ") + name);
  }
}

WinHttpApi load() {
  const HMODULE library = loadSystemLibrary(L"winhttp.dll");
  if (library == nullptr) {
    throw FetchFailure(DownloadFailure::Internal, static_cast<long>(GetLastError()),
                       "loading winhttp.dll from the system folder");
  }
  WinHttpApi api{};
  take(library, "WinHttpOpen", api.open);
  take(library, "WinHttpConnect", api.connect);
  take(library, "WinHttpOpenRequest", api.openRequest);
  take(library, "WinHttpSetOption", api.setOption);
  take(library, "WinHttpQueryOption", api.queryOption);
  take(library, "WinHttpSetTimeouts", api.setTimeouts);
  take(library, "WinHttpSendRequest", api.sendRequest);
  take(library, "WinHttpReceiveResponse", api.receiveResponse);
  take(library, "WinHttpQueryHeaders", api.queryHeaders);
  take(library, "WinHttpQueryAuthSchemes", api.queryAuthSchemes);
  take(library, "WinHttpSetCredentials", api.setCredentials);
  take(library, "WinHttpQueryDataAvailable", api.queryDataAvailable);
  take(library, "WinHttpReadData", api.readData);
  take(library, "WinHttpCloseHandle", api.closeHandle);
  take(library, "WinHttpCrackUrl", api.crackUrl);
  take(library, "WinHttpGetIEProxyConfigForCurrentUser", api.getIEProxyConfigForCurrentUser);
  take(library, "WinHttpGetProxyForUrl", api.getProxyForUrl);
  // The DLL stays loaded until the program ends.
  return api;
}

}  // namespace

const WinHttpApi& winHttp() {
  // Loaded by the one thread that fetches; a failure is raised again on the next call.
  static const WinHttpApi api = load();
  return api;
}

}  // namespace quibex::downloader
