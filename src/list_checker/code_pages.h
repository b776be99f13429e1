// The code pages that the checker reads lists in.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace quibex {

struct CodePage {
  std::u16string name;  // as the checker names it in its output, such as "CP932"
  // Turns bytes of the list into text, each byte that is not valid in the code page into U+FFFD.
  std::function<std::u16string(std::string_view)> decode;
  // Turns text into the code page's bytes. A character that it cannot hold comes out as another
  // one (a '?', or a look-alike that the system picks), so a caller that must know decodes the
  // bytes again and compares.
  std::function<std::string(std::u16string_view)> encode;
};

struct CodePages {
  CodePage chosen;  // the list is read in it, as quibex reads it in the ANSI code page
  // The two encodings a list is most often saved in by mistake, to read it as it was meant.
  CodePage utf8;
  CodePage cp932;
  // The checker's option that reads a list in code page 932 on this system.
  std::u16string cp932Option;
  // False when chosen is only the character set of a POSIX locale, taken because --code-page was
  // not given: no Windows reads a list in it, so a list beyond ASCII is not written in it.
  bool chosenIsWindows = true;
};

// The number of the Windows code page that --code-page's value names as 932 or CP932 (the
// letters in either case); nullopt for any other value. Whether the system knows the code page is
// the system's to say.
std::optional<unsigned> windowsCodePageNumber(std::u16string_view given);

}  // namespace quibex
