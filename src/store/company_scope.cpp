#include "store/company_scope.hpp"

namespace cq {

std::string_view active_company(const AppData& data) {
    return data.active_company_id.empty() ? std::string_view(data.profile.id)
                                          : std::string_view(data.active_company_id);
}

std::string_view company_of(const Document& doc, const AppData& data) {
    return doc.company_id.empty() ? active_company(data) : std::string_view(doc.company_id);
}

bool of_active_company(const Document& doc, const AppData& data) {
    return company_of(doc, data) == active_company(data);
}

const Profile& company_profile(const AppData& data, std::string_view company_id) {
    if (company_id == active_company(data)) return data.profile;
    for (const Profile& c : data.companies)
        if (c.id == company_id) return c;
    return data.profile;
}

std::size_t assign_missing_companies(AppData& data) {
    const std::string active(active_company(data));
    std::size_t changed = 0;
    for (Document& doc : data.documents) {
        if (!doc.company_id.empty()) continue;
        doc.company_id = active;
        ++changed;
    }
    return changed;
}

std::string company_key(std::string_view company, std::string_view name) {
    std::string key;
    key.reserve(company.size() + 1 + name.size());
    key += company;
    key += '\n';
    key += name;
    return key;
}

}  // namespace cq
