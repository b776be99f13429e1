// winhttp.dll, loaded from the system folder on first use.
#include "downloader/win32/winhttp_api.h"

#include "downloader/win32/system_library.h"

namespace quibex::downloader {

QUIBEX_SYSTEM_FUNCTIONS_ACCESSOR(WinHttpApi, winHttp, "winhttp.dll", QUIBEX_WINHTTP_FUNCTIONS)

}  // namespace quibex::downloader
