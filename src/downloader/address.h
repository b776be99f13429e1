// The addresses a fetch goes to: a redirect's target read against the address that named it, and
// an address as a failure line shows it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quibex::downloader {

// The target of a reference (a Location header's value) read against the absolute address base,
// as RFC 3986 section 5.2 resolves it: absolute, network-path ("//host/path"), absolute-path
// ("/path"), relative-path ("name", "../name") or query-only ("?v=2"), dot segments removed, and
// the fragment dropped, since it is never sent. None when the reference is empty or base is not
// an absolute address.
std::optional<std::string> resolveReference(std::string_view base, std::string_view reference);

// The address of the list's signature file: ".sig" appended to the list's path, its query kept
// ("https://host/kez.csv?v=1" gives "https://host/kez.csv.sig?v=1"), so that the server is asked
// for another file and not for the list with another query. The fragment is dropped, since it is
// never sent.
std::string signatureAddress(std::string_view listAddress);

// The scheme of an absolute address in lower case ("https"); empty when it has none.
std::string schemeOf(std::string_view address);

// An address for a failure line: without its query and fragment, which may carry tokens, and with
// its control characters named as the list checker shows them.
std::string shownAddress(std::string_view address);

}  // namespace quibex::downloader
