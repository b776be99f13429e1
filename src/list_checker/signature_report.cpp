// The warnings of a list's signature.
#include "list_checker/signature_report.h"

#include "text_util/ascii_text.h"

namespace quibex {

// The warning is built from the whole days between today and the signature's last good day, set
// against warningDays.
std::optional<std::u16string> expiryWarning(const downloader::HeldSignature& held,
                                            std::chrono::sys_days today, int warningDays) {
  // Example: with warningDays 14 and a signature good through the day 10 days after today,
  // daysLeft is 10, so the warning says "10 days after today"; at 14 or more days it gives none.
  const int daysLeft = static_cast<int>((held.expires - today).count());
  if (daysLeft >= warningDays) return std::nullopt;
  // 0 means today is the last day that it holds, and 1 has its own singular text.
  const std::u16string when = daysLeft == 0   ? u"today is its last good day"
                              : daysLeft == 1 ? u"1 day after today"
                                              : decimal(daysLeft) + u" days after today";
  return u"the signature expires at the end of " + ascii(downloader::formatDate(held.expires)) +
         u" (UTC), " + when + u", within the " + decimal(warningDays) +
         u" days of --expiry-warning: sign the list again before the users' downloaders refuse "
         u"it";
}

std::optional<std::u16string> uncheckedWarning(const SignatureReport& report) {
  // A present that holds false means that the server has none, and gets no warning; an empty
  // present passes on to the last text.
  if (report.checked || report.present == false) return std::nullopt;
  const std::u16string check =
      u"a downloader built with the publisher's key checks it and refuses the list where it does "
      u"not hold: check it with --public-key PUB.pem";
  // Past the test above, present is either empty or true, so holding a value here means that a
  // file is there.
  if (report.present) return u"a signature file is there, and no key checked it; " + check;
  return u"whether a signature file is there cannot be told, and no key checked one; " + check;
}

}  // namespace quibex
