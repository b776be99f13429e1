// What the bytes tell of a list's encoding, the same whatever pieces they arrive in.
#include "list_checker/encoding_evidence.h"

#include <gtest/gtest.h>

#include <string>

namespace quibex {
namespace {

// The six answers of a finished EncodingEvidence, compared as a whole by the defaulted ==, so a
// difference in any one of them fails the case.
struct Told {
  ByteOrderMark mark;
  Utf16Order utf16;
  // In kCases these follow the order beyondAscii, wellFormedUtf8, utf8BeyondTwoBytes,
  // wellFormedCp932.
  bool beyondAscii, utf8, utf8Long, cp932;
  bool operator==(const Told&) const = default;
};

// Splits the bytes into consecutive pieces of piece bytes and hands each to take in order. The
// last piece may be shorter because substr clamps at the end: 5 bytes in pieces of 2 arrive as 2,
// 2 and 1. A piece of 0 would never advance the loop.
Told tell(const std::string& bytes, std::size_t piece) {
  EncodingEvidence evidence;
  for (std::size_t at = 0; at < bytes.size(); at += piece) {
    evidence.take(std::string_view(bytes).substr(at, piece));
  }
  // finish comes after the last take and before any query, so that a sequence still open at the
  // end can be judged, as the cut_short cases need.
  evidence.finish();
  return {evidence.byteOrderMark(),  evidence.utf16WithoutMark(),   evidence.beyondAscii(),
          evidence.wellFormedUtf8(), evidence.utf8BeyondTwoBytes(), evidence.wellFormedCp932()};
}

// name becomes the suffix of the test's name through the generator below, so each must be unique
// and made of letters, digits and underscores.
struct EvidenceCase {
  const char* name;
  std::string bytes;
  Told told;
};

// Bytes that hold NULs are built with an explicit length, because std::string's const char*
// constructor ends at the first NUL. For example, "utf16le" is 10 bytes with a NUL at every odd
// offset, while "one_nul_is_no_utf16" has one NUL in 6 bytes and gives no byte order.
const EvidenceCase kCases[] = {
    {"ascii", "a,1\r\n", {ByteOrderMark::None, Utf16Order::None, false, true, false, true}},
    {"utf8_mark_alone",
     "\xEF\xBB\xBF",
     {ByteOrderMark::Utf8, Utf16Order::None, false, true, false, true}},
    // 表 in UTF-8 is well-formed in code page 932 too, as two characters.
    {"utf8_mark_then_utf8",
     "\xEF\xBB\xBF\xE8\xA1\xA8,1",
     {ByteOrderMark::Utf8, Utf16Order::None, true, true, true, true}},
    {"utf16le_mark",
     "\xFF\xFE"
     "a\0,\0",
     {ByteOrderMark::Utf16LittleEndian, Utf16Order::None, true, false, false, false}},
    {"utf16be_mark",
     "\xFE\xFF\0a\0,",
     {ByteOrderMark::Utf16BigEndian, Utf16Order::None, true, false, false, false}},
    {"utf16le",
     std::string("a\0,\0"
                 "1\0\r\0\n\0",
                 10),
     {ByteOrderMark::None, Utf16Order::LittleEndian, false, true, false, true}},
    {"utf16be",
     std::string("\0a\0,\0"
                 "1\0\r\0\n",
                 10),
     {ByteOrderMark::None, Utf16Order::BigEndian, false, true, false, true}},
    {"one_nul_is_no_utf16",
     std::string("a\0,1\r\n", 6),
     {ByteOrderMark::None, Utf16Order::None, false, true, false, true}},
    {"cp932",
     "\x95\x5C,\xCA\xDE\r\n",
     {ByteOrderMark::None, Utf16Order::None, true, false, false, true}},
    {"cp932_cut_short", "\x95", {ByteOrderMark::None, Utf16Order::None, true, false, false, false}},
    // Two half-width katakana in code page 932.
    {"utf8_overlong",
     "\xC0\xAF",
     {ByteOrderMark::None, Utf16Order::None, true, false, false, true}},
    {"utf8_surrogate",
     "\xED\xA0\x80",
     {ByteOrderMark::None, Utf16Order::None, true, false, true, false}},
    {"utf8_two_bytes",
     "\xC3\xBD",
     {ByteOrderMark::None, Utf16Order::None, true, true, false, true}},
    {"utf8_cut_short",
     "\xE8\xA1",
     {ByteOrderMark::None, Utf16Order::None, true, false, true, true}},
};

class Evidence : public ::testing::TestWithParam<EvidenceCase> {};

TEST_P(Evidence, IsTheSameInAnyPieces) {
  // Pieces of 1, 2 and 3 cut multibyte sequences at every place; 1000 hands each case over whole.
  // With pieces of 2, the mark EF BB BF arrives as EF BB, then BF with the next byte, and must
  // still be told.
  for (const std::size_t piece : {1, 2, 3, 1000}) {
    EXPECT_EQ(tell(GetParam().bytes, piece), GetParam().told) << "pieces of " << piece;
  }
}

// Names each instance after its case, so a failure says which bytes it was.
INSTANTIATE_TEST_SUITE_P(Bytes, Evidence, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<EvidenceCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace quibex
