// winhttp.dll, loaded from the system folder on first use.
#include "downloader/win32/winhttp_api.h"

#include "downloader/win32/system_library.h"

namespace quibex::downloader {

namespace {

WinHttpApi load() {
  const RequiredSystemLibrary library("winhttp.dll");
  WinHttpApi api{};
  library.loadFunction("WinHttpOpen", api.open);
  library.loadFunction("WinHttpConnect", api.connect);
  library.loadFunction("WinHttpOpenRequest", api.openRequest);
  library.loadFunction("WinHttpSetOption", api.setOption);
  library.loadFunction("WinHttpQueryOption", api.queryOption);
  library.loadFunction("WinHttpSetTimeouts", api.setTimeouts);
  library.loadFunction("WinHttpSendRequest", api.sendRequest);
  library.loadFunction("WinHttpReceiveResponse", api.receiveResponse);
  library.loadFunction("WinHttpQueryHeaders", api.queryHeaders);
  library.loadFunction("WinHttpQueryAuthSchemes", api.queryAuthSchemes);
  library.loadFunction("WinHttpSetCredentials", api.setCredentials);
  library.loadFunction("WinHttpQueryDataAvailable", api.queryDataAvailable);
  library.loadFunction("WinHttpReadData", api.readData);
  library.loadFunction("WinHttpCloseHandle", api.closeHandle);
  library.loadFunction("WinHttpCrackUrl", api.crackUrl);
  library.loadFunction("WinHttpGetIEProxyConfigForCurrentUser", api.getIEProxyConfigForCurrentUser);
  library.loadFunction("WinHttpGetProxyForUrl", api.getProxyForUrl);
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
