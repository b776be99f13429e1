// Fuzz target for the list reader and the check: arbitrary bytes as the list, served in pieces,
// with failures injected at open, at any read offset, at close and at delete; ReportListedVersion
// runs on the in-memory platform and the outcome is held against the item model and against the
// invariants that hold for every list.
//
// Input layout (so that seeds can be written by hand):
//   byte 0     bits 0-2, open: 4 fails with 53, 5 with 70, 6 with 57, 7 with 75; else it opens;
//              bits 4-5, the code page: Latin1, YenForBackslash, AsciiOnly (taken modulo 3)
//   bytes 1-2  offset at which a read fails with 57, little-endian; FF FF: no read fails
//   byte 3     most bytes per read; 0: whole blocks
//   byte 4     bit 0: close fails; bit 1: delete fails; bit 7: App_ID is the model's identifier
//              number byte 5 (modulo their count); bit 6: App_Ver is then that record's version
//   byte 5     see byte 4
//   then       App_ID up to a LF, App_Ver up to a LF, and the rest is the list
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "expected_texts.h"
#include "in_memory_platform.h"
#include "list_model.h"
#include "version_list/report_listed_version.h"

namespace {

using quibex::BoxStyle;
using quibex::FailureNumber;
using quibex::fuzz::CodePage;
using quibex::fuzz::InMemoryPlatform;
using quibex::fuzz::ListModel;
using quibex::fuzz::ListRecord;
using quibex::fuzz::ListScript;
using quibex::fuzz::ModelList;
using quibex::fuzz::ShownBox;

constexpr std::size_t kHeaderSize = 6;

void expect(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "list_check_fuzzer: %s\n", what);
  std::abort();
}

std::u16string decimal(int number) {
  const std::string digits = std::to_string(number);
  return std::u16string(digits.begin(), digits.end());
}

ShownBox newVersionBox(const std::u16string& listedVersion) {
  return {quibex::testing::newVersionText(listedVersion), u"information",
          BoxStyle::Information};
}

ShownBox cannotReachBox() {
  return {quibex::testing::kCannotReachText, u"information", BoxStyle::Information};
}

ShownBox otherFailureBox(int number) {
  return {quibex::testing::otherFailureText(decimal(number)), u"error", BoxStyle::Critical};
}

bool operator==(const ShownBox& a, const ShownBox& b) {
  return a.text == b.text && a.title == b.title && a.style == b.style;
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < kHeaderSize) return 0;
  std::string_view rest(reinterpret_cast<const char*>(data) + kHeaderSize, size - kHeaderSize);
  std::string appIdBytes(takeLine(rest));
  std::string appVerBytes(takeLine(rest));

  ListScript script;
  script.list = std::string(rest);
  script.openFailure = openFailureOf(data[0]);
  script.codePage = static_cast<CodePage>((data[0] >> 4 & 0x03) % 3);
  const std::size_t failOffset = data[1] | static_cast<std::size_t>(data[2]) << 8;
  if (failOffset != 0xFFFF) script.readFailsAt = failOffset;
  script.pieceSize = data[3];
  script.closeFails = (data[4] & 0x01) != 0;
  script.deleteFails = (data[4] & 0x02) != 0;

  const ModelList model = ListModel(script.list).readAll();
  const std::size_t identifiers = (model.items.size() + 1) / 2;
  if ((data[4] & 0x80) != 0 && identifiers > 0) {
    const std::size_t record = 2 * (data[5] % identifiers);
    appIdBytes = model.items[record].bytes;
    if ((data[4] & 0x40) != 0 && record + 1 < model.items.size()) {
      appVerBytes = model.items[record + 1].bytes;
    }
  }
  const std::u16string appId = decodeIn(script.codePage, appIdBytes);
  const std::u16string appVer = decodeIn(script.codePage, appVerBytes);

  InMemoryPlatform platform(script);
  quibex::ReportListedVersion(platform, appId, appVer);
  const ListRecord& seen = platform.record();

  for (const std::string& violation : seen.violations) {
    std::fprintf(stderr, "list_check_fuzzer: %s\n", violation.c_str());
  }
  expect(seen.violations.empty(), "the platform was used out of order");
  expect(seen.opened, "the list was not opened");

  const std::optional<std::size_t> record = recordFor(model, script.codePage, appId);
  const bool readToEnd = !record.has_value();

  // Whatever the reader handed over for decoding is whole items of the list, in file order
  // (though not necessarily all of them), or bytes that cannot be an item.
  std::size_t nextItem = 0;
  for (const std::string& bytes : seen.decoded) {
    if (holdsNoItem(bytes)) continue;
    while (nextItem < model.items.size() && model.items[nextItem].bytes != bytes) ++nextItem;
    expect(nextItem < model.items.size(), "handed over bytes that are not the next items");
    ++nextItem;
  }

  // A failure of a read that the check needed is never lost: reading to the end means asking
  // for every offset up to the list's size.
  if (!script.openFailure && readToEnd && script.readFailsAt <= script.list.size()) {
    expect(seen.readFailureRaised, "the list was read to its end past a failing read");
  }

  Outcome expected;
  if (script.openFailure) {
    const int number = static_cast<int>(*script.openFailure);
    expected.box = number == 53 || number == 70 ? cannotReachBox() : otherFailureBox(number);
  } else if (seen.readFailureRaised) {
    expected.box = otherFailureBox(57);
  } else if (readToEnd && model.endedInsidePair) {
    expected.box = otherFailureBox(62);
  } else if (script.closeFails) {
    expected.box = otherFailureBox(57);
  } else {
    expected.deleted = true;
    if (record) {
      const std::u16string listed = decodeIn(script.codePage, model.items[*record + 1].bytes);
      if (!listed.empty() && listed != appVer) expected.box = newVersionBox(listed);
    }
  }

  // A version written in quotation marks comes without them, whatever else the box holds.
  if (record && model.items[*record + 1].quoted && !seen.boxes.empty()) {
    expect(seen.boxes.front().text.find(u'"') == std::u16string::npos,
           "a quoted version holds a quotation mark");
  }
  expect(seen.boxes.size() <= 1, "more than one box");
  expect(seen.boxes.size() == (expected.box ? 1u : 0u), "a box shown or missing");
  if (expected.box) expect(seen.boxes.front() == *expected.box, "the wrong box");
  expect(seen.deleteCalls == (expected.deleted ? 1 : 0),
         expected.deleted ? "the list was not deleted after a full read"
                          : "the list was deleted on a failure path");
  return 0;
}
