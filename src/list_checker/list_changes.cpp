// Comparing what two lists offer, application by application.
#include "list_checker/list_changes.h"

#include <map>
#include <set>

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
      // The failure stops reading, so a missing identifier may lie past it. Users are then shown
      // the failure's box, so that number is the error code.
      offer.errorCode = checked.list.failure->number();
    }
    return offer;
  }
  const ListRecord& record = *found->second;
  offer.line = record.identifier.facts.line;
  // These cases do not overlap: a missing version gives 62, a version longer than kLongestVersion
  // gives Overflow, and an empty one gives EmptyVersion.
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
  // The line is not compared, so a record that only moves to another line counts as Unchanged.
  return a.kind == b.kind && a.version == b.version && a.errorCode == b.errorCode;
}

ChangeKind changeOf(const Offer& before, const Offer& after) {
  if (sameOffer(before, after)) return ChangeKind::Unchanged;
  switch (after.kind) {
    case Offer::Kind::Version:
      // A version following an empty version, an error box or another version counts as
      // NewVersion. Only a version following NotListed counts as NewlyListed.
      return before.kind == Offer::Kind::NotListed ? ChangeKind::NewlyListed
                                                   : ChangeKind::NewVersion;
    case Offer::Kind::EmptyVersion:
      return ChangeKind::VersionEmptied;
    case Offer::Kind::NotListed:
      return ChangeKind::NoLongerListed;
    case Offer::Kind::ErrorBox:
      return ChangeKind::ErrorBox;
  }
  // Reached only with a value outside the enumerators.
  return ChangeKind::Unchanged;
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
    // The set tells each identifier once, even when it repeats in a list or appears in both lists.
    if (!told.insert(identifier).second) return;
    const Offer was = offerOf(before, firstBefore, identifier);
    const Offer is = offerOf(after, firstAfter, identifier);
    changes.push_back({identifier, changeOf(was, is), was, is});
  };
  // The new list goes first, so identifiers keep its order, and the old-only ones follow in the
  // old list's order.
  for (const ListRecord& record : after.list.records) tell(record.identifier.text);
  for (const ListRecord& record : before.list.records) tell(record.identifier.text);
  return changes;
}

}  // namespace quibex
