// Writing the list: its texts checked, the file read and checked, edited, read back, renamed into
// place, and the changes told.
#include "list_checker/run_edit.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "downloader/download_failure.h"
#include "list_checker/list_changes.h"
#include "list_checker/list_edit.h"

namespace quibex::checker {

namespace {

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

bool beyondAscii(const std::string& bytes) {
  return std::any_of(bytes.begin(), bytes.end(),
                     [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

class EditRun {
 public:
  EditRun(const CheckerArguments& arguments, const CodePages& codePages, CheckerSystem& system,
          CheckerOutput& output)
      : arguments_(arguments),
        codePages_(codePages),
        system_(system),
        output_(output),
        edit_{arguments.mode == CheckerMode::Remove ? ListEdit::Kind::Remove : ListEdit::Kind::Set,
              *arguments.appId, arguments.appVer.value_or(u"")} {}

  ExitStatus run() {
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
    if (edited.unchanged) {
      output_.editUnchanged(arguments_.file, edit_, edited);
      return before.warnings.empty() ? ExitStatus::Clean : ExitStatus::Warnings;
    }
    // Bytes beyond ASCII mean what the list's code page says, and a POSIX locale's character set
    // is no Windows code page: a list in it, or an old list read in it, is read otherwise by the
    // Windows that run quibex.
    if (!codePages_.chosenIsWindows && (beyondAscii(bytes) || beyondAscii(edited.bytes))) {
      return refuse(u"without --code-page only ASCII is written, since the locale's " +
                    codePages_.chosen.name +
                    u" is no Windows code page, and the list would hold more: name its code "
                    u"page, such as --code-page 932, or --code-page 65001 for UTF-8");
    }
    const CheckedList after =
        checkList(listSourceOfBytes(arguments_.file, edited.bytes), codePages_, std::nullopt);
    if (!readsAsIntended(before, after, edit_)) {
      return refuse(u"the edited list would not read as this edit alone; please report it");
    }
    try {
      replaceFile(system_, arguments_.file, edited.bytes);
    } catch (const downloader::ReplacementRefused& refused) {
      return refuse(keptBecause(u"it", refused));
    } catch (const downloader::DownloaderError& failure) {
      return refuse(u"cannot be written: " + failureText(failure));
    }
    output_.edit(arguments_.file, edit_, edited, before, after, listChanges(before, after));
    return after.warnings.empty() ? ExitStatus::Clean : ExitStatus::Warnings;
  }

 private:
  ExitStatus refuse(const std::u16string& reason) {
    output_.editRefusal(arguments_.file, edit_, reason);
    return ExitStatus::Failed;
  }

  const CheckerArguments& arguments_;
  const CodePages& codePages_;
  CheckerSystem& system_;
  CheckerOutput& output_;
  const ListEdit edit_;
};

}  // namespace

ExitStatus runListEdit(const CheckerArguments& arguments, const CodePages& codePages,
                       CheckerSystem& system, CheckerOutput& output) {
  return EditRun(arguments, codePages, system, output).run();
}

}  // namespace quibex::checker
