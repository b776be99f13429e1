// Character set conversion with MultiByteToWideChar and WideCharToMultiByte, and the platform's
// decoding of the list in the ANSI code page.
#include "platform/win32/text_encoding.h"

#include <climits>

#include "platform/failure.h"
#include "platform/win32/win32_platform.h"
#include "platform/win32/windows_api.h"
#include "text_util/utf8.h"

namespace quibex {

namespace {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "Windows wide strings are UTF-16");

constexpr char16_t kReplacement = u'\uFFFD';
// The longest character of any code page, in bytes (UTF-8 as the ANSI code page).
constexpr int kLongestCharacter = 4;

// The system's string functions count in int; longer texts cannot be converted in one call, and a
// string of that size could not be held either.
int checkedLength(std::size_t size, const char* operation) {
  if (size > static_cast<std::size_t>(INT_MAX)) {
    throw PlatformFailure(FailureNumber::OutOfMemory, operation, 0);
  }
  return static_cast<int>(size);
}

// Converts bytes that are all valid in the code page; false when one of them is not.
bool decodeStrict(UINT codePage, std::string_view bytes, std::wstring& out) {
  const int length = checkedLength(bytes.size(), "decoding text");
  const int needed =
      MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes.data(), length, nullptr, 0);
  if (needed == 0) return false;
  out.resize(static_cast<std::size_t>(needed));
  return MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes.data(), length, out.data(),
                             needed) == needed;
}

}  // namespace

std::wstring toWide(std::u16string_view text) { return std::wstring(text.begin(), text.end()); }

std::u16string fromWide(std::wstring_view text) {
  return std::u16string(text.begin(), text.end());
}

std::string utf8FromWide(std::wstring_view text) { return encodeUtf8(fromWide(text)); }

std::wstring wideFromUtf8(std::string_view text) {
  if (text.empty()) return {};
  const int length = checkedLength(text.size(), "decoding text");
  const int needed = MultiByteToWideChar(CP_UTF8, 0, text.data(), length, nullptr, 0);
  std::wstring out(static_cast<std::size_t>(needed), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), length, out.data(), needed);
  return out;
}

// A well-formed list is converted in one call. Only when it holds a byte that is not valid in the
// code page is it taken apart: at each place the shortest run of bytes that forms a character is
// converted, and a byte that starts none becomes U+FFFD. MultiByteToWideChar without
// MB_ERR_INVALID_CHARS would instead put the code page's own default character there, which
// differs between code pages.
std::u16string decodeInCodePage(unsigned codePage, std::string_view bytes) {
  if (bytes.empty()) return {};
  std::wstring wide;
  if (decodeStrict(codePage, bytes, wide)) return fromWide(wide);

  std::u16string text;
  std::size_t position = 0;
  while (position < bytes.size()) {
    bool decoded = false;
    for (std::size_t size = 1; size <= kLongestCharacter && position + size <= bytes.size();
         ++size) {
      if (decodeStrict(codePage, bytes.substr(position, size), wide)) {
        text.append(wide.begin(), wide.end());
        position += size;
        decoded = true;
        break;
      }
    }
    if (!decoded) {
      text.push_back(kReplacement);
      ++position;
    }
  }
  return text;
}

std::u16string Win32Platform::decodeCodePage(std::string_view bytes) {
  return decodeInCodePage(CP_ACP, bytes);
}

std::string encodeInCodePage(unsigned codePage, std::u16string_view text) {
  if (text.empty()) return {};
  const std::wstring wide = toWide(text);
  const int size = WideCharToMultiByte(codePage, 0, wide.data(), static_cast<int>(wide.size()),
                                       nullptr, 0, nullptr, nullptr);
  std::string bytes(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
  if (size > 0) {
    WideCharToMultiByte(codePage, 0, wide.data(), static_cast<int>(wide.size()), bytes.data(),
                        size, nullptr, nullptr);
  }
  return bytes;
}

}  // namespace quibex
