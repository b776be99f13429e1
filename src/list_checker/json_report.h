// The checker's report as one JSON document, for release pipelines; its schema is in the
// publishers' guide.
#pragma once

#include <string>
#include <vector>

#include "list_checker/fetched_list.h"
#include "list_checker/json_document.h"
#include "list_checker/list_changes.h"
#include "list_checker/list_check.h"
#include "list_checker/list_edit.h"
#include "list_checker/signature_report.h"

namespace quibex {

JsonDocument checkJson(const CheckedList& checked);
JsonDocument changesJson(const CheckedList& before, const CheckedList& after,
                         const std::vector<ListChange>& changes);
JsonDocument fetchFailureJson(const std::u16string& url, const FetchFailureReport& failure);

// --set and --remove: the edit, then the lists before and after it and the changes, as
// changesJson has them.
JsonDocument editJson(const std::u16string& file, const ListEdit& edit, const EditedList& edited,
                      const CheckedList& before, const CheckedList& after,
                      const std::vector<ListChange>& changes);
// An edit that changes nothing, so that nothing is written.
JsonDocument editUnchangedJson(const std::u16string& file, const ListEdit& edit,
                               const EditedList& edited);
// An edit refused, the list unchanged.
JsonDocument editRefusalJson(const std::u16string& file, const ListEdit& edit,
                             const std::u16string& reason);

// What was checked of a signature, or why it was not, and its warning.
JsonDocument signatureJson(const SignatureReport& report);

// The document as the checker prints it: UTF-8, indented, with a line end at its end.
std::string jsonText(const JsonDocument& document);

}  // namespace quibex
