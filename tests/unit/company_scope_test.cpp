// Which company a document belongs to, and whether it is the active one's:
// one rule for the store's indexes, the books, the reports and the handlers.
#include <gtest/gtest.h>

#include "store/company_scope.hpp"
#include "store/fields.hpp"

namespace cq {
namespace {

TEST(CompanyScope, DocumentsOfTheActiveCompany) {
    struct Case {
        const char* active_company_id;  // the store's setting; empty in stores written before it
        const char* profile_id;         // the working profile's id
        const char* doc_company;        // the document's company_id
        const char* active;             // active_company
        const char* company;            // company_of
        bool of_active;
    };
    const Case cases[] = {
        {"comp-a", "comp-a", "comp-a", "comp-a", "comp-a", true},
        {"comp-a", "comp-a", "comp-b", "comp-a", "comp-b", false},
        {"comp-a", "comp-a", "", "comp-a", "comp-a", true},  // written before documents named their company
        // No active company set: the working profile is the active one.
        {"", "comp-p", "comp-p", "comp-p", "comp-p", true},
        {"", "comp-p", "comp-b", "comp-p", "comp-b", false},
        {"", "comp-p", "", "comp-p", "comp-p", true},
        // The setting outranks the profile's id.
        {"comp-a", "comp-p", "comp-p", "comp-a", "comp-p", false},
    };
    for (const Case& c : cases) {
        AppData data = new_store();
        data.active_company_id = c.active_company_id;
        data.profile.id = c.profile_id;
        Document doc = record_defaults<Document>();
        doc.company_id = c.doc_company;
        const std::string label = std::string(c.active_company_id) + "|" + c.profile_id + "|" + c.doc_company;
        EXPECT_EQ(active_company(data), c.active) << label;
        EXPECT_EQ(company_of(doc, data), c.company) << label;
        EXPECT_EQ(of_active_company(doc, data), c.of_active) << label;
    }
}

}  // namespace
}  // namespace cq
