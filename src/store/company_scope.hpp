// Which company a document belongs to. Every document carries the company
// that issued it (`company_id`); one without (written before documents had
// it, or arriving from elsewhere) counts as the active company's.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "store/records.hpp"

namespace cq {

// The active company's identifier: active_company_id, or the working
// profile's id while none is set.
std::string_view active_company(const AppData& data);

// The document's company: its company_id, or the active company when empty.
std::string_view company_of(const Document& doc, const AppData& data);

bool of_active_company(const Document& doc, const AppData& data);

// The company record with this id: the working profile for the active
// company, the entry of `companies` for another, and the working profile
// when there is no such company.
const Profile& company_profile(const AppData& data, std::string_view company_id);

// A key for something of one company in a map shared by the companies:
// the company's id, a line feed, then `name` (a document type, a number).
std::string company_key(std::string_view company, std::string_view name);

// Gives every document without a company the active one; answers how many
// were changed.
std::size_t assign_missing_companies(AppData& data);

}  // namespace cq
