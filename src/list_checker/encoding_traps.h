// A list saved in another encoding than the one quibex reads it in: told in one warning on line
// 1, with what quibex makes of it and how to save it instead.
#pragma once

#include <vector>

#include "list_checker/code_pages.h"
#include "list_checker/encoding_evidence.h"
#include "list_checker/list_records.h"
#include "list_checker/list_source.h"
#include "list_checker/list_warnings.h"

namespace quibex {

struct EncodingTraps {
  std::vector<ListWarning> warnings;
  InvalidBytesExplained explained = InvalidBytesExplained::None;
};

// The traps that the bytes show, for the list read from source in codePages.chosen as asRead.
// A guess is made only on strong evidence, so that a list saved in the code page it is read in
// never sets one off; the source is read again in the encoding the list was saved in, to show an
// identifier as it was meant.
EncodingTraps findEncodingTraps(const EncodingEvidence& evidence, const ListSource& source,
                                const CodePages& codePages, const ListRecords& asRead);

// Reads the source's bytes once, start to end, for the evidence; a failure ends what is known.
EncodingEvidence gatherEncodingEvidence(const ListSource& source);

}  // namespace quibex
