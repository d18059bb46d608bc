#include <gtest/gtest.h>

#include <limits>

#include "gst_engine/doc_types.hpp"
#include "gst_engine/financial_year.hpp"
#include "gst_engine/numbering.hpp"

namespace cq {
namespace {

AppData store_at(std::uint64_t counter, std::string prefix = "INV-") {
    AppData d{};
    d.profile = record_defaults<Profile>();
    d.profile.invoice_prefix = std::move(prefix);
    d.profile.id = "comp-1";
    d.active_company_id = "comp-1";
    d.next_invoice_num = counter;
    return d;
}

Document doc(std::string type, std::string number = "") {
    Document d = record_defaults<Document>();
    d.doc_type = std::move(type);
    d.invoice_number = std::move(number);
    return d;
}

// The active company's series of a type in the financial year 2026-27.
Series series(std::string_view type, const AppData& data, int fy = 2026) { return Series{type, data.profile, fy}; }

// A stored document of a type, company and number.
Document stored(std::string id, std::string type, std::string company, std::string number) {
    Document d = doc(std::move(type), std::move(number));
    d.id = std::move(id);
    d.company_id = std::move(company);
    return d;
}

Document dated(Document d, std::string date) {
    d.date = std::move(date);
    return d;
}

TEST(Numbering, NumberText) {
    struct Case {
        const char* prefix;
        std::uint64_t counter;
        const char* text;
    };
    const Case cases[] = {
        {"BILL-2026-", 1, "BILL-2026-0001"},
        {"INV-", 12345, "INV-12345"},
        {"QT-2026-", 9999, "QT-2026-9999"},
        {"", 5, "0005"},
        {"X", 0, "X0000"},
        {"INV-", std::numeric_limits<std::uint64_t>::max(), "INV-18446744073709551615"},
    };
    for (const Case& c : cases) EXPECT_EQ(number_text(c.prefix, c.counter), c.text);
}

TEST(Numbering, PrefixOfTypeAndFinancialYear) {
    Profile p = record_defaults<Profile>();
    p.invoice_prefix = "ACME/";
    Profile fy = record_defaults<Profile>();
    fy.invoice_prefix = "INV/{FY}/";
    struct Case {
        const char* type;
        const Profile& company;
        int year;
        const char* prefix;
    };
    const Case cases[] = {
        {"sale_invoice", p, 2026, "ACME/"},
        {"purchase_invoice", p, 2026, "BILL-2026-"},
        {"quotation", p, 2026, "QT-2026-"},
        {"outward_payment", p, 2026, "PV-2026-"},
        {"inward_payment", p, 2026, "RCP-2026-"},
        {"SALE_INVOICE", p, 2026, "ACME/"},
        {"Quotation", p, 2026, "ACME/"},
        {"gift_voucher", p, 2026, "ACME/"},
        {"", p, 2026, "ACME/"},
        {"credit_note", p, 2027, "CN-2027-"},
        {"sale_invoice", fy, 2026, "INV/26-27/"},
        {"sale_invoice", fy, 2099, "INV/99-00/"},
        {"credit_note", fy, 2025, "CN-2025-"},
    };
    for (const Case& c : cases) EXPECT_EQ(prefix_of(c.type, c.company, c.year), c.prefix) << c.type << " " << c.year;
}

TEST(Numbering, StockMoveOfType) {
    EXPECT_EQ(stock_move_of("sale_invoice"), StockMove::out);
    EXPECT_EQ(stock_move_of("purchase_invoice"), StockMove::in);
    EXPECT_EQ(stock_move_of("quotation"), StockMove::none);
    EXPECT_EQ(stock_move_of("credit_note"), StockMove::in);  // sales returns only, see stock_effect
    EXPECT_EQ(stock_move_of("Sale_Invoice"), StockMove::none);
}

// The counter of one series of the active company in 2026-27.
std::uint64_t counter(const AppData& data, std::string_view type, std::string_view year = "2026-27") {
    for (const NumberSeries& s : data.number_series)
        if (s.company_id == "comp-1" && s.doc_type == type && s.financial_year == year) return s.next;
    return 0;
}

void set_counter(AppData& data, std::string type, std::uint64_t next) {
    data.number_series.push_back(NumberSeries{"comp-1", std::move(type), "2026-27", next});
}

// Each type counts on its own: other types in between take nothing from it.
TEST(Numbering, EachTypeHasItsOwnSeries) {
    AppData data = store_at(1);
    struct Step {
        const char* type;
        const char* prefix;  // the company prefix at that moment
        const char* number;
    };
    const Step steps[] = {
        {"purchase_invoice", "INV-", "BILL-2026-0001"},
        {"quotation", "INV-", "QT-2026-0001"},
        {"sale_invoice", "INV-", "INV-0001"},
        {"credit_note", "INV-", "CN-2026-0001"},
        {"inward_payment", "INV-", "RCP-2026-0001"},
        {"sale_invoice", "INV-", "INV-0002"},
        {"sale_invoice", "", "0003"},
        {"quotation", "", "QT-2026-0002"},
        {"SALE_INVOICE", "S/", "S/0001"},
        {"mystery", "S/", "S/0001"},
    };
    for (const Step& s : steps) {
        data.profile.invoice_prefix = s.prefix;
        Document d = doc(s.type);
        d.date = "2026-06-01";
        EXPECT_EQ(assign_number(d, series(s.type, data), data, data.number_series, true), NumberOutcome::assigned)
            << s.number;
        EXPECT_EQ(d.invoice_number, s.number);
        data.documents.push_back(d);
    }
    EXPECT_EQ(counter(data, "sale_invoice"), 4u);
    EXPECT_EQ(counter(data, "quotation"), 3u);
    EXPECT_EQ(counter(data, "credit_note"), 2u);
}

TEST(Numbering, SeriesArePerCompanyAndFinancialYear) {
    AppData data = store_at(1);
    Profile other = record_defaults<Profile>();
    other.id = "comp-2";
    other.invoice_prefix = "INV-";
    data.companies = {data.profile, other};
    struct Step {
        const Profile& company;
        int year;
        const char* number;
    };
    const Step steps[] = {
        {data.profile, 2026, "INV-0001"}, {other, 2026, "INV-0001"}, {data.profile, 2026, "INV-0002"},
        {data.profile, 2027, "INV-0001"}, {other, 2026, "INV-0002"}, {data.profile, 2026, "INV-0003"},
        {data.profile, 2027, "INV-0002"},
    };
    for (const Step& s : steps) {
        Document d = doc("sale_invoice");
        d.company_id = s.company.id;
        d.date = std::to_string(s.year) + "-07-01";
        EXPECT_EQ(assign_number(d, Series{"sale_invoice", s.company, s.year}, data, data.number_series, true),
                  NumberOutcome::assigned);
        EXPECT_EQ(d.invoice_number, s.number) << s.company.id << " " << s.year;
        data.documents.push_back(d);
    }
    EXPECT_EQ(counter(data, "sale_invoice", "2027-28"), 3u);
}

// A store written before series had counters continues each series after
// the highest number it holds, whatever the old shared counter said.
TEST(Numbering, SeriesWithoutCounterContinuesAfterItsHighestNumber) {
    AppData data = store_at(40);
    auto held = [](std::string id, std::string type, std::string number, std::string date) {
        Document d = stored(std::move(id), std::move(type), "comp-1", std::move(number));
        d.date = std::move(date);
        return d;
    };
    data.documents = {
        held("a", "sale_invoice", "INV-0012", "2026-05-01"), held("b", "sale_invoice", "INV-0019", "2026-06-01"),
        held("c", "sale_invoice", "INV-0017", "2026-06-02"), held("d", "credit_note", "CN-2026-0013", "2026-06-03"),
        held("e", "sale_invoice", "INV-0099", "2025-12-01"),  // last financial year
        held("f", "sale_invoice", "MANUAL-7", "2026-06-04"),  // not of the series' form
        held("g", "sale_invoice", "INV-00A1", "2026-06-05"),
    };
    EXPECT_EQ(preview_number(series("sale_invoice", data), data), "INV-0020");
    EXPECT_EQ(preview_number(series("credit_note", data), data), "CN-2026-0014");
    EXPECT_EQ(preview_number(series("debit_note", data), data), "DN-2026-0001");
    EXPECT_EQ(preview_number(series("sale_invoice", data, 2025), data), "INV-0100");
    EXPECT_EQ(preview_number(series("sale_invoice", data, 2027), data), "INV-0001");
}

// A draft takes nothing from the series, so deleting it leaves no gap.
TEST(Numbering, DraftsAreNumberedWhenIssued) {
    AppData data = store_at(1);
    Document draft = doc("sale_invoice");
    draft.status = "Draft";
    EXPECT_EQ(assign_number(draft, series("sale_invoice", data), data, data.number_series, true), NumberOutcome::kept);
    EXPECT_EQ(draft.invoice_number, "");

    // The editor's preview sent back with a new draft is not the draft's number.
    Document previewed = doc("sale_invoice", preview_number(series("sale_invoice", data), data));
    previewed.status = "Draft";
    EXPECT_EQ(assign_number(previewed, series("sale_invoice", data), data, data.number_series, true),
              NumberOutcome::kept);
    EXPECT_EQ(previewed.invoice_number, "");

    // A number the user typed on a draft stays.
    Document typed = doc("sale_invoice", "SPECIAL-1");
    typed.status = "Draft";
    assign_number(typed, series("sale_invoice", data), data, data.number_series, true);
    EXPECT_EQ(typed.invoice_number, "SPECIAL-1");
    EXPECT_EQ(counter(data, "sale_invoice"), 0u);  // nothing counted yet

    Document issued = doc("sale_invoice");
    EXPECT_EQ(assign_number(issued, series("sale_invoice", data), data, data.number_series, true),
              NumberOutcome::assigned);
    EXPECT_EQ(issued.invoice_number, "INV-0001");

    // Issuing the first draft later numbers it next.
    draft.status = "Issued";
    EXPECT_EQ(assign_number(draft, series("sale_invoice", data), data, data.number_series, false),
              NumberOutcome::assigned);
    EXPECT_EQ(draft.invoice_number, "INV-0002");
}

TEST(Numbering, AutomaticNumbersStayWithinSixteenCharacters) {
    struct Case {
        const char* prefix;
        std::uint64_t next;
        const char* number;  // nullptr: refused
    };
    const Case cases[] = {
        {"ACME/26-27/", 99999, "ACME/26-27/99999"},  // exactly 16
        {"ACME/26-27/", 100000, nullptr},           {"ABCDEFGHIJKL", 9999, "ABCDEFGHIJKL9999"},
        {"ABCDEFGHIJKL", 10000, nullptr},           {"INV-", 999999999999, "INV-999999999999"},
    };
    for (const Case& c : cases) {
        AppData data = store_at(1, c.prefix);
        set_counter(data, "sale_invoice", c.next);
        Document d = doc("sale_invoice");
        const NumberOutcome outcome = assign_number(d, series("sale_invoice", data), data, data.number_series, true);
        if (c.number) {
            EXPECT_EQ(outcome, NumberOutcome::assigned);
            EXPECT_EQ(d.invoice_number, c.number);
        } else {
            EXPECT_EQ(outcome, NumberOutcome::too_long) << c.prefix;
            EXPECT_EQ(d.invoice_number, "");
            EXPECT_EQ(counter(data, "sale_invoice"), c.next);
            const std::string message = too_long_message(series("sale_invoice", data), data);
            EXPECT_NE(message.find("shorten the prefix \"" + std::string(c.prefix) + "\""), std::string::npos)
                << message;
        }
    }
}

TEST(Numbering, SeriesOfADocumentFollowsItsDateAndCompany) {
    AppData data = store_at(1);
    Profile other = record_defaults<Profile>();
    other.id = "comp-2";
    other.invoice_prefix = "OTH-";
    data.companies = {data.profile, other};
    struct Case {
        const char* date;
        const char* company;
        const char* type;
        const char* preview;
    };
    const Case cases[] = {
        {"2027-05-10", "", "credit_note", "CN-2027-0001"},
        {"2027-03-31", "", "credit_note", "CN-2026-0001"},
        {"2026-04-01", "", "debit_note", "DN-2026-0001"},
        {"not a date", "", "credit_note", "CN-2030-0001"},  // today's year, as passed in
        {"2026-05-01", "comp-2", "sale_invoice", "OTH-0001"},
        {"2026-05-01", "comp-1", "sale_invoice", "INV-0001"},
        {"2026-05-01", "comp-gone", "sale_invoice", "INV-0001"},  // an unknown company: the active one's record
    };
    for (const Case& c : cases) {
        Document d = doc(c.type);
        d.date = c.date;
        d.company_id = c.company;
        EXPECT_EQ(preview_number(series_of(d, data, "2030-06-01"), data), c.preview) << c.date << " " << c.company;
    }
}

TEST(Numbering, PreviewSkipsNumbersHeldInTheSameSeries) {
    AppData data = store_at(1);
    set_counter(data, "sale_invoice", 3);
    set_counter(data, "quotation", 3);
    data.documents = {
        stored("d1", "sale_invoice", "comp-1", "INV-0003"),
        stored("d2", "sale_invoice", "", "INV-0004"),        // no company: the active one's
        stored("d3", "quotation", "comp-1", "INV-0005"),     // another type
        stored("d4", "sale_invoice", "comp-2", "INV-0005"),  // another company
    };
    EXPECT_EQ(preview_number(series("sale_invoice", data), data), "INV-0005");
    EXPECT_EQ(preview_number(series("quotation", data), data), "QT-2026-0003");
    // The same through the document index.
    const DocumentIndex index(data);
    EXPECT_EQ(preview_number(series("sale_invoice", data), data, &index), "INV-0005");
    EXPECT_EQ(preview_number(series("quotation", data), data, &index), "QT-2026-0003");

    Document d = doc("sale_invoice");
    EXPECT_EQ(assign_number(d, series("sale_invoice", data), data, data.number_series, true), NumberOutcome::assigned);
    EXPECT_EQ(d.invoice_number, "INV-0005");
    EXPECT_EQ(counter(data, "sale_invoice"), 6u);
}

// A long run of numbers already held past the counter (numbers typed in by
// hand, an import) is skipped whole, however long it is.
TEST(Numbering, PreviewSkipsALongRunOfHeldNumbers) {
    AppData data = store_at(1);
    set_counter(data, "sale_invoice", 3);
    for (int n = 3; n <= 12; ++n) {
        const std::string number = std::string("INV-00") + (n < 10 ? "0" : "") + std::to_string(n);
        data.documents.push_back(stored("d" + std::to_string(n), "sale_invoice", "comp-1", number));
    }
    EXPECT_EQ(preview_number(series("sale_invoice", data), data), "INV-0013");
}

TEST(Numbering, NumberHolder) {
    AppData data = store_at(1);
    data.documents = {
        stored("d1", "sale_invoice", "comp-1", "INV-0003"),
        stored("d2", "credit_note", "comp-1", "CN-1"),
        stored("d3", "sale_invoice", "comp-2", "INV-0009"),
    };
    struct Case {
        Document doc;
        const char* holder;  // nullptr: free
    };
    const Case cases[] = {
        {stored("new", "sale_invoice", "comp-1", "INV-0003"), "d1"},
        {stored("new", "sale_invoice", "", "INV-0003"), "d1"},
        {stored("d1", "sale_invoice", "comp-1", "INV-0003"), nullptr},  // itself
        {stored("new", "sale_invoice", "comp-1", "inv-0003"), "d1"},    // letters compare without case
        {stored("new", "quotation", "comp-1", "INV-0003"), nullptr},
        {stored("new", "sale_invoice", "comp-1", "INV-0009"), nullptr},
        {stored("new", "sale_invoice", "comp-2", "INV-0009"), "d3"},
        {stored("new", "credit_note", "comp-1", "CN-1"), "d2"},
        // The stored ones are dated in 2026-27: a series starts again each year.
        {dated(stored("new", "sale_invoice", "comp-1", "INV-0003"), "2027-05-10"), nullptr},
        {dated(stored("new", "sale_invoice", "comp-1", "INV-0003"), "2027-03-31"), "d1"},
    };
    const DocumentIndex index(data);
    for (const Case& c : cases) {
        // Reading every document, and through the document index.
        for (const DocumentIndex* through : {static_cast<const DocumentIndex*>(nullptr), &index}) {
            const Document* holder = number_holder(c.doc, data, through);
            EXPECT_EQ(holder ? holder->id : std::string("(free)"), c.holder ? c.holder : "(free)")
                << c.doc.id << " " << c.doc.doc_type << " " << c.doc.invoice_number << (through ? " (index)" : "");
        }
    }
}

TEST(Numbering, GstNumberFormAndPrefixes) {
    struct Case {
        const char* number;
        bool valid;
    };
    const Case numbers[] = {
        {"INV-0001", true},
        {"INV/26-27/0001", true},
        {"1234567890123456", true},
        {"12345678901234567", false},
        {"", false},
        {"INV 0001", false},
        {"INV_0001", false},
        {"INV-०१", false},
        {"a/b-C", true},
        {"INV-001", true},
        {"2025/26/0001", true},
        {"ABCDEFGHIJ123456", true},
        {"ABCDEFGHIJ1234567", false},
        {"INV#1", false},
        {"INV-0001 ", false},
        {" INV-0001", false},
        {"INV.0001", false},
        {"INV\\0001", false},
        {"INV/2025/LONG-NUMBER-13", false},
    };
    for (const Case& c : numbers) EXPECT_EQ(valid_gst_number(c.number), c.valid) << c.number;

    struct Prefix {
        const char* prefix;
        bool accepted;
    };
    const Prefix prefixes[] = {
        {"INV-", true},           {"", true},          {"ABCDEFGHIJKL", true},    // leaves exactly 4
        {"ABCDEFGHIJKLM", false}, {"INV/{FY}/", true}, {"INVOICE/{FY}/", false},  // 13 once written
        {"INV {FY}", false},      {"INV#", false},     {"{fy}", false},
    };
    for (const Prefix& c : prefixes) EXPECT_EQ(!invoice_prefix_problem(c.prefix), c.accepted) << c.prefix;
}

TEST(Numbering, OwnNumbersAreKept) {
    AppData data = store_at(1);
    set_counter(data, "sale_invoice", 4);
    Document mine = doc("sale_invoice", "MY-77");
    EXPECT_EQ(assign_number(mine, series("sale_invoice", data), data, data.number_series, true), NumberOutcome::kept);
    EXPECT_EQ(mine.invoice_number, "MY-77");

    // An edited document that still carries the preview is not new: it keeps its number.
    Document edited = doc("sale_invoice", "INV-0004");
    EXPECT_EQ(assign_number(edited, series("sale_invoice", data), data, data.number_series, false),
              NumberOutcome::kept);

    // The preview of another type is just a number of one's own.
    Document other = doc("quotation", "INV-0004");
    EXPECT_EQ(assign_number(other, series("quotation", data), data, data.number_series, true), NumberOutcome::kept);
    EXPECT_EQ(counter(data, "sale_invoice"), 4u);
    EXPECT_EQ(counter(data, "quotation"), 0u);
}

TEST(Numbering, NewDocumentWithThePreviewConsumesIt) {
    AppData data = store_at(1);
    set_counter(data, "sale_invoice", 4);
    Document first = doc("sale_invoice", preview_number(series("sale_invoice", data), data));
    EXPECT_EQ(assign_number(first, series("sale_invoice", data), data, data.number_series, true),
              NumberOutcome::consumed);
    EXPECT_EQ(first.invoice_number, "INV-0004");
    EXPECT_EQ(counter(data, "sale_invoice"), 5u);

    // The editor's next new document previews, and gets, a different number.
    Document second = doc("sale_invoice", preview_number(series("sale_invoice", data), data));
    EXPECT_EQ(assign_number(second, series("sale_invoice", data), data, data.number_series, true),
              NumberOutcome::consumed);
    EXPECT_EQ(second.invoice_number, "INV-0005");
    EXPECT_EQ(counter(data, "sale_invoice"), 6u);
}

TEST(Numbering, PreviewChangesNothing) {
    AppData data = store_at(1);
    set_counter(data, "inward_payment", 9);
    EXPECT_EQ(preview_number(series("inward_payment", data), data), "RCP-2026-0009");
    EXPECT_EQ(preview_number(series("inward_payment", data), data), "RCP-2026-0009");
    EXPECT_EQ(preview_number(series("", data), data), "INV-0001");
    EXPECT_EQ(counter(data, "inward_payment"), 9u);
    EXPECT_EQ(data.number_series.size(), 1u);
}

TEST(Numbering, ExhaustedCounterHandsOutNothing) {
    const std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
    AppData data = store_at(1, "");
    set_counter(data, "sale_invoice", max);
    Document d = doc("sale_invoice");
    EXPECT_EQ(assign_number(d, series("sale_invoice", data), data, data.number_series, true), NumberOutcome::exhausted);
    EXPECT_EQ(d.invoice_number, "");
    EXPECT_EQ(counter(data, "sale_invoice"), max);

    // A number of one's own still saves.
    Document own = doc("sale_invoice", "X-1");
    EXPECT_EQ(assign_number(own, series("sale_invoice", data), data, data.number_series, true), NumberOutcome::kept);
}

TEST(FinancialYear, OfDatesAndLabels) {
    struct Case {
        const char* date;
        int year;
    };
    const Case cases[] = {
        {"2027-05-10", 2027}, {"2027-03-31", 2026}, {"2026-04-01", 2026},       {"2027-01-01", 2026},
        {"2026-12-31", 2026}, {"", 2030},           {"2027-13-01", 2030},       {"2027-5-10", 2030},
        {"10/05/2027", 2030}, {"2027-04-00", 2030}, {"2027-04-01T00:00", 2030},
    };
    for (const Case& c : cases) EXPECT_EQ(financial_year_of(c.date, "2030-06-01"), c.year) << c.date;
    EXPECT_EQ(financial_year_of("junk", "also junk"), 2026);

    EXPECT_EQ(financial_year_label(2026), "2026-27");
    EXPECT_EQ(financial_year_label(2099), "2099-00");
    EXPECT_EQ(financial_year_short(2026), "26-27");
    EXPECT_EQ(financial_year_short(2009), "09-10");
}

}  // namespace
}  // namespace cq
