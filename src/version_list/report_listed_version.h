// The check proper: look the application up in the version list and tell the user the outcome.
#pragma once

#include <string>

#include "platform/platform.h"

namespace quibex {

// Reads the list until the first record for appId, deletes the list, and shows the new-version
// box when the listed version is not empty and differs from appVer. When the list cannot be read
// it shows the cannot-reach box (53, 70) or the other-failure box, and leaves the list in place.
// Returns once the user has closed the box, if one was shown.
void ReportListedVersion(Platform& platform, const std::u16string& appId,
                         const std::u16string& appVer);

}  // namespace quibex
