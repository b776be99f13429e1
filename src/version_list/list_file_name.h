// The name of the version list that the downloader writes, always used bare, relative to the
// current working directory.
#pragma once

#include <string>

namespace quibex {

inline const std::u16string kListFileName = u"kez.csv";

}  // namespace quibex
