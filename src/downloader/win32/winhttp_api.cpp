// winhttp.dll, loaded from the system folder on first use.
#include "downloader/win32/winhttp_api.h"

#include "downloader/win32/system_library.h"

namespace quibex::downloader {

namespace {

WinHttpApi load() {
  const RequiredSystemLibrary library("winhttp.dll");
  WinHttpApi api{};
  library.take("WinHttpOpen", api.open);
  library.take("WinHttpConnect", api.connect);
  library.take("WinHttpOpenRequest", api.openRequest);
  library.take("WinHttpSetOption", api.setOption);
  library.take("WinHttpQueryOption", api.queryOption);
  library.take("WinHttpSetTimeouts", api.setTimeouts);
  library.take("WinHttpSendRequest", api.sendRequest);
  library.take("WinHttpReceiveResponse", api.receiveResponse);
  library.take("WinHttpQueryHeaders", api.queryHeaders);
  library.take("WinHttpQueryAuthSchemes", api.queryAuthSchemes);
  library.take("WinHttpSetCredentials", api.setCredentials);
  library.take("WinHttpQueryDataAvailable", api.queryDataAvailable);
  library.take("WinHttpReadData", api.readData);
  library.take("WinHttpCloseHandle", api.closeHandle);
  library.take("WinHttpCrackUrl", api.crackUrl);
  library.take("WinHttpGetIEProxyConfigForCurrentUser", api.getIEProxyConfigForCurrentUser);
  library.take("WinHttpGetProxyForUrl", api.getProxyForUrl);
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
