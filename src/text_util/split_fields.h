// Cutting a text into a fixed number of fields at a delimiter.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quibex {

// Cuts text at delimiter into count non-empty fields and stores field k in fields[k], for k = 1
// to count; fields[0] is never written and the array's upper bound is fields.size() - 1.
// failed is set to 0 on success and 1 on failure.
//
// Fails, leaving fields untouched, when count is below 1, text or delimiter is empty, or the
// array is too small for count fields. Fails, with the fields found so far stored, when the text
// holds fewer than count fields. Runs of delimiters yield no empty fields, and what follows the
// count-th field is not looked at.
//
// The scan steps through the text in whole delimiter lengths from the first code unit, so a
// delimiter longer than one code unit is only recognised where it starts at such a step.
void SplitFields(const std::int16_t& count, const std::u16string& text,
                 const std::u16string& delimiter, std::vector<std::u16string>& fields,
                 std::int16_t& failed);

}  // namespace quibex
