// Comparing what two lists offer, application by application.
#include "list_checker/list_changes.h"

#include <map>
#include <set>

#include "list_checker/visible_text.h"
#include "text_util/ascii_text.h"
#include "version_list/list_reader.h"

namespace quibex {

namespace {

// quibex takes the first record of an identifier; one that it reaches only past a failure is
// never found, and the failure's box is shown instead.
Offer offerOf(const CheckedList& checked, const std::map<std::u16string, const ListRecord*>& first,
              const std::u16string& identifier) {
  Offer offer;
  const auto found = first.find(identifier);
  if (found == first.end()) {
    if (checked.list.failure) {
      offer.kind = Offer::Kind::ErrorBox;
      offer.errorCode = checked.list.failure->number();
    }
    return offer;
  }
  const ListRecord& record = *found->second;
  offer.line = record.identifier.facts.line;
  if (!record.version) {
    offer.kind = Offer::Kind::ErrorBox;
    offer.errorCode = static_cast<int>(FailureNumber::InputPastEndOfFile);
  } else if (record.version->text.size() > ListReader::kLongestVersion) {
    offer.kind = Offer::Kind::ErrorBox;
    offer.errorCode = static_cast<int>(FailureNumber::Overflow);
  } else if (record.version->text.empty()) {
    offer.kind = Offer::Kind::EmptyVersion;
  } else {
    offer.kind = Offer::Kind::Version;
    offer.version = record.version->text;
  }
  return offer;
}

std::map<std::u16string, const ListRecord*> firstRecords(const CheckedList& checked) {
  std::map<std::u16string, const ListRecord*> first;
  for (const ListRecord& record : checked.list.records) {
    first.emplace(record.identifier.text, &record);
  }
  return first;
}

bool sameOffer(const Offer& a, const Offer& b) {
  return a.kind == b.kind && a.version == b.version && a.errorCode == b.errorCode;
}

ChangeKind changeOf(const Offer& before, const Offer& after) {
  if (sameOffer(before, after)) return ChangeKind::Unchanged;
  switch (after.kind) {
    case Offer::Kind::Version:
      return before.kind == Offer::Kind::NotListed ? ChangeKind::NewlyListed
                                                   : ChangeKind::NewVersion;
    case Offer::Kind::EmptyVersion:
      return ChangeKind::VersionEmptied;
    case Offer::Kind::NotListed:
      return ChangeKind::NoLongerListed;
    case Offer::Kind::ErrorBox:
      return ChangeKind::ErrorBox;
  }
  return ChangeKind::Unchanged;
}

std::u16string offerText(const Offer& offer) {
  switch (offer.kind) {
    case Offer::Kind::Version:
      return bracketed(offer.version);
    case Offer::Kind::EmptyVersion:
      return u"an empty version, no box";
    case Offer::Kind::NotListed:
      return u"not listed, no box";
    case Offer::Kind::ErrorBox:
      return u"the error box with code " + decimal(offer.errorCode);
  }
  return u"";
}

}  // namespace

const char* offerKindName(Offer::Kind kind) {
  switch (kind) {
    case Offer::Kind::Version:
      return "version";
    case Offer::Kind::EmptyVersion:
      return "empty-version";
    case Offer::Kind::NotListed:
      return "not-listed";
    case Offer::Kind::ErrorBox:
      return "error-box";
  }
  return "unknown";
}

const char* changeKindName(ChangeKind kind) {
  switch (kind) {
    case ChangeKind::NewVersion:
      return "new-version";
    case ChangeKind::NoLongerListed:
      return "no-longer-listed";
    case ChangeKind::NewlyListed:
      return "newly-listed";
    case ChangeKind::Unchanged:
      return "unchanged";
    case ChangeKind::VersionEmptied:
      return "version-emptied";
    case ChangeKind::ErrorBox:
      return "error-box";
  }
  return "unknown";
}

std::vector<ListChange> listChanges(const CheckedList& before, const CheckedList& after) {
  const auto firstBefore = firstRecords(before);
  const auto firstAfter = firstRecords(after);
  std::vector<ListChange> changes;
  std::set<std::u16string> told;
  auto tell = [&](const std::u16string& identifier) {
    if (!told.insert(identifier).second) return;
    const Offer was = offerOf(before, firstBefore, identifier);
    const Offer is = offerOf(after, firstAfter, identifier);
    changes.push_back({identifier, changeOf(was, is), was, is});
  };
  for (const ListRecord& record : after.list.records) tell(record.identifier.text);
  for (const ListRecord& record : before.list.records) tell(record.identifier.text);
  return changes;
}

std::u16string changeText(const ListChange& change) {
  const std::u16string who = bracketed(change.identifier) + u": ";
  switch (change.kind) {
    case ChangeKind::NewVersion:
      return who + u"a new version offered, from " + offerText(change.before) + u" to " +
             offerText(change.after);
    case ChangeKind::NoLongerListed:
      return who + u"no longer listed (was " + offerText(change.before) +
             u"): its users see no box";
    case ChangeKind::NewlyListed:
      return who + u"newly listed, with " + offerText(change.after);
    case ChangeKind::Unchanged:
      return who + u"unchanged, " + offerText(change.after);
    case ChangeKind::VersionEmptied:
      return who + u"the version emptied (was " + offerText(change.before) + u"): no box any more";
    case ChangeKind::ErrorBox:
      return who + u"its users see " + offerText(change.after) + u" (was " +
             offerText(change.before) + u")";
  }
  return who;
}

void writeChangesReport(const CheckedList& before, const CheckedList& after,
                        const std::vector<ListChange>& changes, const LineWriter& writeLine) {
  writeSummary(before, writeLine);
  writeSummary(after, writeLine);
  if (before.unreadable || after.unreadable) return;
  writeLine(u"once " + visibleText(after.name) + u" is published instead of " +
            visibleText(before.name) + u", the users of each application see:");
  for (const ListChange& change : changes) writeLine(changeText(change));
}

}  // namespace quibex
