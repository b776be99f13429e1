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

// The file at signatureAddress(settings.url), fetched through session as the list was, within
// what is left of its deadline and at most kSignatureMaxBytes. Passes on the fetch's
// DownloaderError as it comes, a 404 as HttpStatus; a program without a key asks for it in this
// way to tell whether a signature is there.
std::string fetchSignatureFile(HttpSession& session, const FetchSettings& settings);

// Fetches the signature as fetchSignatureFile does and checks it against the list's bytes and
// the trusted keys by the system's clock and cryptography. Raises DownloaderError(Signature), its
// detail starting with what is wrong (none, changed, another key, expired, malformed), or
// DownloaderError(Deadline). Returns the block that holds.
HeldSignature checkListSignature(HttpSession& session, const SignatureCheck& cryptography,
                                 const FetchSettings& settings, std::span<const PublicKey> keys,
                                 std::string_view list);

}  // namespace quibex::downloader
