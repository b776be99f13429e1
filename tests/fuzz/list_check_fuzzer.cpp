// Fuzz target for the list reader and the check: arbitrary bytes as the list, served in pieces,
// with failures injected at open, at any read offset, at close and at delete; ReportListedVersion
// runs on the in-memory platform and the outcome is held against the item model and against the
// invariants that hold for every list.
//
// Input layout (so that seeds can be written by hand):
//   byte 0     open: 4 fails with 53, 5 with 70, 6 with 57, 7 with 75 (taken modulo 8); else opens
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

std::u16string units(std::string_view bytes) {
  return std::u16string(reinterpret_cast<const unsigned char*>(bytes.data()),
                        reinterpret_cast<const unsigned char*>(bytes.data()) + bytes.size());
}

std::u16string decimal(int number) {
  const std::string digits = std::to_string(number);
  return std::u16string(digits.begin(), digits.end());
}

ShownBox newVersionBox(const std::string& listedVersion) {
  return {quibex::testing::newVersionText(units(listedVersion)), u"information",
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
  switch (byte % 8) {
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

// How many of the model's items the check reads: up to and including the first record for
// appId, else all of them.
std::size_t itemsRead(const ModelList& model, const std::string& appId,
                      std::optional<std::string>& listedVersion) {
  for (std::size_t i = 0; i + 1 < model.items.size(); i += 2) {
    if (model.items[i].bytes == appId) {
      listedVersion = model.items[i + 1].bytes;
      return i + 2;
    }
  }
  return model.items.size();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < kHeaderSize) return 0;
  std::string_view rest(reinterpret_cast<const char*>(data) + kHeaderSize, size - kHeaderSize);
  std::string appId(takeLine(rest));
  std::string appVer(takeLine(rest));

  ListScript script;
  script.list = std::string(rest);
  script.openFailure = openFailureOf(data[0]);
  const std::size_t failOffset = data[1] | static_cast<std::size_t>(data[2]) << 8;
  if (failOffset != 0xFFFF) script.readFailsAt = failOffset;
  script.pieceSize = data[3];
  script.closeFails = (data[4] & 0x01) != 0;
  script.deleteFails = (data[4] & 0x02) != 0;

  const ModelList model = ListModel(script.list).readAll();
  const std::size_t identifiers = (model.items.size() + 1) / 2;
  if ((data[4] & 0x80) != 0 && identifiers > 0) {
    const std::size_t record = 2 * (data[5] % identifiers);
    appId = model.items[record].bytes;
    if ((data[4] & 0x40) != 0 && record + 1 < model.items.size()) {
      appVer = model.items[record + 1].bytes;
    }
  }

  InMemoryPlatform platform(script);
  quibex::ReportListedVersion(platform, units(appId), units(appVer));
  const ListRecord& seen = platform.record();

  for (const std::string& violation : seen.violations) {
    std::fprintf(stderr, "list_check_fuzzer: %s\n", violation.c_str());
  }
  expect(seen.violations.empty(), "the platform was used out of order");
  expect(seen.opened, "the list was not opened");

  std::optional<std::string> listedVersion;
  const std::size_t expectedItems = itemsRead(model, appId, listedVersion);
  const bool readToEnd = !listedVersion.has_value();

  // Whatever the reader handed over is the model's items, in order; a quoted item never holds
  // a quotation mark.
  expect(seen.decodedItems.size() <= expectedItems, "more items read than the list holds");
  for (std::size_t i = 0; i < seen.decodedItems.size(); ++i) {
    if (model.items[i].quoted) {
      expect(seen.decodedItems[i].find('"') == std::string::npos,
             "a quoted item holds a quotation mark");
    }
    expect(seen.decodedItems[i] == model.items[i].bytes, "an item differs from the model's");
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
    if (listedVersion && !listedVersion->empty() && *listedVersion != appVer) {
      expected.box = newVersionBox(*listedVersion);
    }
  }

  if (!script.openFailure && !seen.readFailureRaised) {
    expect(seen.decodedItems.size() == expectedItems, "the check stopped reading early");
  }
  expect(seen.boxes.size() <= 1, "more than one box");
  expect(seen.boxes.size() == (expected.box ? 1u : 0u), "a box shown or missing");
  if (expected.box) expect(seen.boxes.front() == *expected.box, "the wrong box");
  expect(seen.deleteCalls == (expected.deleted ? 1 : 0),
         expected.deleted ? "the list was not deleted after a full read"
                          : "the list was deleted on a failure path");
  return 0;
}
