// Everything the checker writes, in the form that --format chose: the reports of text_report.h
// and json_report.h, the commands' own lines, and the messages about the command itself.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "downloader/list_signature.h"
#include "list_checker/checker_arguments.h"
#include "list_checker/checker_system.h"
#include "list_checker/fetched_list.h"
#include "list_checker/list_changes.h"
#include "list_checker/list_check.h"
#include "list_checker/list_edit.h"
#include "list_checker/signature_report.h"

namespace quibex::checker {

// A block of an old signature file that --sign left out of the new one, and why.
struct DroppedBlock {
  downloader::HeldSignature block;
  std::u16string reason;
};

// A list signed: the signature file written, the blocks made in it (a key each, with the day
// they hold through), and with --keep the old file's blocks kept after them and those left out.
struct ListSigned {
  std::u16string file;
  std::u16string signature;
  std::size_t listSize = 0;
  std::vector<downloader::HeldSignature> made;
  std::u16string keptFrom;
  std::vector<downloader::HeldSignature> kept;
  std::vector<DroppedBlock> dropped;
};

class CheckerOutput {
 public:
  CheckerOutput(CheckerSystem& system, OutputFormat format);

  // The usage text, asked for (on the report) or after words that make no command (as an error).
  void usage(const std::u16string& usage);
  void usageError(const std::u16string& usage);
  // --version: the program's version and its built-in settings.
  void version(const std::u16string& text);
  // --code-page named a code page that the system does not know.
  void noCodePageNamed(const std::u16string& name);

  void check(const CheckedList& checked);
  void changes(const CheckedList& before, const CheckedList& after,
               const std::vector<ListChange>& changes);
  void fetchFailure(const std::u16string& url, const FetchFailureReport& failure);
  // --fetch: the list fetched, checked as a file is, and what was checked of its signature.
  void fetched(const CheckedList& checked, const SignatureReport& signature);

  // --set and --remove: the edit made, with the changes it makes; or why the list is unchanged.
  void edit(const std::u16string& file, const ListEdit& edit, const EditedList& edited,
            const CheckedList& before, const CheckedList& after,
            const std::vector<ListChange>& changes);
  // An edit that changes nothing (the application to remove is not listed): nothing written.
  void editUnchanged(const std::u16string& file, const ListEdit& edit, const EditedList& edited);
  void editRefusal(const std::u16string& file, const ListEdit& edit, const std::u16string& reason);

  // --sign and --verify: what was done, or why it could not be.
  void listSigned(const ListSigned& signedList);
  void verification(const std::u16string& file, const SignatureReport& signature);
  void signatureRefusal(const std::u16string& file, const std::u16string& reason);

 private:
  CheckerSystem& system_;
  OutputFormat format_;
};

}  // namespace quibex::checker
