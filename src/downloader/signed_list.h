// A list taken only when its publisher signed it: the signature fetched from beside the list and
// checked with the public key built into the program (QUIBEX_LIST_PUBLIC_KEY).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "downloader/fetch_settings.h"
#include "downloader/http_exchange.h"
#include "downloader/list_signature.h"
#include "downloader/signature_check.h"
#include "downloader/signature_encoding.h"

namespace quibex::downloader {

// The key that settings want lists signed by; none when lists are taken without a signature.
// Raises DownloaderError(Internal) for a key that is no P-256 key.
std::optional<PublicKey> listPublicKey(const FetchSettings& settings);

// Fetches the signature at signatureAddress(settings.url) through the list's session, as the list was fetched and within
// what is left of its deadline, at most kSignatureMaxBytes, and checks it against the list's
// bytes and key by the system's clock and cryptography. Raises DownloaderError(Signature), its
// detail starting with what is wrong (none, changed, another key, expired, malformed), or
// DownloaderError(Deadline). Returns the signature that holds.
HeldSignature checkListSignature(HttpSession& session, const SignatureCheck& cryptography,
                        const FetchSettings& settings, const PublicKey& key,
                        std::string_view list);

}  // namespace quibex::downloader
