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

// The file at signatureAddress(settings.url), fetched through session as the list was, within
// what is left of its deadline and at most kSignatureMaxBytes. Passes on the fetch's
// DownloaderError as it comes, a 404 as HttpStatus; a program without a key asks for it in this
// way to tell whether a signature is there.
std::string fetchSignatureFile(HttpSession& session, const FetchSettings& settings);

// Fetches the signature as fetchSignatureFile does and checks it against the list's bytes and
// key by the system's clock and cryptography. Raises DownloaderError(Signature), its
// detail starting with what is wrong (none, changed, another key, expired, malformed), or
// DownloaderError(Deadline). Returns the signature that holds.
HeldSignature checkListSignature(HttpSession& session, const SignatureCheck& cryptography,
                        const FetchSettings& settings, const PublicKey& key,
                        std::string_view list);

}  // namespace quibex::downloader
