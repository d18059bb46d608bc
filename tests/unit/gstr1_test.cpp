#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <set>

#include "gst_engine/tax.hpp"
#include "reports/gstr1.hpp"
#include "unit/gstr1_fixture.hpp"

namespace cq {
namespace {

using test::fixture_store;

Paise rs(double rupees) { return to_paise(rupees); }

std::vector<std::string> numbers_of(const std::vector<Gstr1Doc>& docs) {
    std::vector<std::string> out;
    for (const auto& d : docs) out.push_back(d.number);
    return out;
}

class Gstr1Fixture : public ::testing::Test {
protected:
    AppData data = fixture_store();
    Gstr1Report r = build_gstr1(data, "2025-07-01", "2025-07-31");
};

TEST_F(Gstr1Fixture, EachDocumentLandsInItsTable) {
    EXPECT_EQ(r.gstin, "27AAPFU0939F1ZV");
    // B2B sorted by GSTIN: the local buyer, the bad-check GSTIN, then Karnataka.
    EXPECT_EQ(numbers_of(r.b2b), (std::vector<std::string>{"INV-003", "INV-012", "INV-001", "INV-002"}));
    EXPECT_EQ(numbers_of(r.b2cl), (std::vector<std::string>{"INV-004"}));
    EXPECT_EQ(numbers_of(r.cdnr), (std::vector<std::string>{"DN-001", "CN-004", "CN-001"}));
    EXPECT_EQ(numbers_of(r.cdnur), (std::vector<std::string>{"CN-002"}));

    // Nothing excluded appears anywhere.
    std::set<std::string> filed;
    for (const auto* section : {&r.b2b, &r.b2cl, &r.cdnr, &r.cdnur})
        for (const auto& d : *section) filed.insert(d.number);
    for (const char* excluded : {"INV-008", "INV-009", "INV-010", "OTH-001", "QT-001", "BILL-001"})
        EXPECT_FALSE(filed.count(excluded)) << excluded;
    // B2CS holds INV-006, INV-007, the long number, INV-014 and CN-003;
    // INV-005 has only a line at rate 0: a nil-rated supply, filed in table 8.
    EXPECT_EQ(r.b2cs_total.count, 5);
    EXPECT_EQ(r.nil[2].supply_type, "INTRB2C");
    EXPECT_EQ(r.nil[2].nil, rs(100000));
}

TEST_F(Gstr1Fixture, B2bInvoiceHasOneItemRowPerRateAndItsFlags) {
    const Gstr1Doc& inv1 = r.b2b[2];
    ASSERT_EQ(inv1.number, "INV-001");
    EXPECT_EQ(inv1.gstin, test::kBuyerKarnataka);
    EXPECT_EQ(inv1.pos, "29");
    EXPECT_TRUE(inv1.inter_state);
    EXPECT_EQ(inv1.value, rs(5730));
    ASSERT_EQ(inv1.lines.size(), 2u);
    EXPECT_EQ(inv1.lines[0].rate, 5);
    EXPECT_EQ(inv1.lines[0].amounts, (TaxSplit{rs(400), rs(20), 0, 0, 0}));
    EXPECT_EQ(inv1.lines[1].rate, 18);
    EXPECT_EQ(inv1.lines[1].amounts, (TaxSplit{rs(4500), rs(810), 0, 0, 0}));

    // Same buyer, goods delivered in Maharashtra: place of supply decides.
    const Gstr1Doc& inv2 = r.b2b[3];
    EXPECT_EQ(inv2.pos, "27");
    EXPECT_FALSE(inv2.inter_state);
    EXPECT_TRUE(inv2.reverse_charge);
    EXPECT_EQ(inv2.value, rs(200));  // tax payable by the buyer is not in the value

    EXPECT_EQ(r.b2b_total.count, 4);
    EXPECT_EQ(r.b2b_total.amounts.taxable, rs(4900 + 200 + 1000 + 100));
}

TEST_F(Gstr1Fixture, B2csRowsPerPlaceAndRateWithNotesNettedIn) {
    struct Row {
        const char* pos;
        double rate;
        bool inter;
        double taxable, igst, cgst;
    };
    const Row expected[] = {
        // INV-006 2000 - CN-003 1000 + long number 300 + INV-014 400.
        {"27", 18, false, 1700, 0, 153},
        {"27", 5, false, 200, 0, 5},
    };
    ASSERT_EQ(r.b2cs.size(), std::size(expected));
    for (const Row& e : expected) {
        auto it = std::find_if(r.b2cs.begin(), r.b2cs.end(),
                               [&](const B2csRow& b) { return b.pos == e.pos && b.rate == e.rate; });
        ASSERT_NE(it, r.b2cs.end()) << e.pos << " @ " << e.rate;
        EXPECT_EQ(it->inter_state, e.inter);
        EXPECT_EQ(it->amounts.taxable, rs(e.taxable));
        EXPECT_EQ(it->amounts.igst, rs(e.igst));
        EXPECT_EQ(it->amounts.cgst, rs(e.cgst));
        EXPECT_EQ(it->amounts.sgst, rs(e.cgst));
    }
}

TEST_F(Gstr1Fixture, NotesCarryTypeAndOriginalInvoiceAndSubtractInTotals) {
    const Gstr1Doc& cn1 = r.cdnr[2];
    EXPECT_EQ(cn1.note_type, 'C');
    EXPECT_EQ(cn1.orig_number, "INV-001");
    EXPECT_EQ(cn1.orig_date, "2025-07-02");
    EXPECT_EQ(r.cdnr[0].note_type, 'D');
    // DN-001 adds 50, CN-004 takes 100, CN-001 takes 500.
    EXPECT_EQ(r.cdnr_total.amounts.taxable, rs(50 - 100 - 500));
    EXPECT_EQ(r.cdnr_total.count, 3);
    EXPECT_EQ(r.cdnur[0].orig_number, "INV-004");
    EXPECT_EQ(r.cdnur_total.amounts.taxable, rs(-31779.66));
    EXPECT_EQ(r.cdnur_total.amounts.igst, rs(-5720.34));
}

TEST_F(Gstr1Fixture, HsnSplitByB2bAndB2cWithQuantitiesNetOfReturns) {
    struct Row {
        const char* hsn;
        const char* uqc;
        double rate, qty, taxable;
    };
    auto check = [](const std::vector<HsnRow>& rows, std::vector<Row> expected) {
        ASSERT_EQ(rows.size(), expected.size());
        for (std::size_t i = 0; i < rows.size(); ++i) {
            SCOPED_TRACE(expected[i].hsn);
            EXPECT_EQ(rows[i].hsn, expected[i].hsn);
            EXPECT_EQ(rows[i].uqc, expected[i].uqc);
            EXPECT_EQ(rows[i].rate, expected[i].rate);
            EXPECT_DOUBLE_EQ(rows[i].qty, expected[i].qty);
            EXPECT_EQ(rows[i].amounts.taxable, rs(expected[i].taxable));
        }
    };
    check(r.hsn_b2b, {{"0401", "KGS", 5, 10, 400},
                      // 100 sold, a debit note revises value only, a credit note returns 10.
                      {"2402", "PCS", 40, 90, 1000 + 50 - 100},
                      // 3 + 1 + 1 sold, 1 returned.
                      {"8471", "NOS", 18, 4, 1500 + 200 + 100 - 500},
                      {"998314", "NA", 18, 0, 3000}});
    check(r.hsn_b2c, {{"0401", "KGS", 5, 5, 200},
                      {"7308", "QTL", 0, 2, 100000},
                      {"8471", "NOS", 18, 4 + 1 - 1 - 1 + 1 + 1, 127118.64 + 2000 - 31779.66 - 1000 + 300 + 400}});
}

TEST_F(Gstr1Fixture, DocumentsIssuedPerKindAndSeries) {
    ASSERT_EQ(r.documents.size(), 4u);
    const DocSeries& inv = r.documents[0];
    EXPECT_EQ(inv.kind, 1);
    EXPECT_EQ(inv.first, "INV-001");
    EXPECT_EQ(inv.last, "INV-014");
    EXPECT_EQ(inv.total, 10);  // the draft and August's invoice are not counted
    EXPECT_EQ(inv.cancelled, 1);
    EXPECT_EQ(inv.net_issued(), 9);
    EXPECT_EQ(r.documents[1].first, "INV/2025/LONG-NUMBER-13");
    EXPECT_EQ(r.documents[2].kind, 4);
    EXPECT_EQ(r.documents[2].total, 1);
    EXPECT_EQ(r.documents[3].kind, 5);
    EXPECT_EQ(r.documents[3].first, "CN-001");
    EXPECT_EQ(r.documents[3].last, "CN-004");
    EXPECT_EQ(r.documents[3].total, 4);
}

TEST_F(Gstr1Fixture, WarningsNameTheDocumentsThePortalWouldReject) {
    std::vector<std::pair<std::string, std::string>> got;
    for (const auto& w : r.warnings) got.emplace_back(w.number, w.message);
    const std::pair<const char*, const char*> expected[] = {
        {"INV-012", "wrong check character"},
        {"INV/2025/LONG-NUMBER-13", "at most 16 characters"},
        {"INV-014", "no place of supply"},
        {"CN-004", "without its original invoice"},
    };
    ASSERT_EQ(got.size(), std::size(expected));
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].first, expected[i].first);
        EXPECT_NE(got[i].second.find(expected[i].second), std::string::npos) << got[i].second;
    }
    EXPECT_EQ(r.warnings[0].doc_id, data.documents[17].id);
}

TEST_F(Gstr1Fixture, RatesComeFromTheDocumentsAndSumToTheTotal) {
    std::vector<double> rates;
    TaxSplit sum;
    for (const auto& row : r.rates) {
        rates.push_back(row.rate);
        sum.add(row.amounts);
    }
    EXPECT_EQ(rates, (std::vector<double>{0, 5, 18, 40}));
    // The rate-wise summary holds the nil-rated INV-005 too; the total does not.
    TaxSplit with_nil = r.total.amounts;
    with_nil.taxable += rs(100000);
    EXPECT_EQ(sum, with_nil);

    // The total, worked from the fixture: every filed document, notes signed.
    TaxSplit expected;
    for (const Document& d : data.documents) {
        if (d.date > "2025-07-31" || d.status != "Issued" || d.company_id == "comp-2") continue;
        if (d.doc_type != "sale_invoice" && d.doc_type != "credit_note" && d.doc_type != "debit_note") continue;
        for (const auto& it : d.items)
            if (it.tax_rate != 0) expected.add(split_of(it), d.doc_type == "credit_note" ? -1 : 1);
    }
    EXPECT_EQ(r.total.amounts, expected);
}

// Every total is the sum of its table, and the tables add up to the return's
// total, on a store of random documents.
AppData generated_store(unsigned seed, int documents) {
    std::mt19937 rng(seed);
    AppData d = fixture_store();
    d.documents.clear();
    const char* types[] = {"sale_invoice", "sale_invoice", "sale_invoice", "credit_note", "debit_note", "quotation"};
    const char* statuses[] = {"Issued", "Issued", "Issued", "Paid", "Draft", "Cancelled"};
    const char* places[] = {test::kMH, test::kKA, test::kGJ, "", "Delhi ( 07 )"};
    const std::string gstins[] = {"", "", "URP", test::kBuyerKarnataka, test::buyer_maharashtra(), "27ABC"};
    const double rates[] = {0, 0.25, 3, 5, 12, 18, 28, 40};
    const char* hsns[] = {"8471", "0401", "998314", "7308", ""};
    const char* units[] = {"Nos", "kg", "Quintal", "box", "Hrs"};
    for (int n = 0; n < documents; ++n) {
        test::DocSpec s;
        s.type = types[rng() % std::size(types)];
        s.number = "G-" + std::to_string(n + 1);
        s.date = "2025-0" + std::to_string(6 + rng() % 3) + "-" + std::to_string(10 + rng() % 19);
        s.gstin = gstins[rng() % std::size(gstins)];
        s.pos = places[rng() % std::size(places)];
        s.status = statuses[rng() % std::size(statuses)];
        s.company = rng() % 10 == 0 ? "comp-2" : (rng() % 5 == 0 ? "" : "comp-1");
        if (rng() % 2) s.ref_no = "G-" + std::to_string(1 + rng() % (n + 1));
        const int lines = 1 + static_cast<int>(rng() % 4);
        for (int k = 0; k < lines; ++k) {
            // Values up to Rs 1,50,000 so some invoices are large.
            const double taxable = static_cast<double>(rng() % 15000000) / 100;
            s.lines.push_back({hsns[rng() % std::size(hsns)], units[rng() % std::size(units)],
                               static_cast<double>(1 + rng() % 50), rates[rng() % std::size(rates)], taxable});
        }
        d.documents.push_back(test::document_of(s, n));
    }
    return d;
}

void expect_sum_of(const std::vector<Gstr1Doc>& docs, const SectionTotal& total) {
    SectionTotal sum;
    for (const auto& d : docs) {
        sum.count += 1;
        sum.value += d.sign() * d.value;
        sum.amounts.add(d.amounts(), d.sign());
    }
    EXPECT_EQ(sum.count, total.count);
    EXPECT_EQ(sum.value, total.value);
    EXPECT_EQ(sum.amounts, total.amounts);
}

TEST(Gstr1Totals, TablesAddUpOnAGeneratedStore) {
    for (unsigned seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        const AppData data = generated_store(seed, 3000);
        const Gstr1Report r = build_gstr1(data, "2025-06-15", "2025-07-31");
        ASSERT_GT(r.b2b.size(), 0u);
        ASSERT_GT(r.b2cl.size(), 0u);
        ASSERT_GT(r.cdnur.size(), 0u);

        expect_sum_of(r.b2b, r.b2b_total);
        expect_sum_of(r.b2cl, r.b2cl_total);
        expect_sum_of(r.cdnr, r.cdnr_total);
        expect_sum_of(r.cdnur, r.cdnur_total);

        TaxSplit b2cs;
        for (const auto& row : r.b2cs) b2cs.add(row.amounts);
        EXPECT_EQ(b2cs, r.b2cs_total.amounts);

        TaxSplit sections, rates, hsn;
        int count = 0;
        for (const SectionTotal* s : {&r.b2b_total, &r.b2cl_total, &r.b2cs_total, &r.cdnr_total, &r.cdnur_total}) {
            sections.add(s->amounts);
            count += s->count;
        }
        for (const auto& row : r.rates) rates.add(row.amounts);
        for (const auto* table : {&r.hsn_b2b, &r.hsn_b2c})
            for (const auto& row : *table) hsn.add(row.amounts);
        // Lines at rate 0 are nil-rated: in table 8, the rates and the HSN
        // summary, not in the sections.
        TaxSplit with_nil = r.total.amounts;
        for (const NilRow& n : r.nil) with_nil.taxable += n.nil + n.exempt + n.non_gst;
        EXPECT_EQ(sections, r.total.amounts);
        EXPECT_EQ(rates, with_nil);
        EXPECT_EQ(hsn, with_nil);

        // Every filed document is in exactly one table; the documents-issued
        // table counts them and the cancelled ones.
        int filed = 0, issued = 0, cancelled = 0;
        for (const Document& d : data.documents) {
            if (d.doc_type == "quotation" || d.status == "Draft" || d.company_id == "comp-2") continue;
            if (d.date < r.from || d.date > r.to) continue;
            ++issued;
            const bool taxable = std::any_of(d.items.begin(), d.items.end(), [](auto& it) { return it.tax_rate != 0; });
            if (d.status == "Cancelled") ++cancelled;
            else if (taxable) ++filed;
        }
        EXPECT_EQ(count, filed);
        int table_total = 0, table_cancelled = 0;
        for (const auto& s : r.documents) {
            table_total += s.total;
            table_cancelled += s.cancelled;
        }
        EXPECT_EQ(table_total, issued);
        EXPECT_EQ(table_cancelled, cancelled);
    }
}

TEST(Gstr1Rules, PortalDatesAndPeriods) {
    EXPECT_EQ(portal_date("2025-07-02"), "02-07-2025");

    struct PeriodCase {
        const char* fp;
        bool quarterly;
        const char* from;  // nullptr: refused
        const char* to;
    };
    const PeriodCase periods[] = {
        {"072025", false, "2025-07-01", "2025-07-31"},
        {"032026", true, "2026-01-01", "2026-03-31"},
        {"122025", true, "2025-10-01", "2025-12-31"},
        {"072025", true, nullptr, nullptr},
        {"132025", false, nullptr, nullptr},
        {"7-2025", false, nullptr, nullptr},
        {"", false, nullptr, nullptr},
        // None before GST began in July 2017.
        {"120000", false, nullptr, nullptr},
        {"062017", false, nullptr, nullptr},
        {"072017", false, "2017-07-01", "2017-07-31"},
        {"062017", true, nullptr, nullptr},
        {"092017", true, "2017-07-01", "2017-09-31"},
    };
    for (const auto& p : periods) {
        SCOPED_TRACE(p.fp);
        const auto range = return_period_range(p.fp, p.quarterly);
        ASSERT_EQ(range.has_value(), p.from != nullptr);
        if (range) {
            EXPECT_EQ(range->from, p.from);
            EXPECT_EQ(range->to, p.to);
        }
    }
}

TEST(Gstr1Rules, FilesTheStateTheTaxWasComputedFor) {
    // A buyer's GSTIN or state code as typed, with stray spaces or in lower
    // case, files the same place of supply that decided the tax head.
    struct Case {
        const char *pos, *state_code, *gstin;
        const char *filed_pos, *filed_gstin;
        bool inter;
    };
    const Case cases[] = {
        {"Karnataka ( 29 )", "27", "27AAGCB7383J1Z4", "29", "27AAGCB7383J1Z4", true},
        {"", " 24 ", "29AAGCB7383J1Z4", "24", "29AAGCB7383J1Z4", true},
        {"", "", " 29aagcb7383j1z4", "29", "29AAGCB7383J1Z4", true},
        {"", "27 ", "", "27", "", false},
        // No place of supply at all: filed as a supply within the company's state.
        {"", "", "URP", "27", "", false},
        {"Karnataka", "", "", "27", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.pos) + "|" + c.state_code + "|" + c.gstin);
        AppData data = fixture_store();
        Document d = data.documents.front();
        std::tie(d.place_of_supply, d.customer_state_code, d.customer_gstin) = std::tie(c.pos, c.state_code, c.gstin);
        data.documents = {d};
        const Gstr1Report r = build_gstr1(data, "2025-07-01", "2025-07-31");
        const std::vector<Gstr1Doc>& filed = *c.filed_gstin ? r.b2b : r.b2cl;
        if (!*c.filed_gstin && !c.inter) {
            EXPECT_TRUE(r.b2cl.empty());
            ASSERT_EQ(r.b2cs.size(), 2u);  // the invoice's 18 % and 5 % rows
            EXPECT_EQ(r.b2cs[0].pos, c.filed_pos);
            EXPECT_EQ(r.b2cs[0].inter_state, c.inter);
            continue;
        }
        ASSERT_EQ(filed.size(), 1u);
        EXPECT_EQ(filed[0].pos, c.filed_pos);
        EXPECT_EQ(filed[0].gstin, c.filed_gstin);
        EXPECT_EQ(filed[0].inter_state, c.inter);
        EXPECT_EQ(place_of_supply_code(d), c.filed_pos);
    }
}

}  // namespace
}  // namespace cq
