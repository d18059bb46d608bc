// A DELETE of an id that names nothing answers success and is a true no-op:
// no journal record, no store file written, no day's backup taken.
#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>

#include "api/app_state.hpp"
#include "api/make_request.hpp"
#include "api/routes.hpp"
#include "updater/update_key.hpp"
#include "unit/store_fixtures.hpp"

namespace cq::test {
namespace {

namespace fs = std::filesystem;

std::map<std::string, std::string> folder_bytes(const fs::path& folder) {
    std::map<std::string, std::string> out;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        out[entry.path().lexically_relative(folder).string()] = entry.is_regular_file() ? read_file(entry.path()) : "";
    return out;
}

TEST(DeleteNothing, AnswersSuccessAndWritesNothing) {
    TempDir tmp;
    const fs::path file = tmp.path / "data.json";
    // One record of each kind, so that each list is there and holds another id.
    Party party = record_defaults<Party>();
    party.id = "kept-1";
    party.name = "Kept";
    AppData data = new_store();
    data.customers.push_back(party);
    data.suppliers.push_back(party);
    Product product = record_defaults<Product>();
    product.id = "kept-1";
    product.name = "Kept";
    data.products.push_back(product);
    Transporter transporter = record_defaults<Transporter>();
    transporter.id = "kept-1";
    transporter.name = "Kept";
    data.transporters.push_back(transporter);
    write_file(file, to_json(data, {.indent = true}));

    // As the program runs: a journal, and the day's backup taken by the day's first save.
    JournalLoad journal;
    AppState state(file, load_store(file, {}, nullptr, nullptr, &journal));
    state.store.use_journal(journal);
    UpdaterStatus updater{release_update_key()};
    Context ctx{state, updater};
    const auto before = folder_bytes(tmp.path);

    for (const char* target : {"/api/documents/doc-404", "/api/customers/cust-404", "/api/suppliers/sup-404",
                               "/api/products/prod-404", "/api/transporters/tr-404", "/api/customers/"}) {
        SCOPED_TRACE(target);
        const Response r = dispatch(ctx, make_request("DELETE", target));
        EXPECT_EQ(r.status, 200);
        EXPECT_EQ(r.body, R"({"success":true})");
    }
    EXPECT_EQ(folder_bytes(tmp.path), before) << "no journal record, no store file, no backup";
    EXPECT_TRUE(state.store.save_status().saved);

    // A delete of something is saved (the check above could see it).
    EXPECT_EQ(dispatch(ctx, make_request("DELETE", "/api/customers/kept-1")).status, 200);
    EXPECT_NE(folder_bytes(tmp.path), before);
    EXPECT_EQ(load_store(file).customers.size(), 0u);
}

}  // namespace
}  // namespace cq::test
