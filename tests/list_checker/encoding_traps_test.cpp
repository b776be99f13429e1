// The real quibex-list on lists saved in another encoding than the one they are read in, each
// named in one warning of its own on line 1 instead of the warnings about invalid bytes; and on
// correct lists in UTF-8 and code page 932, with Japanese identifiers and versions, which must
// set off none of them.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "checker_run.h"
#include "expected_texts.h"
#include "platform/posix/text_encoding.h"

namespace quibex::checker {
namespace {

// UTF-8 text in UTF-16, either byte order.
std::string utf16(const std::string& utf8, bool littleEndian) {
  // Decodes into UTF-16 code units and splits each into a low and a high byte. 'E' (U+0045) gives
  // 45 00 little-endian and 00 45 big-endian.
  LocaleEncoding encoding("UTF-8");
  std::string bytes;
  for (const char16_t unit : encoding.decode(utf8)) {
    const char low = static_cast<char>(unit & 0xFF);
    // A char16_t shifted right by 8 leaves at most 8 bits, so the cast keeps all of them.
    const char high = static_cast<char>(unit >> 8);
    bytes += littleEndian ? std::string{low, high} : std::string{high, low};
  }
  return bytes;
}

// The same text in code page 932.
std::string cp932(const std::string& utf8) {
  // Converts by way of UTF-16: UTF-8 is decoded, then encoded in CP932.
  LocaleEncoding from("UTF-8");
  LocaleEncoding to("CP932");
  return to.encode(from.decode(utf8));
}

// Mixes full-width and half-width katakana, a version with a full-width digit, an identifier
// quoted because it holds a comma, and a final ASCII record.
const std::string kJapanese =
    "表示,第２版\r\n"
    "ソフト,1.0\r\n"
    "ｿﾌﾄ,ﾊﾞｰｼﾞｮﾝ2\r\n"
    "ﾃｽ,ﾃｽﾄ版\r\n"
    "\"エディタ, プロ\",3.2.1\r\n"
    "Editor,3.2.1\r\n";
const std::string kAscii = "Editor,3.2.1\r\nViewer,1.0\r\n";
// The UTF-8 byte-order mark, EF BB BF, as the expected warning texts spell it out.
const std::string kUtf8Mark = "\xEF\xBB\xBF";

// One list, the options it is read with, and the trap warnings it must give.
struct TrapCase {
  const char* name;
  std::string list;
  std::vector<std::string> options;
  std::vector<std::string> traps;  // the kinds of the warnings about the encoding, in order
};

// gtest prints a failing parameter with this, by name rather than as raw bytes.
void PrintTo(const TrapCase& testCase, std::ostream* out) { *out << testCase.name; }

const std::vector<std::string> kCp932 = {"--code-page", "CP932"};

// Most traps appear both read as UTF-8 (no options) and read in CP932. A marked Japanese list read
// in CP932 gives two traps, with the mark first.
const TrapCase kTrapCases[] = {
    {"utf8_mark_read_as_utf8", kUtf8Mark + kAscii, {}, {"utf8-byte-order-mark"}},
    {"utf8_mark_read_in_cp932", kUtf8Mark + kAscii, kCp932, {"utf8-byte-order-mark"}},
    {"utf8_mark_on_japanese_read_in_cp932", kUtf8Mark + kJapanese, kCp932,
     {"utf8-byte-order-mark", "utf8-in-another-code-page"}},
    {"utf16le_mark", "\xFF\xFE" + utf16(kAscii, true), kCp932, {"utf16-byte-order-mark"}},
    {"utf16be_mark", "\xFE\xFF" + utf16(kJapanese, false), {}, {"utf16-byte-order-mark"}},
    {"utf16le_without_mark", utf16(kJapanese, true), {}, {"utf16-without-mark"}},
    {"utf16be_without_mark", utf16(kAscii, false), kCp932, {"utf16-without-mark"}},
    {"utf8_read_in_cp932", kJapanese, kCp932, {"utf8-in-another-code-page"}},
    {"utf8_only_in_a_version_read_in_cp932", "Editor,第２版\r\n", kCp932,
     {"utf8-in-another-code-page"}},
    {"cp932_read_as_utf8", cp932(kJapanese), {}, {"cp932-read-as-utf8"}},
    {"cp932_half_width_version_read_as_utf8", cp932("APP,ﾊﾞｰｼﾞｮﾝ\r\n"), {},
     {"cp932-read-as-utf8"}},
    // Bytes that are valid in neither are only invalid.
    {"invalid_in_both", "a\xFF,1\r\n\x95\x5C,2\r\n", {}, {}},
};

// The trap kinds; the test skips warnings of any other kind, counting only invalid-bytes.
const std::set<std::string> kTrapKinds = {"utf8-byte-order-mark", "utf16-byte-order-mark",
                                          "utf16-without-mark", "utf8-in-another-code-page",
                                          "cp932-read-as-utf8"};

class Traps : public ::testing::TestWithParam<TrapCase> {};

// Each trap is named once, on line 1, ahead of the warnings of the item rules (such as UTF-16's
// lone line ends), and no item is warned about for invalid bytes besides.
TEST_P(Traps, AreNamedOnLineOne) {
  const Folder folder;
  folder.write("kez.csv", GetParam().list);
  // JSON output, so that the warnings can be read by kind and line.
  std::vector<std::string> arguments = {"--format", "json"};
  arguments.insert(arguments.end(), GetParam().options.begin(), GetParam().options.end());
  arguments.push_back("kez.csv");
  const CheckerRun run = runChecker(folder.path(), arguments);
  const nlohmann::json warnings = nlohmann::json::parse(run.output).at("warnings");
  std::vector<std::string> traps;
  std::size_t invalidBytes = 0;
  // Walks the warnings in the order they were reported.
  for (std::size_t i = 0; i < warnings.size(); ++i) {
    const std::string kind = warnings[i].at("kind");
    if (kind == "invalid-bytes") ++invalidBytes;
    if (!kTrapKinds.contains(kind)) continue;
    // i equals the number of traps seen so far only if every warning before it was a trap. With
    // two traps they must therefore sit at indices 0 and 1.
    EXPECT_EQ(i, traps.size()) << kind << " is not first";
    EXPECT_EQ(warnings[i].at("line"), 1);
    traps.push_back(kind);
  }
  EXPECT_EQ(traps, GetParam().traps) << run.output;
  // A named trap stands in for the invalid-bytes warnings, so there must be none of them. The one
  // case without traps, invalid_in_both, has bad bytes on both of its lines and must give two.
  EXPECT_EQ(invalidBytes, GetParam().traps.empty() ? 2u : 0u) << run.output;
  // Every trap case ends with warnings, so the exit status is 1.
  EXPECT_EQ(run.exitStatus, 1);
}

INSTANTIATE_TEST_SUITE_P(Lists, Traps, ::testing::ValuesIn(kTrapCases),
                         [](const ::testing::TestParamInfo<TrapCase>& info) {
                           return std::string(info.param.name);
                         });

struct CorrectCase {
  const char* name;
  std::string list;
  std::vector<std::string> options;
};

void PrintTo(const CorrectCase& testCase, std::ostream* out) { *out << testCase.name; }

// Lists read in the encoding they are saved in. They include a CP932 list whose second bytes are
// 0x5C, the value of an ASCII backslash, and an empty file of zero bytes.
const CorrectCase kCorrectCases[] = {
    {"utf8_read_as_utf8", kJapanese, {}},
    {"utf8_read_in_utf8_by_name", kJapanese, {"--code-page", "UTF-8"}},
    {"cp932_read_in_cp932", cp932(kJapanese), kCp932},
    // ﾃｽ is C3 BD in code page 932, which is also well-formed UTF-8, ý.
    {"cp932_that_is_also_utf8", cp932("ﾃｽ,1.0\r\n"), kCp932},
    {"cp932_with_0x5c_second_bytes", "\x95\x5C,1.0\r\n\x83\x5C\x83\x74\x83\x67,2\r\n", kCp932},
    {"ascii_read_in_cp932", kAscii, kCp932},
    {"ascii_read_as_utf8", kAscii, {}},
    {"empty_list", "", {}},
};

class CorrectLists : public ::testing::TestWithParam<CorrectCase> {};

TEST_P(CorrectLists, SetOffNoTrap) {
  const Folder folder;
  folder.write("kez.csv", GetParam().list);
  std::vector<std::string> arguments = {"--format", "json"};
  arguments.insert(arguments.end(), GetParam().options.begin(), GetParam().options.end());
  arguments.push_back("kez.csv");
  const CheckerRun run = runChecker(folder.path(), arguments);
  const nlohmann::json report = nlohmann::json::parse(run.output);
  // Compared with an empty array, so any warning at all fails the case, trap or not, and the exit
  // status must be 0.
  EXPECT_EQ(report.at("warnings"), nlohmann::json::array()) << run.output;
  EXPECT_EQ(run.exitStatus, 0);
}

INSTANTIATE_TEST_SUITE_P(Lists, CorrectLists, ::testing::ValuesIn(kCorrectCases),
                         [](const ::testing::TestParamInfo<CorrectCase>& info) {
                           return std::string(info.param.name);
                         });

// The whole warning, as a publisher reads it: what happened, what quibex does, how to mend it.
struct TextCase {
  const char* name;
  std::string list;
  std::vector<std::string> options;
  // The text after "kez.csv:1: warning: ", up to its line end.
  std::string warning;
};

void PrintTo(const TextCase& testCase, std::ostream* out) { *out << testCase.name; }

const TextCase kTextCases[] = {
    {"utf8_mark_and_the_record_that_wins", kUtf8Mark + "Editor,3.2.1\r\nViewer,1.0\r\nEditor,3.0\r\n",
     kCp932,
     "the list starts with a UTF-8 byte-order mark (EF BB BF), which quibex reads as part of the"
     " first identifier: [\uFFFDｻｿEditor] on line 1 matches no App_ID, so for [Editor] quibex"
     " takes the record on line 3 instead, with [3.0]; save the list in CP932 (from a"
     " spreadsheet: \"CSV (comma delimited)\", not \"CSV UTF-8\")"},
    {"utf8_mark_and_no_other_record", kUtf8Mark + kAscii, {},
     "the list starts with a UTF-8 byte-order mark (EF BB BF), which quibex reads as part of the"
     " first identifier: [\uFEFFEditor] on line 1 matches no App_ID, so the users of [Editor] see"
     " no box; save the list as UTF-8 without a mark"},
    {"utf16le_mark", "\xFF\xFE" + utf16("Ed,1\r\n", true), kCp932,
     "the list is saved in UTF-16 LE (it starts with the byte-order mark FF FE): quibex reads it"
     " byte by byte in CP932, so each identifier comes out with NULs or other characters between"
     " its letters, such as [\uFFFD\uFFFDE<NUL>d<NUL>] on line 1, and none matches an App_ID: no"
     " user is told of a new version; save the list in CP932 (from a spreadsheet: \"CSV (comma"
     " delimited)\", not \"Unicode Text\")"},
    {"utf16be_without_mark", utf16("Ed,1\r\n", false), {},
     "the list is saved in UTF-16 BE without a byte-order mark (every other byte is a NUL):"
     " quibex reads it byte by byte in UTF-8, so each identifier comes out with NULs or other"
     " characters between its letters, such as [<NUL>E<NUL>d<NUL>] on line 1, and none matches"
     " an App_ID: no user is told of a new version; save the list in UTF-8"},
    {"utf8_in_cp932", "Editor,1.0\r\n表示,2.0\r\nソフト,3.0\r\n", kCp932,
     "the list is saved in UTF-8, but quibex reads it in CP932: [表示] on line 2 reads as"
     " [陦ｨ遉ｺ] and matches no App_ID, nor does 1 more identifier: their users see no box; save"
     " the list in CP932 (from a spreadsheet: \"CSV (comma delimited)\", not \"CSV UTF-8\")"},
    {"utf8_version_in_cp932", "Editor,第２版\r\n", kCp932,
     "the list is saved in UTF-8, but quibex reads it in CP932: the version [第２版] of [Editor]"
     " on line 1 reads as [隨ｬ\uFFFDｼ堤沿], and the new-version box shows it so; save the list"
     " in CP932 (from a spreadsheet: \"CSV (comma delimited)\", not \"CSV UTF-8\")"},
};

class TrapTexts : public ::testing::TestWithParam<TextCase> {};

TEST_P(TrapTexts, SayWhatHappensAndHowToMendIt) {
  const Folder folder;
  folder.write("kez.csv", GetParam().list);
  // No --format, so the run gives the text report that these warnings appear in.
  std::vector<std::string> arguments = GetParam().options;
  arguments.push_back("kez.csv");
  const CheckerRun run = runChecker(folder.path(), arguments);
  // The whole line must be there, from the file and line prefix to the newline, so any word added
  // or missing fails.
  EXPECT_NE(run.output.find("kez.csv:1: warning: " + GetParam().warning + "\n"),
            std::string::npos)
      << run.output;
}

INSTANTIATE_TEST_SUITE_P(Lists, TrapTexts, ::testing::ValuesIn(kTextCases),
                         [](const ::testing::TestParamInfo<TextCase>& info) {
                           return std::string(info.param.name);
                         });

// The verdict bears the warning out: with the mark, the application's later record is the one
// its users are told about.
TEST(TrapVerdicts, TheRecordAfterTheMarkedOneWins) {
  const Folder folder;
  folder.write("kez.csv", kUtf8Mark + "Editor,3.2.1\r\nViewer,1.0\r\nEditor,3.0\r\n");
  // Asks what users of Editor at version 1.0 are told.
  const CheckerRun run = runChecker(folder.path(), {"--format", "json", "kez.csv", "Editor", "1.0"});
  const nlohmann::json boxes = nlohmann::json::parse(run.output).at("verdict").at("boxes");
  ASSERT_EQ(boxes.size(), 1u);
  // The new-version text for 3.0, in UTF-8 as the JSON holds it, cut before its first CRLF; with
  // no CRLF, npos keeps the whole text.
  const std::string shown = encodeUtf8(expected::newVersionText(u"3.0"));
  EXPECT_EQ(boxes[0].at("lines")[0], shown.substr(0, shown.find("\r\n")));
}

}  // namespace
}  // namespace quibex::checker
