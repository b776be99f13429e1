// Made-up version lists of a chosen size, for the benchmarks.
#pragma once

#include <cstdint>
#include <string>

namespace quibex::bench {

// The identifier the benchmarks look up. Generated records never carry it, except the first
// record when it is asked for.
inline constexpr char kLookedUpIdentifier[] = "QuibexBench";

// Writes whole records with CR LF line ends to path, as many as fit in `bytes`. Most records are
// plain ("App000123,4.5.67"); one in sixteen is quoted and holds a comma and blanks, so that
// both item forms are read. When lookedUpFirst, the first record names kLookedUpIdentifier.
// Raises std::runtime_error when the file cannot be written.
void writeSampleList(const std::string& path, std::uint64_t bytes, bool lookedUpFirst);

}  // namespace quibex::bench
