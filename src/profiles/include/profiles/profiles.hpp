// Supplier price-list formats: recognised by a signature, gathered into one clean sheet.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cells/sheet.hpp"

namespace profiles {

struct pattern;  // a compiled regular expression (PCRE2, UTF + UCP)

struct profile {
    std::string name;
    const pattern* signature = nullptr;  // searched anywhere in the document text
    std::vector<std::string> headers;
    const pattern* data = nullptr;  // matched at the start of the key text
    int data_col = 0;
    const pattern* section = nullptr;  // optional
};

// The known suppliers, in detection order. Built once; adding a supplier is one more entry.
const std::vector<profile>& PROFILES();

const profile* detect(const std::string& full_text);
std::vector<cells::sheet> apply(const profile& p, const std::vector<cells::sheet>& sheets);

// The last stage of extraction: replaces the sheets with the profile's sheet on a match.
void profile_pass(const std::string& document_text, std::vector<cells::sheet>& sheets,
                  std::optional<std::string>& profile_name);

}  // namespace profiles
