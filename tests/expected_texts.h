// The boxes as the user must see them, their texts written out code point by code point so that
// they do not depend on how the program's sources spell them.
#pragma once

#include <ostream>
#include <string>

#include "platform/platform.h"
#include "text_util/utf8.h"

namespace quibex::expected {

// A message box as the program showed it, or as a test expects it: the one record of a box in
// the tests, whether the fake platform recorded it, a harness read it back from what a real
// program drew or printed, or a test wrote it out.
struct ShownBox {
  std::u16string text;  // lines joined with CR LF, as the program passes them
  std::u16string title;
  BoxStyle style;

  bool operator==(const ShownBox&) const = default;
};

// How a failing test shows a box: in UTF-8, its line ends spelled out.
inline void PrintTo(const ShownBox& box, std::ostream* out) {
  std::string text;
  for (const char c : encodeUtf8(box.text)) {
    text += c == '\r' ? std::string("\\r") : c == '\n' ? std::string("\\n") : std::string(1, c);
  }
  *out << "{\"" << encodeUtf8(box.title) << "\", "
       << (box.style == BoxStyle::Critical ? "critical" : "information") << ", \"" << text
       << "\"}";
}

inline const std::u16string kUsageText = u"quibex(.exe) App_ID App_Ver";

inline const std::u16string kInvalidArgumentsText =
    u"\u5F15\u6570\u304C\u4E0D\u6B63\u3067\u3059\u3002";

inline const std::u16string kDownloadPage = u"" QUIBEX_DOWNLOAD_PAGE;

inline std::u16string newVersionText(const std::u16string& listedVersion) {
  return u"\u65B0\u3057\u3044\uFF8A\uFF9E\uFF70\uFF7C\uFF9E\uFF6E\uFF9D(" + listedVersion +
         u")\u304C\u3042\u308A\u307E\u3059\u3002\r\nDL_Site:\r\n" + kDownloadPage;
}

inline const std::u16string kCannotReachText =
    u"\uFF80\uFF9E\uFF73\uFF9D\uFF9B\uFF70\uFF84\uFF9E\uFF7B\uFF72\uFF84\u3078\u306E\uFF71\uFF78"
    u"\uFF7E\uFF7D\u304C\u3067\u304D\u307E\u305B\u3093\u3002\r\n"
    u"\uFF80\uFF9E\uFF73\uFF9D\uFF9B\uFF70\uFF84\uFF9E\u3092\u4E2D\u6B62\u3057\u307E\u3059\u3002";

// number: the failure number as the box spells it, in decimal digits.
inline std::u16string otherFailureText(const std::u16string& number) {
  return u"\uFF74\uFF97\uFF70\u304C\u767A\u751F\u3057\u307E\u3057\u305F\u3002(\uFF7A\uFF70\uFF84"
         u"\uFF9E " +
         number + u")";
}

inline const ShownBox kUsageBox{kUsageText, u"help", BoxStyle::Information};

inline const ShownBox kInvalidArgumentsBox{kInvalidArgumentsText, u"critical", BoxStyle::Critical};

inline const ShownBox kCannotReachBox{kCannotReachText, u"information", BoxStyle::Information};

inline ShownBox newVersionBox(const std::u16string& listedVersion) {
  return {newVersionText(listedVersion), u"information", BoxStyle::Information};
}

inline ShownBox otherFailureBox(const std::u16string& number) {
  return {otherFailureText(number), u"error", BoxStyle::Critical};
}

}  // namespace quibex::expected
