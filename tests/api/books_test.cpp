// The books through the handlers: stock moves by what each document recorded,
// only through the ledger, per company; issued tax documents are cancelled,
// never erased; input a return cannot use is refused; a restore can be undone.
#include <filesystem>
#include <fstream>
#include <functional>

#include "api/backup_handlers.hpp"
#include "api/company_handlers.hpp"
#include "api/document_fixtures.hpp"
#include "api/document_handlers.hpp"
#include "api/inventory_handlers.hpp"
#include "api/master_handlers.hpp"
#include "handler_fixture.hpp"
#include "store/backups.hpp"

namespace cq::test {
namespace {

class Books : public HandlerTest {
protected:
    Books() {
        state.store.write([](AppData& d) { d.profile.state_code = "27"; });
    }

    // Adds a product through the API (its stock is its opening stock).
    std::string add_product(const std::string& name, double stock, const std::string& type = "goods") {
        Product p = product("", name, stock, type);
        p.tax_rate = 18;
        return ok(handle_save_product, "POST", "/api/products", to_json(p))["id"];
    }
    Document save(const Document& d) {
        Response r = call(handle_save_document, "POST", "/api/documents", to_json(d));
        EXPECT_EQ(r.status, 200) << r.body;
        return r.status == 200 ? read_json<Document>(r.body) : d;
    }
    Document with_status(Document d, const std::string& status) {
        d.status = status;
        return save(d);
    }
    double stock(const std::string& name) {
        for (const Json& p : ok(handle_list_products, "GET", "/api/products"))
            if (p["name"] == name) return p["current_stock"];
        ADD_FAILURE() << "no product " << name;
        return 0;
    }
    Json ledger() { return ok(handle_list_adjustments, "GET", "/api/inventory/adjustments"); }
    void rename(const std::string& id, const std::string& name, const std::string& type = "goods") {
        Json p;
        for (const Json& each : ok(handle_list_products, "GET", "/api/products"))
            if (each["id"] == id) p = each;
        p["name"] = name;
        p["item_type"] = type;
        ok(handle_save_product, "POST", "/api/products", p.dump());
    }
};

TEST_F(Books, CancelReversesWhatWasMovedWhateverTheProductsBecame) {
    // A sale made before its product existed moved nothing, so cancelling it moves nothing.
    const Document early = save(document("sale_invoice", {item("Gizmo", 5)}));
    add_product("Gizmo", 10);
    with_status(early, "Cancelled");
    EXPECT_EQ(stock("Gizmo"), 10);

    // After a rename, and after goods became a service and back, the sale is
    // reversed on the product it moved.
    const std::string widget = add_product("Widget", 10);
    const Document sold = save(document("sale_invoice", {item("Widget", 3)}));
    EXPECT_EQ(stock("Widget"), 7);
    rename(widget, "Widget XL");
    const Document edited = save([&] {
        Document d = sold;
        d.notes = "delivered";
        return d;
    }());
    EXPECT_EQ(stock("Widget XL"), 7) << "an edit that leaves lines and status moves nothing";
    with_status(edited, "Cancelled");
    EXPECT_EQ(stock("Widget XL"), 10);
    EXPECT_EQ(ledger()[0]["reason"], "Sale Invoice " + sold.invoice_number + " cancelled");
    EXPECT_EQ(ledger()[0]["qty_change"], 3);

    const std::string bolt = add_product("Bolt", 10);
    const Document bolts = save(document("sale_invoice", {item("Bolt", 4)}));
    rename(bolt, "Bolt", "service");
    rename(bolt, "Bolt", "goods");
    EXPECT_EQ(stock("Bolt"), 6);
    with_status(bolts, "Cancelled");
    EXPECT_EQ(stock("Bolt"), 10);

    // Deleting a draft that was once issued reverses the same way.
    const std::string nut = add_product("Nut", 10);
    const Document order = save(document("purchase_invoice", {item("Nut", 2)}));
    EXPECT_EQ(stock("Nut"), 12);
    rename(nut, "Hex Nut");
    EXPECT_EQ(call(handle_delete_document, "DELETE", "/api/documents/" + order.id).status, 200);
    EXPECT_EQ(stock("Hex Nut"), 10);
}

TEST_F(Books, StockChangesOnlyThroughTheLedger) {
    const std::string bolt = add_product("Bolt", 10);
    const Json form = ok(handle_list_products, "GET", "/api/products")[0];  // loaded before the sale
    save(document("sale_invoice", {item("Bolt", 3)}));
    Json stale = form;
    stale["price"] = 12.5;
    const Json saved = ok(handle_save_product, "POST", "/api/products", stale.dump());
    EXPECT_EQ(saved["current_stock"], 7);
    EXPECT_EQ(saved["price"], 12.5);
    EXPECT_EQ(stock("Bolt"), 7);
    stale["current_stock"] = 1000;
    stale["company_stock"] = Json::array({{{"company_id", "comp-1"}, {"current_stock", 1000}}});
    stale["revision"] = saved["revision"];  // the form as the save left it
    ok(handle_save_product, "POST", "/api/products", stale.dump());
    EXPECT_EQ(stock("Bolt"), 7);
    // Every stock the ledger shows adds up to what the product holds.
    double total = 0;
    for (const Json& e : ledger()) total += e["qty_change"].get<double>();
    EXPECT_EQ(total, 7);
    EXPECT_EQ(ledger().back()["reason"], "Opening stock");
    EXPECT_EQ(bolt, saved["id"]);
}

TEST_F(Books, IssuedTaxDocumentsAreCancelledNeverErased) {
    const std::string advice = "An issued document cannot become a draft: cancel it instead";
    struct Case {
        const char* type;
        const char* status;
        bool kept;
    };
    const Case cases[] = {
        {"sale_invoice", "Issued", true},      {"sale_invoice", "Cancelled", true}, {"credit_note", "Issued", true},
        {"debit_note", "Issued", true},        {"sale_invoice", "Draft", false},    {"quotation", "Issued", false},
        {"purchase_invoice", "Issued", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.status);
        const std::string status = c.status;
        Document stored = save(document(c.type, {item("Thing", 1)}, status == "Cancelled" ? "Issued" : status));
        if (status == "Cancelled") stored = with_status(stored, status);
        Document draft = stored;
        draft.status = "Draft";
        if (c.kept) {
            EXPECT_EQ(refused(409, handle_save_document, "POST", "/api/documents", to_json(draft)), advice);
            EXPECT_EQ(refused(409, handle_delete_document, "DELETE", "/api/documents/" + stored.id), advice);
            EXPECT_EQ(snapshot().documents.back(), stored) << "nothing changed";
        } else {
            save(draft);
            EXPECT_EQ(call(handle_delete_document, "DELETE", "/api/documents/" + stored.id).status, 200);
        }
    }
}

TEST_F(Books, InputAReturnCannotUseIsRefusedAndNothingChanges) {
    add_product("Widget", 10);
    const Document ok_sale = save(document("sale_invoice", {item("Widget", 1)}));
    Document numbered = document("sale_invoice", {item("Widget", 1)});
    numbered.invoice_number = "SHOP-7";
    save(numbered);
    const AppData before = snapshot();

    struct Case {
        const char* name;
        std::function<void(Document&)> change;
        int status;
    };
    const Case cases[] = {
        {"no such day", [](Document& d) { d.date = "2026-02-30"; }, 400},
        {"day first", [](Document& d) { d.date = "31/05/2026"; }, 400},
        {"empty date", [](Document& d) { d.date = ""; }, 400},
        {"one-digit day", [](Document& d) { d.date = "2026-11-5"; }, 400},
        {"date and time", [](Document& d) { d.date = "2026-11-05T10:00"; }, 400},
        {"due date", [](Document& d) { d.due_date = "2026-04-31"; }, 400},
        {"reference date", [](Document& d) { d.ref_doc_date = "05-04-2026"; }, 400},
        {"transport date", [](Document& d) { d.trans_doc_date = "2026-4-5"; }, 400},
        {"status in lower case", [](Document& d) { d.status = "issued"; }, 400},
        {"no lines", [](Document& d) { d.items.clear(); }, 400},
        {"negative payment",
         [](Document& d) {
             d.doc_type = "inward_payment";
             d.items.clear();
             d.payment_received = -5;
         },
         400},
        {"number differing in case", [](Document& d) { d.invoice_number = "shop-7"; }, 409},
    };
    for (const Case& c : cases) {
        Document d = document("sale_invoice", {item("Widget", 2)});
        c.change(d);
        const Response r = call(handle_save_document, "POST", "/api/documents", to_json(d));
        EXPECT_EQ(r.status, c.status) << c.name << ": " << r.body;
        // The same change to a stored document is refused too.
        Document edit = ok_sale;
        c.change(edit);
        EXPECT_EQ(call(handle_save_document, "POST", "/api/documents", to_json(edit)).status, c.status) << c.name;
    }
    EXPECT_EQ(snapshot().documents, before.documents);
    EXPECT_EQ(snapshot().products, before.products);
    EXPECT_EQ(snapshot().stock_adjustments, before.stock_adjustments);
}

TEST_F(Books, OlderDocumentsSentBackUnchangedStayEditable) {
    Document old = document("sale_invoice", {}, "issued");
    old.id = "doc-old";
    old.invoice_number = "INV-0001";
    old.date = "30-02-2026";
    state.store.write([&](AppData& d) { d.documents.push_back(old); });
    Document edit = snapshot().documents.back();
    edit.notes = "looked at again";
    const Document saved = save(edit);
    EXPECT_EQ(saved.notes, "looked at again");
    EXPECT_EQ(saved.date, "30-02-2026");
}

TEST_F(Books, EachCompanyKeepsItsOwnStock) {
    add_product("LED Bulb", 18);
    Profile second = record_defaults<Profile>();
    second.id = "comp-2";
    second.company_name = "Second Shop";
    second.state_code = "27";
    second.invoice_prefix = "SS-";
    ok(handle_save_company, "POST", "/api/companies", to_json(second));
    ok(handle_switch_company, "POST", "/api/companies/switch", R"({"company_id":"comp-2"})");
    EXPECT_EQ(stock("LED Bulb"), 0) << "the second company holds none of the first one's stock";
    ok(handle_adjust_stock, "POST", "/api/inventory/adjust",
       R"({"product_id":")" + snapshot().products[0].id + R"(","qty_change":5,"reason":"Received"})");
    const Document sale = save(document("sale_invoice", {item("LED Bulb", 3)}));
    EXPECT_EQ(stock("LED Bulb"), 2);
    const Json second_ledger = ledger();
    ASSERT_EQ(second_ledger.size(), 2u);
    EXPECT_EQ(second_ledger[0]["remaining_stock"], 2);

    ok(handle_switch_company, "POST", "/api/companies/switch", R"({"company_id":"comp-1"})");
    EXPECT_EQ(stock("LED Bulb"), 18);
    ASSERT_EQ(ledger().size(), 1u);
    EXPECT_EQ(ledger()[0]["reason"], "Opening stock");

    // Cancelling the second company's sale from the first company gives the
    // stock back to the second company.
    with_status(sale, "Cancelled");
    EXPECT_EQ(stock("LED Bulb"), 18);
    ok(handle_switch_company, "POST", "/api/companies/switch", R"({"company_id":"comp-2"})");
    EXPECT_EQ(stock("LED Bulb"), 5);
}

TEST_F(Books, AProfileWithoutIdIsTheActiveCompany) {
    Profile p = snapshot().profile;
    p.id = "";
    p.company_name = "Renamed Shop";
    ok(handle_save_profile, "POST", "/api/profile", to_json(p));
    const AppData d = snapshot();
    ASSERT_EQ(d.companies.size(), 1u);
    EXPECT_EQ(d.companies[0].id, "comp-1");
    EXPECT_EQ(d.companies[0].company_name, "Renamed Shop");
    EXPECT_EQ(d.profile.id, "comp-1");
}

TEST_F(Books, ARestoreCanBeUndone) {
    add_product("Widget", 10);
    save(document("sale_invoice", {item("Widget", 2)}));
    const AppData today = snapshot();

    // The daily backup of this morning holds none of today's work.
    const std::filesystem::path folder = backup_folder(state.store.file());
    std::filesystem::create_directories(folder);
    {
        std::ofstream out(folder / "data-2026-01-07.json", std::ios::binary);
        out << to_json(new_store());
    }
    const Json restored =
        ok(handle_restore_backup, "POST", "/api/backups/restore", R"({"name":"data-2026-01-07.json"})");
    EXPECT_TRUE(snapshot().documents.empty());
    const std::string undo = restored["undo_backup"];
    EXPECT_TRUE(undo.starts_with("before-restore-")) << undo;

    const Json listed = ok(handle_list_backups, "GET", "/api/backups")["backups"];
    ASSERT_GE(listed.size(), 2u);
    EXPECT_EQ(listed[0]["name"], undo) << "the data replaced is listed first";
    EXPECT_EQ(listed[0]["kind"], "before_restore");
    EXPECT_EQ(listed[0]["time"].get<std::string>().size(), 5u);
    EXPECT_EQ(listed.back()["name"], "data-2026-01-07.json");
    EXPECT_EQ(listed.back()["kind"], "daily");
    EXPECT_EQ(listed.back()["saved_at"].get<std::string>().size(), 16u);  // "YYYY-MM-DD HH:MM"

    ok(handle_restore_backup, "POST", "/api/backups/restore", Json{{"name", undo}}.dump());
    const AppData back = snapshot();
    EXPECT_EQ(back.documents, today.documents);
    EXPECT_EQ(back.products, today.products);
    EXPECT_EQ(back.stock_adjustments, today.stock_adjustments);
    // Undoing is a restore too: what it replaced is kept in turn.
    const Json after_undo = ok(handle_list_backups, "GET", "/api/backups")["backups"];
    ASSERT_GE(after_undo.size(), 3u);
    EXPECT_EQ(after_undo[1]["name"], undo);
    EXPECT_EQ(after_undo[0]["kind"], "before_restore");

    // A file restore keeps the replaced data the same way.
    const Json from_file = ok(handle_restore, "POST", "/api/restore", to_json(new_store()));
    EXPECT_TRUE(std::string(from_file["undo_backup"]).starts_with("before-restore-"));
    EXPECT_EQ(refused(400, handle_restore_backup, "POST", "/api/backups/restore", R"({"name":"../data.json"})"),
              "Not a backup name: ../data.json");
}

TEST_F(Books, ARestoreWhoseDataCannotBeKeptRestoresNothing) {
    add_product("Widget", 10);
    const AppData before = snapshot();
    // A file where the backups folder should be.
    std::filesystem::remove_all(backup_folder(state.store.file()));
    std::ofstream(backup_folder(state.store.file())) << "in the way";
    Response r = call(handle_restore, "POST", "/api/restore", to_json(new_store()));
    EXPECT_EQ(r.status, 500) << r.body;
    EXPECT_EQ(snapshot(), before);
}

}  // namespace
}  // namespace cq::test
