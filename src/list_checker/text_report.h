// The checker's report in text, for a publisher to read, line by line; json_report.h has the same
// report for programs.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "list_checker/fetched_list.h"
#include "list_checker/list_changes.h"
#include "list_checker/list_check.h"
#include "list_checker/signature_report.h"

namespace quibex {

// Takes one line of the report, without its line end.
using LineWriter = std::function<void(const std::u16string&)>;

// The list's records, its warnings and what kept it from being read, its counts, and what quibex
// would show with it when an application was given.
void writeCheckReport(const CheckedList& checked, const LineWriter& writeLine);

// Both lists in short, then, when both could be read, every change on a line of its own.
void writeChangesReport(const CheckedList& before, const CheckedList& after,
                        const std::vector<ListChange>& changes, const LineWriter& writeLine);

// Why the list at url could not be fetched, on one line.
void writeFetchFailureReport(const std::u16string& url, const FetchFailureReport& failure,
                             const LineWriter& writeLine);

// What was checked of a signature, or why it was not, on one line that starts with name; then
// its warning, when it has one.
void writeSignatureReport(const std::u16string& name, const SignatureReport& report,
                          const LineWriter& writeLine);

}  // namespace quibex
