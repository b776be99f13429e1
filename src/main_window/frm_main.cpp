// The program's start, the main window's start-up handler and its poll timer's tick handler.
#include "main_window/frm_main.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <vector>

#include "platform/program_start.h"
#include "text_util/split_fields.h"
#include "version_list/list_file_name.h"
#include "version_list/report_listed_version.h"

namespace quibex {

namespace {

// The whole argument part must equal one of these words exactly; because trailing blanks are kept,
// "h " is not a help request and goes on to the field split.
const std::array<std::u16string, 3> kHelpWords = {u"help", u"h", u"?"};
const std::u16string kUsageText = u"quibex(.exe) App_ID App_Ver";
const std::u16string kInvalidArguments = u"引数が不正です。";
// The downloader is told the list's name as its one argument.
const std::u16string kDownloader = u"NAPLOX.exe";
// The first tick comes five seconds after Form_Load switches tmrMain on, and every five seconds
// after that until the list appears.
constexpr std::chrono::milliseconds kPollInterval{5000};

}  // namespace

frmMain::frmMain(Platform& platform)
    : platform_(platform),
      tmrMain(platform.createTimer(kPollInterval, [this] { tmrMain_Timer(); })) {}

void frmMain::Form_Load() {
  const std::u16string commandLine = platform_.commandLineArguments();

  bool helpRequested = false;
  for (const std::u16string& word : kHelpWords) {
    if (commandLine == word) helpRequested = true;
  }
  if (helpRequested) {
    platform_.showMessageBox(kUsageText, u"help", BoxStyle::Information);
    // endProgram never returns, so the field split below runs only when no help word was given.
    platform_.endProgram();
  }

  const std::int16_t fieldCount = 2;
  const std::u16string delimiter = u" ";
  // Only fields[1] and fields[2] are read afterwards, so this code leaves index 0 unused.
  std::vector<std::u16string> fields(3);
  std::int16_t failed = 0;
  SplitFields(fieldCount, commandLine, delimiter, fields, failed);
  if (failed != 0) {
    platform_.showMessageBox(kInvalidArguments, u"critical", BoxStyle::Critical);
    platform_.endProgram();
  }

  App_ID = fields[1];
  App_Ver = fields[2];
  // The downloader is started before the timer is switched on; a failure to start it (53 or 70)
  // leaves Form_Load, and the timer is never switched on.
  platform_.startProcess(kDownloader + u" " + kListFileName, ShowState::Minimized);
  tmrMain->setEnabled(true);
}

void frmMain::tmrMain_Timer() {
  if (checkMade_) return;
  if (!platform_.ordinaryFileExists(kListFileName)) return;

  // The flag is set before the check, so a tick that arrives while the check's box is open returns
  // at the first line.
  checkMade_ = true;
  ReportListedVersion(platform_, App_ID, App_Ver);
  tmrMain->setEnabled(false);
  platform_.endProgram();
}

void startProgram(Platform& platform) {
  // The form lives on this stack frame. runEventLoop never returns, so the timer's callback, which
  // holds this, stays valid for the whole run.
  frmMain form(platform);
  form.Form_Load();
  platform.runEventLoop();
}

}  // namespace quibex
