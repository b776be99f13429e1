// Each result of the checker in text or JSON, written to the system's streams.
#include "list_checker/checker_output.h"

#include "list_checker/json_report.h"
#include "list_checker/text_report.h"
#include "list_checker/visible_text.h"
#include "text_util/ascii_text.h"
#include "text_util/utf8.h"

namespace quibex::checker {

namespace {

// Returns a writer that adds LF to each line and passes it to writeReport. It holds system by
// reference, so it must not be used after the CheckerSystem is gone. Every text report below goes
// out through such a writer.
LineWriter reportLines(CheckerSystem& system) {
  return [&system](const std::u16string& line) { system.writeReport(line + u"\n"); };
}

// The document becomes text through jsonText and goes to writeJson, which takes UTF-8 bytes, not
// the UTF-16 that writeReport takes.
void writeJson(CheckerSystem& system, const JsonDocument& document) {
  system.writeJson(jsonText(document));
}

}  // namespace

// format_ is fixed here, and each result method below chooses between one JSON document and text
// lines by it alone.
CheckerOutput::CheckerOutput(CheckerSystem& system, OutputFormat format)
    : system_(system), format_(format) {}

// usage, version and usageError write their text as given, whatever format_ is, and add no LF, so
// the caller's text must end its own lines.
void CheckerOutput::usage(const std::u16string& usage) { system_.writeReport(usage); }

void CheckerOutput::version(const std::u16string& text) { system_.writeReport(text); }

void CheckerOutput::usageError(const std::u16string& usage) { system_.writeError(usage); }

// Written to the error stream even when format_ is Json; name goes in as given, not through
// visibleText.
void CheckerOutput::noCodePageNamed(const std::u16string& name) {
  system_.writeError(u"quibex-list: no code page is named " + name +
                     u"; --code-page takes a Windows code page by its number or as CP and its "
                     u"number, such as 932 or CP932\n");
}

void CheckerOutput::check(const CheckedList& checked) {
  // In JSON the whole result is one document; `return writeJson(...)` returns void and skips the
  // text path.
  if (format_ == OutputFormat::Json) return writeJson(system_, checkJson(checked));
  writeCheckReport(checked, reportLines(system_));
}

void CheckerOutput::changes(const CheckedList& before, const CheckedList& after,
                            const std::vector<ListChange>& changes) {
  if (format_ == OutputFormat::Json) return writeJson(system_, changesJson(before, after, changes));
  writeChangesReport(before, after, changes, reportLines(system_));
}

void CheckerOutput::fetchFailure(const std::u16string& url, const FetchFailureReport& failure) {
  if (format_ == OutputFormat::Json) return writeJson(system_, fetchFailureJson(url, failure));
  writeFetchFailureReport(url, failure, reportLines(system_));
}

// JSON puts the signature under "signature" in the check's own document, so one document is
// written, not two.
void CheckerOutput::fetched(const CheckedList& checked, const SignatureReport& signature) {
  if (format_ == OutputFormat::Json) {
    JsonDocument document = checkJson(checked);
    document["signature"] = signatureJson(signature);
    return writeJson(system_, document);
  }
  // One writer serves both reports, so the check's lines come first and the signature's follow
  // them.
  const LineWriter writeLine = reportLines(system_);
  writeCheckReport(checked, writeLine);
  writeSignatureReport(signature.file, signature, writeLine);
}

void CheckerOutput::edit(const std::u16string& file, const ListEdit& edit,
                         const EditedList& edited, const CheckedList& before,
                         const CheckedList& after, const std::vector<ListChange>& changes) {
  if (format_ == OutputFormat::Json) {
    return writeJson(system_, editJson(file, edit, edited, before, after, changes));
  }
  const LineWriter writeLine = reportLines(system_);
  // The first line names the file, through visibleText, with what the edit did; the changes report
  // follows it.
  writeLine(visibleText(file) + u": " + edited.done);
  writeChangesReport(before, after, changes, writeLine);
}

void CheckerOutput::editUnchanged(const std::u16string& file, const ListEdit& edit,
                                  const EditedList& edited) {
  if (format_ == OutputFormat::Json) {
    return writeJson(system_, editUnchangedJson(file, edit, edited));
  }
  // Text gives one line and no changes report, since nothing changed.
  system_.writeReport(visibleText(file) + u": " + edited.done + u"\n");
}

void CheckerOutput::editRefusal(const std::u16string& file, const ListEdit& edit,
                                const std::u16string& reason) {
  // A refusal goes to the JSON stream in JSON but to the error stream in text, with the file named
  // through visibleText.
  if (format_ == OutputFormat::Json) return writeJson(system_, editRefusalJson(file, edit, reason));
  system_.writeError(u"quibex-list: " + visibleText(file) + u" is left as it is: " + reason +
                     u"\n");
}

void CheckerOutput::listSigned(const ListSigned& signedList) {
  if (format_ == OutputFormat::Json) {
    // "key" and "expires" are the first block's, as for a file of one block; "blocks" has each.
    auto blockJson = [](const downloader::HeldSignature& block, bool kept) {
      return JsonDocument{
          {"key", block.key}, {"expires", downloader::formatDate(block.expires)}, {"kept", kept}};
    };
    JsonDocument blocks = JsonDocument::array();
    // Blocks made come first with kept false, then kept blocks with kept true, so "blocks" keeps
    // that order.
    for (const auto& block : signedList.made) blocks.push_back(blockJson(block, false));
    for (const auto& block : signedList.kept) blocks.push_back(blockJson(block, true));
    JsonDocument dropped = JsonDocument::array();
    for (const DroppedBlock& block : signedList.dropped) {
      dropped.push_back({{"key", block.block.key},
                         {"expires", downloader::formatDate(block.block.expires)},
                         {"reason", encodeUtf8(block.reason)}});
    }
    // Assumes signedList.made holds at least one block; front() on an empty vector is undefined.
    const downloader::HeldSignature& first = signedList.made.front();
    return writeJson(system_, JsonDocument{{"file", encodeUtf8(signedList.file)},
                                           {"signature", encodeUtf8(signedList.signature)},
                                           {"key", first.key},
                                           {"expires", downloader::formatDate(first.expires)},
                                           {"blocks", blocks},
                                           {"dropped", dropped}});
  }
  // Each text line starts with the signature file's visible name and a colon.
  const std::u16string signature = visibleText(signedList.signature) + u": ";
  auto blockText = [](const downloader::HeldSignature& block) {
    return u"the key " + ascii(block.key) + u", good through " +
           ascii(downloader::formatDate(block.expires)) + u" (UTC)";
  };
  // One line per block made, each repeating the list's name and its size in bytes.
  for (const downloader::HeldSignature& block : signedList.made) {
    system_.writeReport(signature + visibleText(signedList.file) + u" (" +
                        decimal(signedList.listSize) + u" bytes) signed with " + blockText(block) +
                        u"\n");
  }
  // keptFrom is made visible once and shared by the kept and the left-out lines.
  const std::u16string from = visibleText(signedList.keptFrom);
  for (const downloader::HeldSignature& block : signedList.kept) {
    system_.writeReport(signature + u"kept from " + from + u" the block by " + blockText(block) +
                        u"\n");
  }
  // The reason for leaving a block out is appended as given, not through visibleText.
  for (const DroppedBlock& block : signedList.dropped) {
    system_.writeReport(signature + u"left out from " + from + u" the block by " +
                        blockText(block.block) + u": " + block.reason + u"\n");
  }
}

void CheckerOutput::verification(const std::u16string& file, const SignatureReport& signature) {
  if (format_ == OutputFormat::Json) {
    // JSON pairs the file with the signature's own object; text hands the file to
    // writeSignatureReport.
    return writeJson(system_, JsonDocument{{"file", encodeUtf8(file)},
                                           {"signature", signatureJson(signature)}});
  }
  writeSignatureReport(file, signature, reportLines(system_));
}

void CheckerOutput::signatureRefusal(const std::u16string& file, const std::u16string& reason) {
  if (format_ == OutputFormat::Json) {
    return writeJson(system_,
                     JsonDocument{{"file", encodeUtf8(file)}, {"error", encodeUtf8(reason)}});
  }
  // Text names only the reason, while JSON also carries the file.
  system_.writeError(u"quibex-list: " + reason + u"\n");
}

}  // namespace quibex::checker
