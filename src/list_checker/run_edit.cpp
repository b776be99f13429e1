// Writing the list: its texts checked, the file read and checked, edited, read back, renamed into
// place, and the changes told.
#include "list_checker/run_edit.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "list_checker/json_report.h"
#include "list_checker/list_changes.h"
#include "list_checker/list_check.h"
#include "list_checker/list_edit.h"
#include "list_checker/text_report.h"
#include "list_checker/visible_text.h"

namespace quibex {

namespace {

constexpr int kRefused = static_cast<int>(CheckOutcome::Unreadable);

using Pairs = std::vector<std::pair<std::u16string, std::optional<std::u16string>>>;

Pairs pairsOf(const CheckedList& checked) {
  Pairs pairs;
  for (const ListRecord& record : checked.list.records) {
    std::optional<std::u16string> version;
    if (record.version) version = record.version->text;
    pairs.emplace_back(record.identifier.text, std::move(version));
  }
  return pairs;
}

// The new list must read, record for record, as the old one with this one edit: quibex's own
// reader is the judge of what was written, not the writer.
bool readsAsIntended(const CheckedList& before, const CheckedList& after, const ListEdit& edit) {
  if (after.unreadable) return false;
  Pairs expected = pairsOf(before);
  const auto isApplication = [&](const auto& pair) { return pair.first == edit.appId; };
  if (edit.kind == ListEdit::Kind::Remove) {
    std::erase_if(expected, isApplication);
  } else if (const auto first = std::find_if(expected.begin(), expected.end(), isApplication);
             first != expected.end()) {
    first->second = edit.version;
  } else {
    expected.emplace_back(edit.appId, edit.version);
  }
  return pairsOf(after) == expected;
}

class EditRun {
 public:
  EditRun(const CheckerArguments& arguments, const CodePages& codePages, CheckerSystem& system)
      : arguments_(arguments),
        codePages_(codePages),
        system_(system),
        edit_{arguments.mode == CheckerMode::Remove ? ListEdit::Kind::Remove : ListEdit::Kind::Set,
              *arguments.appId, arguments.appVer.value_or(u"")} {}

  int run() {
    if (auto reason = refusalOfTexts(edit_, codePages_.chosen)) return refuse(*reason);
    std::string bytes;
    try {
      bytes = readAllBytes(system_.file(arguments_.file));
    } catch (const PlatformFailure& failure) {
      // A list is made by setting its first version.
      const bool absent = failure.number() == static_cast<int>(FailureNumber::FileNotFound);
      if (!absent || edit_.kind != ListEdit::Kind::Set) {
        return refuse(u"cannot be read: " + failureText(failure));
      }
    }
    const CheckedList before =
        checkList(listSourceOfBytes(arguments_.file + u" (before)", bytes), codePages_,
                  std::nullopt);
    const EditedList edited = editList(bytes, before, edit_, codePages_.chosen);
    if (edited.refusal) return refuse(*edited.refusal);
    const CheckedList after =
        checkList(listSourceOfBytes(arguments_.file, edited.bytes), codePages_, std::nullopt);
    if (!readsAsIntended(before, after, edit_)) {
      return refuse(u"the edited list would not read as this edit alone; please report it");
    }
    try {
      system_.replaceFile(arguments_.file, edited.bytes);
    } catch (const PlatformFailure& failure) {
      return refuse(u"cannot be written: " + failureText(failure));
    }
    report(edited, before, after);
    return static_cast<int>(after.warnings.empty() ? CheckOutcome::Clean : CheckOutcome::Warnings);
  }

 private:
  int refuse(const std::u16string& reason) {
    if (arguments_.format == OutputFormat::Json) {
      system_.writeJson(jsonText(editRefusalJson(arguments_.file, edit_, reason)));
    } else {
      system_.writeError(u"quibex-list: " + visibleText(arguments_.file) +
                         u" is left as it is: " + reason + u"\n");
    }
    return kRefused;
  }

  void report(const EditedList& edited, const CheckedList& before, const CheckedList& after) {
    const std::vector<ListChange> changes = listChanges(before, after);
    if (arguments_.format == OutputFormat::Json) {
      system_.writeJson(jsonText(editJson(arguments_.file, edit_, edited, before, after, changes)));
      return;
    }
    const LineWriter writeLine = [this](const std::u16string& line) {
      system_.writeReport(line + u"\n");
    };
    writeLine(visibleText(arguments_.file) + u": " + edited.done);
    writeChangesReport(before, after, changes, writeLine);
  }

  const CheckerArguments& arguments_;
  const CodePages& codePages_;
  CheckerSystem& system_;
  const ListEdit edit_;
};

}  // namespace

int runListEdit(const CheckerArguments& arguments, const CodePages& codePages,
                CheckerSystem& system) {
  return EditRun(arguments, codePages, system).run();
}

}  // namespace quibex
