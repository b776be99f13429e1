// The listed-version report and its message texts.
#include "version_list/report_listed_version.h"

#include "text_util/ascii_text.h"
#include "text_util/visible_controls.h"
#include "version_list/list_file_name.h"
#include "version_list/list_reader.h"

#ifndef QUIBEX_DOWNLOAD_PAGE
#error "QUIBEX_DOWNLOAD_PAGE, the download page address, is set by the build"
#endif

namespace quibex {

namespace {

// The katakana are the half-width forms, each voiced-sound mark a code unit of its own.
const std::u16string kNewVersionBefore = u"新しいﾊﾞｰｼﾞｮﾝ(";
const std::u16string kNewVersionAfter = u")があります。";
const std::u16string kDownloadSite = u"DL_Site:";
const std::u16string kDownloadPage = u"" QUIBEX_DOWNLOAD_PAGE;
const std::u16string kCannotReach = u"ﾀﾞｳﾝﾛｰﾄﾞｻｲﾄへのｱｸｾｽができません。";
const std::u16string kDownloadStopped = u"ﾀﾞｳﾝﾛｰﾄﾞを中止します。";
const std::u16string kErrorBefore = u"ｴﾗｰが発生しました。(ｺｰﾄﾞ ";
const std::u16string kErrorAfter = u")";
const std::u16string kLineEnd = u"\r\n";

void reportReadFailure(Platform& platform, const PlatformFailure& failure) {
  const int number = failure.number();
  if (number == static_cast<int>(FailureNumber::FileNotFound) ||
      number == static_cast<int>(FailureNumber::PermissionDenied)) {
    platform.showMessageBox(kCannotReach + kLineEnd + kDownloadStopped, u"information",
                            BoxStyle::Information);
  } else {
    platform.showMessageBox(kErrorBefore + decimal(number) + kErrorAfter, u"error",
                            BoxStyle::Critical);
  }
}

}  // namespace

void ReportListedVersion(Platform& platform, const std::u16string& appId,
                         const std::u16string& appVer) {
  std::u16string listedVersion;
  // The reader is scoped so that the list is closed, also after a failure, before any box is
  // shown: the user may look at or remove the file while the box is open.
  try {
    ListReader list(platform);
    list.open(kListFileName);
    list.findVersion(appId, listedVersion);
    list.close();
  } catch (const PlatformFailure& failure) {
    reportReadFailure(platform, failure);
    return;
  }

  // A list that cannot be deleted changes nothing of the report.
  try {
    platform.deleteFile(kListFileName);
  } catch (const PlatformFailure&) {
  }

  // The version comes from the network: shown with its control characters made visible, it
  // stays on its line, and the box always ends with the real download page.
  if (!listedVersion.empty() && listedVersion != appVer) {
    platform.showMessageBox(kNewVersionBefore + withVisibleControls(listedVersion) +
                                kNewVersionAfter + kLineEnd +
                                kDownloadSite + kLineEnd + kDownloadPage,
                            u"information", BoxStyle::Information);
  }
}

}  // namespace quibex
