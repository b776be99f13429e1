// A list taken only when its publisher signed it: the signature fetched from beside the list and
// checked with the public keys built into the program (QUIBEX_LIST_PUBLIC_KEY).
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "downloader/fetch_settings.h"
#include "downloader/http_exchange.h"
#include "downloader/list_signature.h"
#include "downloader/signature_check.h"
#include "downloader/signature_encoding.h"

namespace quibex::downloader {

// The keys that settings trust to sign lists, any one of them enough; none when lists are taken
// without a signature. Raises DownloaderError(Internal) when one of them is no P-256 key.
std::vector<PublicKey> listPublicKeys(const FetchSettings& settings);

// Fetches the signature at signatureAddress(settings.url) through the list's session, as the
// list was fetched and within what is left of its deadline, at most kSignatureMaxBytes, and
// checks it against the list's bytes and the trusted keys by the system's clock and
// cryptography. Raises DownloaderError(Signature), its detail starting with what is wrong (none,
// changed, another key, expired, malformed), or DownloaderError(Deadline). Returns the block
// that holds.
HeldSignature checkListSignature(HttpSession& session, const SignatureCheck& cryptography,
                                 const FetchSettings& settings, std::span<const PublicKey> keys,
                                 std::string_view list);

}  // namespace quibex::downloader
