// The reports as JSON values, one function for each kind of object in them.
#include "list_checker/json_report.h"

#include "text_util/utf8.h"

namespace quibex {

namespace {

using json = JsonDocument;

// The record's line is that of its identifier. A version that sits on a later line than its
// identifier adds versionLine, and a record with no version still gets a version member, as null,
// rather than leaving it out.
json recordJson(const ListRecord& record) {
  json entry = {{"line", record.identifier.facts.line},
                {"identifier", encodeUtf8(record.identifier.text)}};
  if (record.version) {
    entry["version"] = encodeUtf8(record.version->text);
    if (record.version->facts.line != record.identifier.facts.line) {
      entry["versionLine"] = record.version->facts.line;
    }
  } else {
    entry["version"] = nullptr;
  }
  return entry;
}

json verdictJson(const Verdict& verdict) {
  json boxes = json::array();
  for (const RecordedBox& box : verdict.boxes) {
    json lines = json::array();
    std::size_t start = 0;
    // Splits the box text at each CR LF. On the last piece find returns npos, and substr clamps
    // the count, so the rest of the text is taken. For example, "a\r\nb" gives ["a", "b"], text
    // ending in CR LF gives a last empty line, and empty text gives one empty line.
    for (;;) {
      const std::size_t end = box.text.find(u"\r\n", start);
      lines.push_back(encodeUtf8(box.text.substr(start, end - start)));
      if (end == std::u16string::npos) break;
      start = end + 2;
    }
    boxes.push_back({{"title", encodeUtf8(box.title)},
                     {"icon", box.style == BoxStyle::Critical ? "critical" : "information"},
                     {"lines", lines}});
  }
  return {{"appId", encodeUtf8(verdict.appId)},
          {"appVer", encodeUtf8(verdict.appVer)},
          {"boxes", boxes},
          {"listDeleted", verdict.deleted}};
}

json offerJson(const Offer& offer) {
  // The version member appears only with Version and the code only with ErrorBox. The line is left
  // out when it is 0, which is the case for an identifier that is not listed or is not found.
  json entry = {{"outcome", offerKindName(offer.kind)}};
  if (offer.kind == Offer::Kind::Version) entry["version"] = encodeUtf8(offer.version);
  if (offer.kind == Offer::Kind::ErrorBox) entry["code"] = offer.errorCode;
  if (offer.line != 0) entry["line"] = offer.line;
  return entry;
}

// What a failure number means for this program, as the failure table says; empty for a number
// outside the table.
std::string failureMeaningOf(int number) {
  const FailureFacts* facts = failureFacts(number);
  // failureFacts answers null for a number outside the table, and that becomes the empty string
  // here.
  return facts != nullptr ? facts->meaning : "";
}

// Shared by the three edit reports, so they all begin alike. Only a Set edit carries a version.
json editEntry(const std::u16string& file, const ListEdit& edit) {
  json entry = {{"file", encodeUtf8(file)},
                {"action", edit.kind == ListEdit::Kind::Set ? "set" : "remove"},
                {"identifier", encodeUtf8(edit.appId)}};
  if (edit.kind == ListEdit::Kind::Set) entry["version"] = encodeUtf8(edit.version);
  return entry;
}

}  // namespace

json checkJson(const CheckedList& checked) {
  json records = json::array();
  for (const ListRecord& record : checked.list.records) records.push_back(recordJson(record));
  json warnings = json::array();
  for (const ListWarning& warning : checked.warnings) {
    warnings.push_back({{"line", warning.line},
                        {"kind", warningKindName(warning.kind)},
                        {"text", encodeUtf8(warning.text)}});
  }
  json document = {{"file", encodeUtf8(checked.name)},
                   {"codePage", encodeUtf8(checked.codePage)},
                   {"records", records},
                   {"warnings", warnings}};
  // A list whose one failure is a missing last version is not unreadable. It gets no failure
  // object, and its last record shows version null instead.
  if (checked.unreadable) {
    const PlatformFailure& failure = *checked.list.failure;
    document["failure"] = {{"number", failure.number()},
                           {"name", failureName(failure.number())},
                           {"meaning", failureMeaningOf(failure.number())},
                           {"operation", failure.operation()},
                           {"systemCode", failure.systemCode()}};
  }
  // The verdict is present only when checkList was given an application and so ran the dry run.
  if (checked.verdict) document["verdict"] = verdictJson(*checked.verdict);
  return document;
}

json changesJson(const CheckedList& before, const CheckedList& after,
                 const std::vector<ListChange>& changes) {
  json entries = json::array();
  for (const ListChange& change : changes) {
    entries.push_back({{"identifier", encodeUtf8(change.identifier)},
                       {"kind", changeKindName(change.kind)},
                       {"before", offerJson(change.before)},
                       {"after", offerJson(change.after)}});
  }
  json document = {{"old", checkJson(before)}, {"new", checkJson(after)}};
  // Both lists are always reported, but changes appear only when both were read past any failure
  // that matters, because offers from an unreadable list are not compared.
  if (!before.unreadable && !after.unreadable) document["changes"] = entries;
  return document;
}

json editJson(const std::u16string& file, const ListEdit& edit, const EditedList& edited,
              const CheckedList& before, const CheckedList& after,
              const std::vector<ListChange>& changes) {
  json entry = editEntry(file, edit);
  entry["written"] = true;
  entry["lines"] = edited.lines;
  entry["text"] = encodeUtf8(edited.done);
  json document = {{"edit", entry}};
  // changesJson always answers an object, so items() yields its members: old, new and perhaps
  // changes. Each is added after edit, in that order.
  const json lists = changesJson(before, after, changes);
  for (const auto& [key, value] : lists.items()) document[key] = value;
  return document;
}

json editUnchangedJson(const std::u16string& file, const ListEdit& edit,
                       const EditedList& edited) {
  json entry = editEntry(file, edit);
  entry["written"] = false;
  entry["lines"] = edited.lines;
  entry["text"] = encodeUtf8(edited.done);
  return {{"edit", entry}};
}

json editRefusalJson(const std::u16string& file, const ListEdit& edit,
                     const std::u16string& reason) {
  json entry = editEntry(file, edit);
  entry["written"] = false;
  entry["refusal"] = encodeUtf8(reason);
  return {{"edit", entry}};
}

json fetchFailureJson(const std::u16string& url, const FetchFailureReport& failure) {
  return {{"url", encodeUtf8(url)},
          {"fetchFailure",
           {{"number", failure.number},
            {"kind", failure.kind},
            {"meaning", failure.meaning},
            {"systemCode", failure.systemCode},
            {"detail", failure.detail}}}};
}

json signatureJson(const SignatureReport& report) {
  json entry = {{"file", encodeUtf8(report.file)}, {"checked", report.checked}};
  // A checked signature tells whether it holds and why not. An unchecked one tells whether a
  // signature was present, as null when that is unknown, and why it was not checked. The warning
  // may come with either.
  if (report.checked) {
    const downloader::SignatureVerdict& verdict = report.verdict;
    json files = json::array();
    for (const std::u16string& file : report.keyFiles) files.push_back(encodeUtf8(file));
    entry["keyFiles"] = std::move(files);
    entry["holds"] = !verdict.fault;
    if (verdict.fault) entry["fault"] = downloader::signatureFaultKind(*verdict.fault);
    if (!verdict.detail.empty()) entry["detail"] = verdict.detail;
    if (verdict.held) {
      entry["key"] = verdict.held->key;
      entry["expires"] = downloader::formatDate(verdict.held->expires);
    }
  } else {
    entry["present"] = report.present ? json(*report.present) : json(nullptr);
    if (!report.absence.empty()) entry["absence"] = report.absence;
  }
  if (report.warning) entry["warning"] = encodeUtf8(*report.warning);
  return entry;
}

std::string jsonText(const JsonDocument& document) {
  // dump ends at the closing brace, so the line end is added here.
  return document.dump() + "\n";
}

}  // namespace quibex
