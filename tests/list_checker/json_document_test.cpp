// The reports' JSON values and their text: the layout of every kind of value, the escapes, the
// replacement of bytes that are no UTF-8, the order of members, and the text held to what a
// general JSON library writes for the same values, which is what the checker printed before it
// had a writer of its own.
#include "list_checker/json_document.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>
#include <type_traits>
#include <vector>

namespace quibex {
namespace {

struct LayoutCase {
  const char* name;
  JsonDocument value;
  std::string text;
};

class JsonLayout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(JsonLayout, IsOneMemberOrElementToALine) {
  EXPECT_EQ(GetParam().value.dump(), GetParam().text);
}

JsonDocument arrayOf(std::vector<JsonDocument> elements) {
  JsonDocument array = JsonDocument::array();
  for (JsonDocument& element : elements) array.push_back(std::move(element));
  return array;
}

const LayoutCase kLayoutCases[] = {
    {"Null", nullptr, "null"},
    {"NullByDefault", JsonDocument(), "null"},
    {"True", true, "true"},
    {"False", false, "false"},
    {"Zero", 0, "0"},
    {"Negative", -51L, "-51"},
    {"LargestSize", std::numeric_limits<std::uint64_t>::max(), "18446744073709551615"},
    {"SmallestLong", std::numeric_limits<long long>::min(), "-9223372036854775808"},
    {"String", "kez.csv", "\"kez.csv\""},
    {"EmptyString", "", "\"\""},
    {"StdString", std::string("1.2"), "\"1.2\""},
    {"EmptyObject", JsonDocument(std::initializer_list<JsonDocument::Member>()), "{}"},
    {"EmptyArray", JsonDocument::array(), "[]"},
    {"Object", {{"line", 3}, {"identifier", "Viewer"}, {"version", nullptr}},
     "{\n  \"line\": 3,\n  \"identifier\": \"Viewer\",\n  \"version\": null\n}"},
    {"Array", arrayOf({1, "two", false}), "[\n  1,\n  \"two\",\n  false\n]"},
    {"Nested",
     {{"records", arrayOf({{{"line", 1}}, {{"line", 2}, {"empty", JsonDocument::array()}}})},
      {"verdict", {{"boxes", JsonDocument::array()}, {"listDeleted", true}}}},
     "{\n"
     "  \"records\": [\n"
     "    {\n"
     "      \"line\": 1\n"
     "    },\n"
     "    {\n"
     "      \"line\": 2,\n"
     "      \"empty\": []\n"
     "    }\n"
     "  ],\n"
     "  \"verdict\": {\n"
     "    \"boxes\": [],\n"
     "    \"listDeleted\": true\n"
     "  }\n"
     "}"},
    {"ArrayOfArrays", arrayOf({arrayOf({}), arrayOf({"a"})}),
     "[\n  [],\n  [\n    \"a\"\n  ]\n]"},
    {"EscapedName", {{"a\"b", 1}}, "{\n  \"a\\\"b\": 1\n}"},
};

INSTANTIATE_TEST_SUITE_P(Values, JsonLayout, ::testing::ValuesIn(kLayoutCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct StringCase {
  const char* name;
  std::string bytes;
  std::string text;  // without the quotes around it
};

class JsonString : public ::testing::TestWithParam<StringCase> {};

TEST_P(JsonString, IsEscapedAndWholeUtf8) {
  EXPECT_EQ(JsonDocument(GetParam().bytes).dump(), "\"" + GetParam().text + "\"");
}

const std::string kReplacement = "\xEF\xBF\xBD";

const StringCase kStringCases[] = {
    {"Plain", "Suite 15, Pro / 1.2", "Suite 15, Pro / 1.2"},
    {"QuoteAndBackslash", "a\"b\\c", "a\\\"b\\\\c"},
    {"ShortEscapes", "\b\f\n\r\t", "\\b\\f\\n\\r\\t"},
    {"OtherControls", std::string("\0\x01\x1B\x1F", 4), "\\u0000\\u0001\\u001b\\u001f"},
    {"DeleteIsNoControlForJson", "\x7F", "\x7F"},
    {"TwoThreeAndFourBytes", "\xC3\xA9\xE6\x96\xB0\xF0\x9F\x98\x80",
     "\xC3\xA9\xE6\x96\xB0\xF0\x9F\x98\x80"},
    {"HighestCharacter", "\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},
    {"LoneContinuation", "a\x80z", "a" + kReplacement + "z"},
    {"BytesThatBeginNothing", "\xFF\xF5\xC0\xC1",
     kReplacement + kReplacement + kReplacement + kReplacement},
    // An overlong form, a surrogate and a character past U+10FFFF are wrong at their second
    // byte, so every byte is replaced on its own.
    {"Overlong", "\xE0\x80\xAF", kReplacement + kReplacement + kReplacement},
    {"Surrogate", "\xED\xA0\x80", kReplacement + kReplacement + kReplacement},
    {"PastTheLast", "\xF4\x90\x80\x80", kReplacement + kReplacement + kReplacement + kReplacement},
    // A sequence cut short is one replacement, and the byte that cut it is read again.
    {"CutByAnAsciiByte", "\xE2\x82" "A", kReplacement + "A"},
    {"CutByALead", "\xF0\x9F\x98\xC3\xA9", kReplacement + "\xC3\xA9"},
    {"CutByTheEnd", "x\xF0\x9F\x98", "x" + kReplacement},
    // Unicode's own example of replacing the longest starts of sequences.
    {"UnicodesExample", "\x61\xF1\x80\x80\xE1\x80\xC2\x62\x80\x63\x80\xBF\x64",
     "a" + kReplacement + kReplacement + kReplacement + "b" + kReplacement + "c" + kReplacement +
         kReplacement + "d"},
};

INSTANTIATE_TEST_SUITE_P(Strings, JsonString, ::testing::ValuesIn(kStringCases),
                         [](const auto& info) { return std::string(info.param.name); });

// What would otherwise become true or false by a conversion to bool is refused when built.
static_assert(!std::is_constructible_v<JsonDocument, double>);
static_assert(!std::is_constructible_v<JsonDocument, const char16_t*>);
static_assert(!std::is_constructible_v<JsonDocument, const int*>);

TEST(JsonMembers, KeepTheirPlaceWhenSetAgainAndComeLastWhenNew) {
  JsonDocument entry = {{"outcome", "version"}, {"version", "1.0"}};
  entry["version"] = "2.0";
  entry["line"] = 4;
  EXPECT_EQ(entry.dump(),
            "{\n  \"outcome\": \"version\",\n  \"version\": \"2.0\",\n  \"line\": 4\n}");
  std::vector<std::string> names;
  for (const auto& [name, value] : entry.items()) names.push_back(name);
  EXPECT_EQ(names, (std::vector<std::string>{"outcome", "version", "line"}));
}

TEST(JsonMembers, OfNullMakeItAnObject) {
  JsonDocument document;
  document["failure"]["number"] = 53;
  EXPECT_EQ(document.dump(), "{\n  \"failure\": {\n    \"number\": 53\n  }\n}");
}

TEST(JsonMembers, AreNoneForAnythingButAnObject) {
  EXPECT_TRUE(JsonDocument(3).items().empty());
  EXPECT_TRUE(arrayOf({1, 2}).items().empty());
}

// The text that the general library writes for a string, as the checker wrote its reports with
// it: indented by two, UTF-8 as it is, and what is no UTF-8 replaced.
std::string libraryText(const std::string& bytes) {
  return nlohmann::json(bytes).dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
}

TEST(JsonText, OfEveryShortStringIsWhatTheGeneralLibraryWrote) {
  // Every string of one and two bytes, and the lead bytes of longer sequences followed by the
  // bytes at the edges of the ranges that a sequence may hold.
  std::vector<std::string> strings;
  for (int first = 0; first < 256; ++first) {
    strings.push_back(std::string(1, static_cast<char>(first)));
    for (int second = 0; second < 256; ++second) {
      strings.push_back({static_cast<char>(first), static_cast<char>(second)});
    }
  }
  const unsigned char edges[] = {0x00, 0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F,
                                 0xA0, 0xBF, 0xC0, 0xC2, 0xF4, 0xFF};
  for (int lead = 0xC0; lead < 256; ++lead) {
    for (unsigned char second : edges) {
      for (unsigned char third : edges) {
        for (unsigned char fourth : edges) {
          strings.push_back({static_cast<char>(lead), static_cast<char>(second),
                             static_cast<char>(third), static_cast<char>(fourth), 'z'});
        }
      }
    }
  }
  std::size_t differing = 0;
  for (const std::string& bytes : strings) {
    const std::string written = JsonDocument(bytes).dump();
    if (written != libraryText(bytes) && ++differing <= 5) {
      ADD_FAILURE() << "bytes " << ::testing::PrintToString(bytes) << " written as "
                    << ::testing::PrintToString(written) << ", the library wrote "
                    << ::testing::PrintToString(libraryText(bytes));
    }
  }
  EXPECT_EQ(differing, 0u);
}

TEST(JsonText, OfEveryLayoutIsWhatTheGeneralLibraryWrote) {
  for (const LayoutCase& layout : kLayoutCases) {
    const nlohmann::ordered_json parsed = nlohmann::ordered_json::parse(layout.text);
    EXPECT_EQ(layout.value.dump(), parsed.dump(2)) << layout.name;
  }
}

}  // namespace
}  // namespace quibex
