// Fuzz target for the list reader and the check: arbitrary bytes as the list, served in pieces,
// with failures injected at open, at any read offset, at close and at delete; ReportListedVersion
// runs on the fake platform, and the outcome is held against the item model and the platform's
// log against the order the check must keep.
//
// Input layout (so that seeds can be written by hand):
//   byte 0     bits 0-2, open: 4 fails with 53, 5 with 70, 6 with 57, 7 with 75; else it opens;
//              bits 4-5, the code page: Latin1, YenForBackslash, AsciiOnly, Utf8
//   bytes 1-2  offset at which a read fails with 57, little-endian; FF FF: no read fails
//   byte 3     most bytes per read; 0: whole blocks
//   byte 4     bit 0: close fails; bit 1: delete fails; bit 7: App_ID is the model's identifier
//              number byte 5 (modulo their count); bit 6: App_Ver is then that record's version
//   byte 5     see byte 4
//   then       App_ID up to a LF, App_Ver up to a LF, and the rest is the list
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "expected_texts.h"
#include "fake_platform.h"
#include "list_model.h"
#include "text_util/ascii_text.h"
#include "version_list/report_listed_version.h"

namespace {

using quibex::FailureNumber;
using quibex::expected::kCannotReachBox;
using quibex::expected::newVersionBox;
using quibex::expected::otherFailureBox;
using quibex::expected::ShownBox;
using quibex::fake::CodePage;
using quibex::fake::decodeIn;
using quibex::fake::Event;
using quibex::fake::FakePlatform;
using quibex::fuzz::ListModel;
using quibex::fuzz::ModelList;

constexpr std::size_t kHeaderSize = 6;
const std::u16string kList = u"kez.csv";

void expect(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "list_check_fuzzer: %s\n", what);
  std::abort();
}

// The longest version the check takes, in code units; a longer one is failure 6.
constexpr std::size_t kLongestVersion = 1024;

// The version as the box shows it: each control character (C0, DEL, the line and paragraph
// separators) as U+FFFD.
std::u16string shownVersion(std::u16string version) {
  for (char16_t& unit : version) {
    if (unit < 0x20 || unit == 0x7F || unit == 0x2028 || unit == 0x2029) unit = u'\uFFFD';
  }
  return version;
}

CodePage codePageOf(std::uint8_t byte) {
  static const CodePage kCodePages[4] = {CodePage::Latin1, CodePage::YenForBackslash,
                                         CodePage::AsciiOnly, CodePage::Utf8};
  return kCodePages[byte >> 4 & 0x03];
}

std::optional<FailureNumber> openFailureOf(std::uint8_t byte) {
  switch (byte & 0x07) {
    case 4: return FailureNumber::FileNotFound;
    case 5: return FailureNumber::PermissionDenied;
    case 6: return FailureNumber::DeviceIoError;
    case 7: return FailureNumber::PathFileAccessError;
    default: return std::nullopt;
  }
}

std::string_view takeLine(std::string_view& rest) {
  const std::size_t end = rest.find('\n');
  const std::string_view line = rest.substr(0, end);
  rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
  return line;
}

// The one outcome the check must have: the box it shows, if any, and whether the list goes.
struct Outcome {
  std::optional<ShownBox> box;
  bool deleted = false;
};

// The index of the first record whose identifier reads as appId, in the code page.
std::optional<std::size_t> recordFor(const ModelList& model, CodePage codePage,
                                     const std::u16string& appId) {
  for (std::size_t i = 0; i + 1 < model.items.size(); i += 2) {
    if (decodeIn(codePage, model.items[i].bytes) == appId) return i;
  }
  return std::nullopt;
}

// Bytes that no item can hold: a comma, a quotation mark and a line end together. The reader may
// hand such bytes over to learn about the code page.
bool holdsNoItem(const std::string& bytes) {
  return bytes.find(',') != std::string::npos && bytes.find('"') != std::string::npos &&
         bytes.find('\n') != std::string::npos;
}

// The order the check must keep, stated over the platform's log: it asks for nothing but the
// list and its boxes, opens the list once, reads it only while it is open and not at its end,
// shows no box while the list is open, and deletes it only after a clean close and before any
// box.
void expectTheOrderKept(const std::vector<Event>& events) {
  bool opened = false;
  bool open = false;
  bool closed = false;
  bool closedCleanly = false;
  bool endSeen = false;
  bool boxShown = false;
  for (const Event& event : events) {
    const std::string& call = event.call;
    if (call == "open") {
      expect(event.name == kList, "opened a file other than the list");
      expect(!opened, "opened the list twice");
      opened = true;
      open = !event.raised;
    } else if (call == "read") {
      expect(open && !closed, "read the list while it was not open");
      expect(!endSeen, "read on after the end of the list");
      expect(event.asked != 0, "read into an empty buffer");
      endSeen = !event.raised && event.bytes.empty();
    } else if (call == "close") {
      expect(open, "closed the list while it was not open");
      expect(!closed, "closed the list twice");
      closed = true;
      closedCleanly = !event.raised;
    } else if (call == "release") {
      open = false;
    } else if (call == "box") {
      expect(!open, "showed a box while the list was still open");
      boxShown = true;
    } else if (call == "delete") {
      expect(event.name == kList, "deleted a file other than the list");
      expect(closedCleanly, "deleted the list without a complete read");
      expect(!open, "deleted the list while it was still open");
      expect(!boxShown, "deleted the list after a box");
    } else {
      expect(call == "decode", "asked the platform for more than the list and its boxes");
    }
  }
  expect(opened, "the list was not opened");
}

std::size_t callsOf(const std::vector<Event>& events, const std::string& call) {
  return static_cast<std::size_t>(std::count_if(
      events.begin(), events.end(), [&](const Event& event) { return event.call == call; }));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < kHeaderSize) return 0;
  std::string_view rest(reinterpret_cast<const char*>(data) + kHeaderSize, size - kHeaderSize);
  std::string appIdBytes(takeLine(rest));
  std::string appVerBytes(takeLine(rest));
  const std::string list(rest);

  FakePlatform platform;
  platform.files[kList] = list;
  platform.codePage = codePageOf(data[0]);
  const std::optional<FailureNumber> openFailure = openFailureOf(data[0]);
  if (openFailure) platform.openFailures[kList] = *openFailure;
  const std::size_t failOffset = data[1] | static_cast<std::size_t>(data[2]) << 8;
  if (failOffset != 0xFFFF) platform.readFailure = {failOffset, FailureNumber::DeviceIoError};
  platform.pieceSize = data[3];
  const bool closeFails = (data[4] & 0x01) != 0;
  if (closeFails) platform.closeFailure = FailureNumber::DeviceIoError;
  if ((data[4] & 0x02) != 0) platform.deleteFailure = FailureNumber::PermissionDenied;

  const ModelList model = ListModel(list).readAll();
  const std::size_t identifiers = (model.items.size() + 1) / 2;
  if ((data[4] & 0x80) != 0 && identifiers > 0) {
    const std::size_t record = 2 * (data[5] % identifiers);
    appIdBytes = model.items[record].bytes;
    if ((data[4] & 0x40) != 0 && record + 1 < model.items.size()) {
      appVerBytes = model.items[record + 1].bytes;
    }
  }
  const std::u16string appId = decodeIn(platform.codePage, appIdBytes);
  const std::u16string appVer = decodeIn(platform.codePage, appVerBytes);

  quibex::ReportListedVersion(platform, appId, appVer);
  const std::vector<Event>& events = platform.events;
  expectTheOrderKept(events);

  const std::optional<std::size_t> record = recordFor(model, platform.codePage, appId);
  const bool readToEnd = !record.has_value();
  const bool readFailed = std::any_of(events.begin(), events.end(), [](const Event& event) {
    return event.call == "read" && event.raised;
  });

  // Whatever the reader handed over for decoding is whole items of the list, in file order
  // (though not necessarily all of them), or bytes that cannot be an item.
  std::size_t nextItem = 0;
  for (const Event& event : events) {
    if (event.call != "decode" || holdsNoItem(event.bytes)) continue;
    while (nextItem < model.items.size() && model.items[nextItem].bytes != event.bytes) {
      ++nextItem;
    }
    expect(nextItem < model.items.size(), "handed over bytes that are not the next items");
    ++nextItem;
  }

  // A failure of a read that the check needed is never lost: reading to the end means asking
  // for every offset up to the list's size.
  if (!openFailure && readToEnd && platform.readFailure &&
      platform.readFailure->offset <= list.size()) {
    expect(readFailed, "the list was read to its end past a failing read");
  }

  const std::optional<std::u16string> listed =
      record ? std::optional(decodeIn(platform.codePage, model.items[*record + 1].bytes))
             : std::nullopt;

  Outcome expected;
  if (openFailure) {
    const int number = static_cast<int>(*openFailure);
    expected.box =
        number == 53 || number == 70 ? kCannotReachBox : otherFailureBox(quibex::decimal(number));
  } else if (readFailed) {
    expected.box = otherFailureBox(u"57");
  } else if (readToEnd && model.endedInsidePair) {
    expected.box = otherFailureBox(u"62");
  } else if (listed && listed->size() > kLongestVersion) {
    // Refused as soon as the version has been read, so the list is never closed cleanly.
    expected.box = otherFailureBox(u"6");
  } else if (closeFails) {
    expected.box = otherFailureBox(u"57");
  } else {
    expected.deleted = true;
    if (listed && !listed->empty() && *listed != appVer) {
      expected.box = newVersionBox(shownVersion(*listed));
    }
  }

  const std::vector<ShownBox>& boxes = platform.boxes;
  // A version written in quotation marks comes without them, whatever else the box holds.
  if (record && model.items[*record + 1].quoted && !boxes.empty()) {
    expect(boxes.front().text.find(u'"') == std::u16string::npos,
           "a quoted version holds a quotation mark");
  }
  expect(boxes.size() <= 1, "more than one box");
  expect(boxes.size() == (expected.box ? 1u : 0u), "a box shown or missing");
  if (expected.box) expect(boxes.front() == *expected.box, "the wrong box");
  expect(callsOf(events, "delete") == (expected.deleted ? 1u : 0u),
         expected.deleted ? "the list was not deleted after a full read"
                          : "the list was deleted on a failure path");
  return 0;
}
