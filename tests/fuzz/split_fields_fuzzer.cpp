// Differential fuzz target for the field splitter: SplitFields against a plain model of its
// algorithm, on arbitrary counts, array sizes, delimiters and texts.
//
// Input layout (so that seeds can be written by hand): byte 0 the count, byte 1 the array size,
// byte 2 the delimiter length, byte 3 how often the text is repeated, then the delimiter's code
// units, then the text's, one byte each (see codeUnitOf).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "text_util/split_fields.h"

namespace {

// The algorithm as it reads, with positions counted from 1, a fixed step and a fixed end. The
// widths are plain ints: the program splits texts past 32,767 code units rather than failing on
// them, so the model does too.
void modelSplitFields(int count, const std::u16string& text, const std::u16string& delimiter,
                      std::vector<std::u16string>& fields, std::int16_t& failed) {
  const int upperBound = static_cast<int>(fields.size()) - 1;
  if (count < 1 || text.empty() || delimiter.empty() || upperBound < count) {
    failed = 1;
    return;
  }
  failed = 0;
  const std::u16string working = text + delimiter;
  const int workingLength = static_cast<int>(working.size());
  const int d = static_cast<int>(delimiter.size());
  int next = 1;
  std::u16string token;
  for (int p = 1; p <= workingLength; p += d) {
    const std::u16string chunk = working.substr(static_cast<std::size_t>(p - 1),
                                                static_cast<std::size_t>(d));
    if (chunk == delimiter) {
      if (!token.empty()) {
        fields[static_cast<std::size_t>(next)] = token;
        next = next + 1;
        if (next >= count + 1) break;
        token = u"";
      }
    } else {
      token += chunk;
    }
  }
  if (next - 1 != count) failed = 1;
}

// A small alphabet, so that delimiters and texts meet often: blanks, letters, a tab, a
// quotation mark, an ideographic space, both halves of a surrogate pair, NUL, CR and LF; the
// top bytes stand for half-width forms.
char16_t codeUnitOf(unsigned char byte) {
  static const char16_t kAlphabet[16] = {u' ',  u' ',      u'a',    u'b',    u'c',  u'\t',
                                         u'"',  u'\u3000', 0xD83D,  0xDE00,  u'\0', u'\r',
                                         u'\n', u'A',      u'-',    u','};
  return byte >= 0xF0 ? static_cast<char16_t>(0xFF60 + (byte & 0x0F)) : kAlphabet[byte % 16];
}

std::int16_t countOf(unsigned char byte) {
  if (byte == 0x7F) return INT16_MAX;
  if (byte == 0x80) return INT16_MIN;
  return static_cast<std::int8_t>(byte);
}

// Half the time the array is sized around the count (one too small, just right, or larger), so
// that the scan is reached; otherwise any small size.
std::size_t arraySizeOf(unsigned char byte, std::int16_t count) {
  if ((byte & 0x80) == 0) return byte & 0x0F;
  return static_cast<std::size_t>(std::max<int>(count, 0)) + (byte & 0x03);
}

void expect(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "split_fields_fuzzer: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  const std::int16_t count = countOf(data[0]);
  const std::size_t arraySize = arraySizeOf(data[1], count);
  const std::size_t delimiterLength = std::min<std::size_t>(data[2] % 5, size - 4);
  // The last repeat factor makes the text longer than a 16-bit length can hold.
  const std::size_t repeats = data[3] == 0xFF ? 0 : 1 + data[3] % 4;

  std::u16string delimiter;
  for (std::size_t i = 4; i < 4 + delimiterLength; ++i) delimiter.push_back(codeUnitOf(data[i]));
  std::u16string piece;
  for (std::size_t i = 4 + delimiterLength; i < size; ++i) piece.push_back(codeUnitOf(data[i]));
  std::u16string text;
  if (repeats == 0) {
    while (!piece.empty() && text.size() <= 40000) text += piece;
  } else {
    for (std::size_t i = 0; i < repeats; ++i) text += piece;
  }

  // Both arrays start out alike and unlike anything the splitter stores, so that cells it must
  // leave alone are seen to be left alone; both flags start as neither 0 nor 1.
  std::vector<std::u16string> expectedFields(arraySize);
  for (std::size_t k = 0; k < arraySize; ++k) {
    expectedFields[k] = {u'\uFFFF', static_cast<char16_t>(u'0' + k % 10)};
  }
  std::vector<std::u16string> fields = expectedFields;
  std::int16_t expectedFailed = 2;
  std::int16_t failed = 2;

  modelSplitFields(count, text, delimiter, expectedFields, expectedFailed);
  quibex::SplitFields(count, text, delimiter, fields, failed);

  expect(failed == 0 || failed == 1, "the flag is neither 0 nor 1");
  expect(failed == expectedFailed, "the flag differs from the model's");
  expect(fields.size() == arraySize, "the array changed its size");
  expect(fields == expectedFields, "the fields differ from the model's");
  return 0;
}
