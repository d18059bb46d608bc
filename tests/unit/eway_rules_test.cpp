#include <gtest/gtest.h>

#include "gst_engine/eway_rules.hpp"
#include "gst_engine/tax.hpp"

namespace cq {
namespace {

Profile company_in(const std::string& state) {
    Profile p = record_defaults<Profile>();
    p.id = "comp-1";
    p.state_code = state;
    return p;
}

struct LineInput {
    double price, rate;
    std::string hsn = "8471", kind = "";
    double cess_rate = 0;
};

// One issued document of `type` from a company in `from` to a buyer whose
// place of supply is `to`, computed.
Document moving(const std::string& type, const std::string& from, const std::string& to,
                const std::vector<LineInput>& lines, const std::string& status = "Issued") {
    Document d = record_defaults<Document>();
    d.doc_type = type;
    if (type == "credit_note") d.reason = "Sales Return";
    d.status = status;
    d.place_of_supply = "State ( " + to + " )";
    d.customer_state_code = to;
    for (const LineInput& l : lines) {
        DocumentItem it = record_defaults<DocumentItem>();
        it.qty = 1;
        it.price = l.price;
        it.discount_type = "flat";
        it.tax_rate = l.rate;
        it.hsn_sac = l.hsn;
        it.supply_kind = l.kind;
        it.cess_rate = l.cess_rate;
        d.items.push_back(it);
    }
    calculate(d, company_in(from));
    return d;
}

TEST(EwayBillNeed, ByConsignmentValueStatesAndJobWork) {
    const struct {
        const char* name;
        std::string type, from, to;
        std::vector<LineInput> lines;
        bool needed;
        std::string status = "Issued";
    } cases[] = {
        // Between states: ₹50,000 with tax is the line.
        {"inter-state just above", "sale_invoice", "29", "27", {{42400, 18}}, true},  // 50032.00
        {"inter-state at the limit",
         "sale_invoice",
         "29",
         "27",
         {{50000, 0, "8471", "exempt"}, {42372.88, 18}},
         false},  // 50000.00 from the taxed line alone, exempt goods left out: exactly the limit is not above
        {"inter-state below", "sale_invoice", "29", "27", {{42000, 18}}, false},           // 49560.00
        {"tax counts toward the value", "sale_invoice", "29", "27", {{45000, 12}}, true},  // 50400.00
        {"cess counts toward the value", "sale_invoice", "29", "27", {{40000, 18, "8703", "", 12}}, true},
        {"exempt goods are left out", "sale_invoice", "29", "27", {{30000, 0, "0701", "exempt"}, {30000, 5}}, false},
        {"services are left out", "sale_invoice", "29", "27", {{60000, 18, "998314"}}, false},
        // Within a state: its own limit.
        {"Karnataka keeps ₹50,000", "sale_invoice", "29", "29", {{60000, 5}}, true},
        {"Maharashtra: ₹1,00,000", "sale_invoice", "27", "27", {{90000, 5}}, false},      // 94500.00
        {"Maharashtra above its limit", "sale_invoice", "27", "27", {{96000, 5}}, true},  // 100800.00
        {"Delhi: ₹1,00,000", "sale_invoice", "07", "07", {{80000, 18}}, false},           // 94400.00
        {"Tamil Nadu above ₹1,00,000", "sale_invoice", "33", "33", {{90000, 18}}, true},
        {"Gujarat lists goods only", "sale_invoice", "24", "24", {{500000, 18}}, false},
        // Job work: between states whatever the value; within one, the state's limit.
        {"job work to another state", "job_work", "29", "33", {{1000, 18}}, true},
        {"job work within the state", "job_work", "29", "29", {{1000, 18}}, false},
        {"job work within the state, high", "job_work", "29", "29", {{60000, 18}}, true},
        // What moves no goods, or is not issued.
        {"quotation", "quotation", "29", "27", {{900000, 18}}, false},
        {"draft invoice", "sale_invoice", "29", "27", {{900000, 18}}, false, "Draft"},
        {"cancelled invoice", "sale_invoice", "29", "27", {{900000, 18}}, false, "Cancelled"},
        {"delivery challan", "delivery_challan", "29", "27", {{60000, 18}}, true},
        {"sales return coming back", "credit_note", "29", "27", {{60000, 18}}, true},
    };
    for (const auto& c : cases) {
        const Document d = moving(c.type, c.from, c.to, c.lines, c.status);
        const EwayNeed need = eway_bill_need(d, company_in(c.from));
        EXPECT_EQ(need.needed, c.needed) << c.name << ": " << need.reason << " (value " << consignment_value(d) << ")";
        EXPECT_FALSE(need.reason.empty()) << c.name;
    }
}

TEST(EwayBillNeed, ANoteForAPriceDifferenceMovesNothing) {
    Document note = moving("credit_note", "29", "27", {{60000, 18}});
    note.reason = "Rate difference";
    EXPECT_FALSE(eway_kind_of(note));
    EXPECT_FALSE(eway_bill_need(note, company_in("29")).needed);
}

TEST(EwayBillNeed, TheDispatchAddressAndShipToDecideTheStates) {
    // A Karnataka company sending from its Maharashtra godown to a buyer in
    // Maharashtra: within Maharashtra, its ₹1,00,000 limit.
    Document d = moving("sale_invoice", "29", "27", {{60000, 18}});
    d.dispatch_from.state_code = "27";
    EXPECT_FALSE(eway_bill_need(d, company_in("29")).needed);
    // Billed to Maharashtra but shipped to Karnataka, from Karnataka: within Karnataka.
    Document shipped = moving("sale_invoice", "29", "27", {{44000, 18}});  // 51920.00
    shipped.ship_to.state_code = "29";
    const EwayNeed need = eway_bill_need(shipped, company_in("29"));
    EXPECT_TRUE(need.needed);
    EXPECT_NE(need.reason.find("within state 29"), std::string::npos) << need.reason;
}

TEST(EwayBillValidity, OneDayPerTwoHundredKmOrPartEndingAtMidnight) {
    const struct {
        double km;
        bool odc;
        const char* generated;
        const char* until;
    } cases[] = {
        {150, false, "2026-08-10 15:20", "2026-08-11 23:59"}, {200, false, "2026-08-10 15:20", "2026-08-11 23:59"},
        {201, false, "2026-08-10 09:00", "2026-08-12 23:59"}, {450, false, "2026-08-10 23:50", "2026-08-13 23:59"},
        {45, true, "2026-08-10 10:00", "2026-08-13 23:59"},  // 20 km a day for over-dimensional cargo
        {20, true, "2026-12-31 10:00", "2027-01-01 23:59"},   {1, false, "2028-02-28", "2028-02-29 23:59"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(eway_valid_until(c.generated, c.km, c.odc).value_or("none"), c.until) << c.km << " km, odc " << c.odc;
    }
    EXPECT_FALSE(eway_valid_until("2026-08-10 10:00", 0, false));
    EXPECT_FALSE(eway_valid_until("10/08/2026", 100, false));
}

TEST(EwayBillForms, PinCodesDocumentNumbersAndVehicleNumbers) {
    for (const char* pin : {"560001", "110011", "999999"}) EXPECT_TRUE(is_pin_code(pin)) << pin;
    for (const char* pin : {"", "56001", "5600011", "060001", "56000A"}) EXPECT_FALSE(is_pin_code(pin)) << pin;

    for (const char* no : {"INV-1", "INV/26-27/0001", "A", "ABCDEFGHIJ123456"}) EXPECT_TRUE(is_eway_doc_number(no));
    for (const char* no : {"", "ABCDEFGHIJ1234567", "INV 1", "INV#1", "INV_1"}) EXPECT_FALSE(is_eway_doc_number(no));

    for (const char* v : {"KA12A1234", "KA121234", "KA12AB1234", "KA12ABC1234", "KA123A1234", "ABC1234", "DF123456",
                          "TM1234567", "BP12345AB", "NP1234567"})
        EXPECT_TRUE(is_vehicle_number(v)) << v;
    for (const char* v : {"", "KA1A1234", "ka12ab1234", "KA12AB123", "KA12ABCD1234", "KA 12 AB 1234", "12AB1234",
                          "TM123", "KA1234A1234"})
        EXPECT_FALSE(is_vehicle_number(v)) << v;
}

TEST(EwayBillKinds, EachMovingTypeIsACombinationThePortalAllows) {
    for (const char* type : {"sale_invoice", "delivery_challan", "job_work", "credit_note", "purchase_invoice"}) {
        const auto kind = eway_kind_of(moving(type, "29", "27", {{100, 18}}));
        ASSERT_TRUE(kind) << type;
        EXPECT_TRUE(eway_combination_allowed(kind->supply_type, kind->sub_supply_type, kind->doc_type)) << type;
    }
    EXPECT_FALSE(eway_kind_of(moving("quotation", "29", "27", {{100, 18}})));
    // An export, and a sale of untaxed goods only (a bill of supply).
    Document exported = moving("sale_invoice", "29", "96", {{100, 18}});
    exported.place_of_supply = "Other Countries ( 96 )";
    EXPECT_EQ(eway_kind_of(exported)->sub_supply_type, "3");
    EXPECT_EQ(eway_kind_of(moving("sale_invoice", "29", "27", {{100, 0, "0701", "exempt"}}))->doc_type, "BIL");
    // Not in the portal's table.
    EXPECT_FALSE(eway_combination_allowed("O", "4", "INV"));
    EXPECT_FALSE(eway_combination_allowed("O", "1", "CHL"));
    EXPECT_FALSE(eway_combination_allowed("I", "2", "INV"));
}

TEST(EwayBillAnswer, TheNumberAndDatesPastedFromThePortal) {
    const struct {
        const char* text;
        const char* number;
        const char* date;
        const char* until;
    } cases[] = {
        {"E-Way Bill No: 381001234567 Generated Date: 10/08/2026 03:15:00 PM Valid Upto: 11/08/2026 11:59:00 PM",
         "381001234567", "2026-08-10 15:15", "2026-08-11 23:59"},
        {"381001234567\t10/08/2026 09:05\t12/08/2026", "381001234567", "2026-08-10 09:05", "2026-08-12 23:59"},
        {"EWB 381001234567", "381001234567", "", ""},
        {"12/08/2026 12:30 AM EWB 381001234567", "381001234567", "2026-08-12 00:30", ""},
    };
    for (const auto& c : cases) {
        const auto a = read_eway_answer(c.text);
        ASSERT_TRUE(a) << c.text;
        EXPECT_EQ(a->number, c.number) << c.text;
        EXPECT_EQ(a->date, c.date) << c.text;
        EXPECT_EQ(a->valid_until, c.until) << c.text;
    }
    for (const char* text : {"", "38100123456", "3810012345678", "no number here 10/08/2026"})
        EXPECT_FALSE(read_eway_answer(text)) << text;
}

}  // namespace
}  // namespace cq
