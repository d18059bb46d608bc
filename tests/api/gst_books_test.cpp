// Notes from suppliers, blocked credit, reverse charge from the unregistered
// and filed months, through the one save operation and the returns. The
// company is in Maharashtra (27); dates are in the financial year 2026-27.
#include <algorithm>

#include "api/document_fixtures.hpp"
#include "api/filed_return_handlers.hpp"
#include "books/balances.hpp"
#include "books/document_save.hpp"
#include "gst_engine/gstin.hpp"
#include "handler_fixture.hpp"
#include "reports/gstr1.hpp"
#include "reports/gstr1_portal.hpp"
#include "reports/gstr3b.hpp"

namespace cq::test {
namespace {

std::string gstin(std::string first14) { return first14 + gstin_check_character(first14); }

const std::string kOurs = gstin("27AAACQ1234A1Z");
const std::string kGujaratSupplier = gstin("24AAACG1234A1Z");
const std::string kPuneBuyer = gstin("27AAACB5678B1Z");
const char* kMH = "Maharashtra ( 27 )";

TaxSplit rs(double taxable, double igst, double cgst, double sgst) {
    return {to_paise(taxable), to_paise(igst), to_paise(cgst), to_paise(sgst), 0};
}

class GstBooks : public HandlerTest {
protected:
    GstBooks() {
        state.store.write([](AppData& d) {
            d.profile.state_code = "27";
            d.profile.gstin = kOurs;
            d.companies = {d.profile};
            d.products = {product("p-w", "Widget", 10)};
        });
    }

    // The one save operation, on a given day (the month an amendment is made in).
    Document save(Document d, const std::string& today = "2026-04-20") { return save_document(state.store, d, today); }
    std::string refusal(const Document& d, const std::string& today = "2026-04-20") {
        try {
            save_document(state.store, d, today);
        } catch (const Failure& f) {
            return f.what();
        }
        ADD_FAILURE() << "saved: " << d.invoice_number;
        return {};
    }
    const Document* find(const AppData& d, const std::string& id) {
        for (const Document& doc : d.documents)
            if (doc.id == id) return &doc;
        return nullptr;
    }
    double stock(const std::string& name) {
        for (const Product& p : snapshot().products)
            if (p.name == name) return p.current_stock;
        return -1;
    }

    static Document bill(std::string number, std::string supplier_gstin, std::vector<DocumentItem> items,
                         std::string date = "2026-04-05") {
        Document d = document("purchase_invoice", std::move(items));
        d.invoice_number = std::move(number);
        d.customer_name = "Gujarat Steel";
        d.customer_gstin = std::move(supplier_gstin);
        d.date = std::move(date);
        return d;
    }
    static Document supplier_note(std::string type, std::string number, const Document& on,
                                  std::vector<DocumentItem> items) {
        Document n = bill(std::move(number), on.customer_gstin, std::move(items), "2026-04-12");
        n.doc_type = std::move(type);
        n.ref_doc_no = on.invoice_number;
        n.ref_doc_date = on.date;
        return n;
    }
    void mark(const std::string& return_type, const std::string& period) {
        ok(handle_mark_filed, "POST", "/api/returns/filed",
           Json{{"return_type", return_type}, {"period", period}, {"ack_no", "AA2712260012345"}}.dump());
    }
};

// A supplier's credit note for goods sent back lowers its bill, takes the
// goods out of stock and takes back the input tax; its debit note raises
// the bill and the credit. The Gujarat supplier's notes are IGST.
TEST_F(GstBooks, SupplierNotesAdjustTheBillStockAndCredit) {
    const Document b = save(bill("GS/101", kGujaratSupplier, {item("Widget", 10, 1000)}));
    EXPECT_EQ(b.total_igst, 1800);
    EXPECT_EQ(stock("Widget"), 20);

    Document returned = supplier_note("supplier_credit_note", "GS-CN/7", b, {item("Widget", 2, 1000)});
    returned.reason = "Purchase Return";
    const Document cn = save(returned);
    EXPECT_EQ(cn.invoice_number, "GS-CN/7");  // the supplier's own number
    EXPECT_EQ(cn.total_igst, 360);
    EXPECT_EQ(cn.total_cgst, 0);
    Document rate_note = supplier_note("supplier_debit_note", "GS-DN/3", b, {item("Widget", 1, 500)});
    const Document dn = save(rate_note);
    EXPECT_EQ(dn.total_igst, 90);

    const AppData data = snapshot();
    const BillFigures f = bill_figures(*find(data, b.id), data);
    EXPECT_EQ(f.credited, to_paise(2360));
    EXPECT_EQ(f.debited, to_paise(590));
    EXPECT_EQ(f.balance(), to_paise(11800 - 2360 + 590));
    EXPECT_EQ(stock("Widget"), 18);  // the debit note moves nothing

    const Gstr3bReport r = build_gstr3b(data, "2026-04-01", "2026-04-30");
    EXPECT_EQ(r.itc_oth, rs(0, 1800 - 360 + 90, 0, 0));
    EXPECT_EQ(r.itc_net, rs(0, 1530, 0, 0));
    // Notes from suppliers are not ours: never in GSTR-1.
    const Gstr1Report g = build_gstr1(data, "2026-04-01", "2026-04-30");
    EXPECT_TRUE(g.cdnr.empty());
    EXPECT_TRUE(g.cdnur.empty());
    EXPECT_EQ(g.b2cs_total.count, 0);
}

// Blocked credit (s. 17(5)) is shown as available in 4(A) and reversed in
// 4(B)(1); the net credit leaves it out, in the screen and the portal file.
TEST_F(GstBooks, BlockedCreditIsReversedInTable4B1) {
    DocumentItem food = item("Staff lunch", 1, 1000), goods = item("Widget", 2, 1000);
    food.credit_blocked = true;
    save(bill("MH/55", kPuneBuyer, {food, goods}));
    DocumentItem car = item("Car hire", 1, 500);
    car.credit_blocked = true;
    Document rcm = bill("MH/56", kPuneBuyer, {car});
    rcm.reverse_charge = true;
    save(rcm);

    const Gstr3bReport r = build_gstr3b(snapshot(), "2026-04-01", "2026-04-30");
    EXPECT_EQ(r.itc_oth, rs(0, 0, 270, 270));
    EXPECT_EQ(r.itc_isrc, rs(0, 0, 45, 45));
    EXPECT_EQ(r.itc_rev_rules, rs(0, 0, 90 + 45, 90 + 45));
    EXPECT_EQ(r.itc_net, rs(0, 0, 270 + 45 - 135, 270 + 45 - 135));
    const Json file = Json::parse(gstr3b_portal_json(r, "042026"));
    const Json& rev = file["itc_elg"]["itc_rev"];
    ASSERT_EQ(rev.size(), 2u);
    EXPECT_EQ(rev[0], (Json{{"ty", "RUL"}, {"iamt", 0.0}, {"camt", 135.0}, {"samt", 135.0}, {"csamt", 0.0}}));
    EXPECT_EQ(rev[1]["ty"], "OTH");
    EXPECT_EQ(file["itc_elg"]["itc_net"]["camt"], 180.0);
}

// A reverse-charge purchase from an unregistered supplier brings its
// self-invoice and payment voucher, each in its own series; they follow the
// bill and count in table 13; the tax counts once, from the bill.
TEST_F(GstBooks, ReverseChargeFromTheUnregisteredMakesItsPapers) {
    Document b = bill("", "", {item("Transport", 1, 5000)});
    b.customer_name = "Ramesh Carriers";
    b.reverse_charge = true;
    b.items[0].tax_rate = 5;
    const Document first = save(b);
    ASSERT_FALSE(first.self_invoice_id.empty());
    ASSERT_FALSE(first.payment_voucher_id.empty());
    Document second_bill = bill("", "", {item("Loading", 1, 1000)});
    second_bill.reverse_charge = true;
    const Document second = save(second_bill);

    AppData data = snapshot();
    struct Paper {
        std::string id, type, number;
    };
    const Paper papers[] = {{first.self_invoice_id, "self_invoice", "SI-2026-0001"},
                            {first.payment_voucher_id, "rcm_payment_voucher", "RPV-2026-0001"},
                            {second.self_invoice_id, "self_invoice", "SI-2026-0002"},
                            {second.payment_voucher_id, "rcm_payment_voucher", "RPV-2026-0002"}};
    for (const Paper& p : papers) {
        const Document* d = find(data, p.id);
        ASSERT_NE(d, nullptr) << p.number;
        EXPECT_EQ(d->doc_type, p.type);
        EXPECT_EQ(d->invoice_number, p.number);
        EXPECT_TRUE(d->reverse_charge);
        EXPECT_EQ(d->status, "Issued");
    }
    const Document* si = find(data, first.self_invoice_id);
    EXPECT_EQ(si->source_document_id, first.id);
    EXPECT_EQ(si->customer_name, "Ramesh Carriers");
    EXPECT_EQ(si->total_cgst, 125);
    EXPECT_EQ(si->total_sgst, 125);
    EXPECT_EQ(si->ref_doc_no, first.invoice_number);

    // The bill changes: its papers follow, keeping their numbers.
    Document more = first;
    more.items[0].qty = 2;
    save(more);
    data = snapshot();
    EXPECT_EQ(find(data, first.self_invoice_id)->total_taxable, 10000);
    EXPECT_EQ(find(data, first.self_invoice_id)->invoice_number, "SI-2026-0001");
    EXPECT_EQ(find(data, first.payment_voucher_id)->total_taxable, 10000);

    // Cancelled, its papers are cancelled with it, still counted in table 13.
    Document cancel = second;
    cancel.status = "Cancelled";
    save(cancel);
    data = snapshot();
    EXPECT_EQ(find(data, second.self_invoice_id)->status, "Cancelled");

    const Gstr1Report g = build_gstr1(data, "2026-04-01", "2026-04-30");
    struct Row {
        int kind;
        std::string first, last;
        int total, cancelled;
    };
    const Row want[] = {{2, "SI-2026-0001", "SI-2026-0002", 2, 1}, {7, "RPV-2026-0001", "RPV-2026-0002", 2, 1}};
    ASSERT_EQ(g.documents.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(g.documents[i].kind, want[i].kind);
        EXPECT_EQ(g.documents[i].first, want[i].first);
        EXPECT_EQ(g.documents[i].last, want[i].last);
        EXPECT_EQ(g.documents[i].total, want[i].total);
        EXPECT_EQ(g.documents[i].cancelled, want[i].cancelled);
    }
    EXPECT_TRUE(g.b2b.empty() && g.b2cs.empty());  // the self-invoice is no outward supply

    const Gstr3bReport r = build_gstr3b(data, "2026-04-01", "2026-04-30");
    EXPECT_EQ(r.isup_rev, rs(10000, 0, 250, 250));  // 3.1(d): the bill alone, not its papers
    EXPECT_EQ(r.itc_isrc, rs(0, 0, 250, 250));      // 4(A)(3)

    // The papers are the bill's: never saved on their own.
    Document direct = *find(data, first.self_invoice_id);
    direct.notes = "typed over";
    EXPECT_NE(refusal(direct).find("made from their reverse-charge purchase bill"), std::string::npos);
    Document fresh = document("self_invoice", {item("Transport", 1, 100)});
    EXPECT_NE(refusal(fresh).find("made from their reverse-charge purchase bill"), std::string::npos);

    // A bill deleted takes its papers out of the books too: they are cancelled, never erased.
    delete_document(state.store, first.id);
    data = snapshot();
    EXPECT_EQ(find(data, first.id), nullptr);
    EXPECT_EQ(find(data, first.self_invoice_id)->status, "Cancelled");
    EXPECT_EQ(find(data, first.payment_voucher_id)->status, "Cancelled");
}

// A filed month stays filed: what would change its figures is refused with
// the way out, or kept as an amendment reported in the month it is made in.
TEST_F(GstBooks, AFiledMonthRefusesOrAmends) {
    Document b2b = document("sale_invoice", {item("Widget", 2, 1000)});
    b2b.invoice_number = "INV-101";
    b2b.customer_gstin = kPuneBuyer;
    b2b.date = "2026-12-10";
    const Document inv = save(b2b);
    Document shop = document("sale_invoice", {item("Widget", 1, 500)});
    shop.invoice_number = "INV-102";
    shop.date = "2026-12-11";
    const Document counter = save(shop);
    Document returned = document("credit_note", {item("Widget", 1, 500)});
    returned.invoice_number = "CN-2026-0040";
    returned.customer_gstin = kPuneBuyer;
    returned.date = "2026-12-20";
    returned.ref_doc_no = "INV-101";
    returned.ref_doc_date = "2026-12-10";
    const Document note = save(returned);
    Document dropping = document("sale_invoice", {item("Widget", 1, 100)});
    dropping.invoice_number = "INV-103";
    dropping.date = "2026-12-12";
    Document dropped = save(dropping);
    dropped.status = "Cancelled";
    dropped = save(dropped);  // cancelled in December, before the month was marked
    mark("GSTR-1", "2026-12");

    Document moved = inv;
    moved.date = "2027-01-02";
    Document cancelled = inv;
    cancelled.status = "Cancelled";
    Document late = document("sale_invoice", {item("Widget", 1, 100)});
    late.date = "2026-12-30";
    Document into = document("sale_invoice", {item("Widget", 1, 100)});
    into.date = "2027-01-05";
    const Document january = save(into, "2027-01-05");
    Document back = january;
    back.date = "2026-12-31";
    Document reissued = dropped;
    reissued.status = "Issued";
    Document retyped = inv;
    retyped.doc_type = "quotation";
    struct Refused {
        const char* name;
        Document doc;
        const char* message;
    };
    const Refused refusals[] = {
        {"re-dated out", moved, "December 2026's GSTR-1 is marked filed: INV-101 cannot be re-dated out of it"},
        {"cancelled", cancelled,
         "December 2026's GSTR-1 is marked filed: INV-101 cannot be cancelled; issue a credit note against it instead"},
        {"issued into it", late, "December 2026's GSTR-1 is marked filed: a Sale Invoice cannot be issued with a date"},
        {"re-dated into it", back, "December 2026's GSTR-1 is marked filed: a Sale Invoice cannot be re-dated into it"},
        {"turned into a quotation", retyped,
         "December 2026's GSTR-1 is marked filed: INV-101 cannot become a Quotation"},
        {"issued again", reissued,
         "December 2026's GSTR-1 is marked filed: INV-103 was cancelled in it and cannot be issued again"},
    };
    for (const Refused& r : refusals)
        EXPECT_NE(refusal(r.doc, "2027-01-15").find(r.message), std::string::npos) << r.name;

    // A change of figures in January is an amendment: December keeps its return.
    Document more = inv;
    more.items[0].qty = 3;
    more.place_of_supply = kMH;
    const Document amended = save(more, "2027-01-15");
    ASSERT_EQ(amended.amendments.size(), 1u);
    EXPECT_EQ(amended.amendments[0].made_in, "2027-01");
    EXPECT_EQ(amended.amendments[0].invoice_number, "INV-101");
    EXPECT_EQ(amended.amendments[0].total_taxable, 2000);
    Document smaller = counter;
    smaller.items[0].price = 400;
    save(smaller, "2027-01-16");
    Document lower = note;
    lower.items[0].price = 400;
    save(lower, "2027-01-18");
    Document notes_only = amended;
    notes_only.notes = "Delivered at gate 2";
    EXPECT_EQ(save(notes_only, "2027-01-17").amendments.size(), 1u);  // no figure changed

    const AppData data = snapshot();
    const Gstr1Report dec = build_gstr1(data, "2026-12-01", "2026-12-31");
    ASSERT_EQ(dec.b2b.size(), 1u);
    EXPECT_EQ(dec.b2b[0].value, to_paise(2360));
    ASSERT_EQ(dec.b2cs.size(), 1u);
    EXPECT_EQ(dec.b2cs[0].amounts.taxable, to_paise(500));

    const Gstr1Report jan = build_gstr1(data, "2027-01-01", "2027-01-31");
    const Json file = Json::parse(gstr1_portal_json(jan, "012027"));
    const Json b2ba = Json::parse(R"([{"ctin":")" + kPuneBuyer + R"(","inv":[{"oinum":"INV-101","oidt":"10-12-2026",
        "inum":"INV-101","idt":"10-12-2026","val":3540.0,"pos":"27","rchrg":"N","inv_typ":"R",
        "itms":[{"num":1,"itm_det":{"rt":18.0,"txval":3000.0,"camt":270.0,"samt":270.0,"csamt":0.0}}]}]}])");
    const Json b2csa = Json::parse(R"([{"omon":"122026","sply_ty":"INTRA","pos":"27","typ":"OE",
        "itms":[{"rt":18.0,"txval":400.0,"camt":36.0,"samt":36.0,"csamt":0.0}]}])");
    const Json cdnra = Json::parse(R"([{"ctin":")" + kPuneBuyer + R"(","nt":[{"ont_num":"CN-2026-0040",
        "ont_dt":"20-12-2026","ntty":"C","nt_num":"CN-2026-0040","nt_dt":"20-12-2026","val":472.0,"pos":"27",
        "rchrg":"N","inv_typ":"R",
        "itms":[{"num":1,"itm_det":{"rt":18.0,"txval":400.0,"camt":36.0,"samt":36.0,"csamt":0.0}}]}]}])");
    EXPECT_EQ(file["b2ba"], b2ba);
    EXPECT_EQ(file["b2csa"], b2csa);
    EXPECT_EQ(file["cdnra"], cdnra);
    EXPECT_FALSE(file.contains("b2b"));
    EXPECT_FALSE(file.contains("cdnr"));
    // GSTR-3B of January counts what the amendments changed: +1000 at 18 % on INV-101, -100 on
    // INV-102, +100 as the credit note shrank, besides the January sale of 100.
    const Gstr3bReport r = build_gstr3b(data, "2027-01-01", "2027-01-31");
    EXPECT_EQ(r.osup_det, rs(100 + 1000 - 100 + 100, 0, 9 + 90 - 9 + 9, 9 + 90 - 9 + 9));

    // Unmarked (with a reason), the month is open again.
    EXPECT_EQ(refused(400, handle_unmark_filed, "POST", "/api/returns/unfiled",
                      R"({"return_type":"GSTR-1","period":"2026-12"})"),
              "Say why the month is unmarked: the reason is kept with it");
    ok(handle_unmark_filed, "POST", "/api/returns/unfiled",
       R"({"return_type":"GSTR-1","period":"2026-12","reason":"Filing a revised return"})");
    // Re-dated from the invoice as it stands now (the copy `moved` was made before its amendment).
    const AppData now = snapshot();
    Document redated =
        *std::find_if(now.documents.begin(), now.documents.end(), [&](const Document& d) { return d.id == moved.id; });
    redated.date = moved.date;
    EXPECT_EQ(save(redated, "2027-01-20").date, "2027-01-02");
    const Json marks = ok(handle_list_filed_returns, "GET", "/api/returns/filed");
    ASSERT_EQ(marks["filed_returns"].size(), 1u);
    EXPECT_EQ(marks["filed_returns"][0]["ack_no"], "AA2712260012345");
    EXPECT_EQ(marks["filed_returns"][0]["unmark_reason"], "Filing a revised return");
}

// A month marked filed before it ends: a change made in it still leaves its
// return as filed, and is reported in the next month's.
TEST_F(GstBooks, AMonthMarkedBeforeItEndsReportsItsChangesInTheNext) {
    Document b2b = document("sale_invoice", {item("Widget", 1, 1000)});
    b2b.invoice_number = "INV-301";
    b2b.customer_gstin = kPuneBuyer;
    b2b.date = "2027-02-10";
    Document inv = save(b2b, "2027-02-10");
    mark("GSTR-1", "2027-02");
    inv.items[0].qty = 2;
    EXPECT_EQ(save(inv, "2027-02-20").amendments.at(0).made_in, "2027-03");
    const AppData data = snapshot();
    EXPECT_EQ(build_gstr1(data, "2027-02-01", "2027-02-28").b2b.at(0).value, to_paise(1180));
    const Gstr1Report march = build_gstr1(data, "2027-03-01", "2027-03-31");
    ASSERT_EQ(march.b2ba.size(), 1u);
    EXPECT_EQ(march.b2ba[0].value, to_paise(2360));
    EXPECT_EQ(march.b2ba[0].amended_number, "INV-301");
}

// GSTR-3B takes no amendments: a purchase of a filed month does not change.
TEST_F(GstBooks, AFiledGstr3bMonthKeepsItsPurchases) {
    const Document b = save(bill("GS/900", kGujaratSupplier, {item("Widget", 1, 1000)}, "2026-12-03"));
    mark("GSTR-3B", "2026-12");
    Document more = b;
    more.items[0].qty = 2;
    EXPECT_NE(refusal(more, "2027-01-04").find("enter the supplier's credit or debit note for the difference instead"),
              std::string::npos);
    EXPECT_EQ(refused(409, handle_mark_filed, "POST", "/api/returns/filed",
                      R"({"return_type":"GSTR-3B","period":"2026-12"})"),
              "December 2026's GSTR-3B is already marked filed");
    EXPECT_EQ(
        refused(400, handle_mark_filed, "POST", "/api/returns/filed", R"({"return_type":"GSTR-2","period":"2026-12"})"),
        "return_type must be \"GSTR-1\" or \"GSTR-3B\"");
    EXPECT_EQ(
        refused(400, handle_mark_filed, "POST", "/api/returns/filed", R"({"return_type":"GSTR-1","period":"2026-13"})"),
        "period must be a month, as YYYY-MM (2026-12)");
}

// A credit note to an unregistered buyer on an invoice of an earlier month
// revises that month's B2CS row (B2CSA) instead of making a negative row;
// GSTR-1 and GSTR-3B count it alike.
TEST_F(GstBooks, ANegativeB2csRowIsFiledAsARevisionOfItsMonth) {
    Document shop = document("sale_invoice", {item("Widget", 10, 1000)});
    shop.invoice_number = "INV-201";
    shop.date = "2026-12-05";
    save(shop);
    Document cn = document("credit_note", {item("Widget", 2, 1000)});
    cn.invoice_number = "CN-2026-0001";
    cn.date = "2027-01-08";
    cn.ref_doc_no = "INV-201";
    cn.ref_doc_date = "2026-12-05";
    save(cn, "2027-01-08");

    const AppData data = snapshot();
    const Gstr1Report jan = build_gstr1(data, "2027-01-01", "2027-01-31");
    EXPECT_TRUE(jan.b2cs.empty());
    const Json file = Json::parse(gstr1_portal_json(jan, "012027"));
    EXPECT_FALSE(file.contains("b2cs"));
    EXPECT_EQ(file["b2csa"], Json::parse(R"([{"omon":"122026","sply_ty":"INTRA","pos":"27","typ":"OE",
        "itms":[{"rt":18.0,"txval":8000.0,"camt":720.0,"samt":720.0,"csamt":0.0}]}])"));
    const Gstr3bReport r = build_gstr3b(data, "2027-01-01", "2027-01-31");
    EXPECT_EQ(r.osup_det, rs(-2000, 0, -180, -180));
    // December's own return is as it was filed.
    const Gstr1Report dec = build_gstr1(data, "2026-12-01", "2026-12-31");
    ASSERT_EQ(dec.b2cs.size(), 1u);
    EXPECT_EQ(dec.b2cs[0].amounts, rs(10000, 0, 900, 900));
    EXPECT_TRUE(dec.b2csa.empty());
}

}  // namespace
}  // namespace cq::test
