// The argument part of the command line.
#include <string>

#include "platform/posix/posix_platform.h"

namespace quibex {

// The shell has already split the command line into words and dropped the blanks between
// them, so the words are joined again with single blanks; blanks the shell kept inside a
// quoted word stay where they are.
std::u16string PosixPlatform::commandLineArguments() {
  std::string joined;
  for (std::size_t i = 1; i < arguments_.size(); ++i) {
    if (i > 1) joined.push_back(' ');
    joined.append(arguments_[i]);
  }
  return encoding_.decode(joined);
}

}  // namespace quibex
