// What a date is: one rule, and every place that takes a date agrees with it.
#include <gtest/gtest.h>

#include "books/balances.hpp"
#include "books/document_rules.hpp"
#include "gst_engine/financial_year.hpp"
#include "reports/gstr1.hpp"
#include "store/backups.hpp"
#include "store/calendar_date.hpp"
#include "store/fields.hpp"

namespace cq {
namespace {

struct DateCase {
    const char* text;
    bool valid;
};

const DateCase kDates[] = {
    // Real days, leap days of leap years included.
    {"2026-11-05", true},
    {"2024-02-29", true},
    {"2000-02-29", true},
    {"2025-01-31", true},
    {"2025-12-31", true},
    {"2026-12-31", true},
    {"2025-04-30", true},
    {"0001-01-01", true},
    {"9999-12-31", true},
    // Days the calendar does not have.
    {"2025-02-29", false},
    {"1900-02-29", false},
    {"2025-02-30", false},
    {"2026-02-30", false},
    {"2025-04-31", false},
    {"2025-06-31", false},
    {"2025-09-31", false},
    {"2025-11-31", false},
    {"2025-01-32", false},
    {"2025-01-00", false},
    {"2026-00-10", false},
    {"2026-13-01", false},
    {"0000-01-01", false},
    // Other ways of writing a date, and text that is none.
    {"31/05/2026", false},
    {"05-11-2026", false},
    {"2026/11/05", false},
    {"2026-11-5", false},
    {"2026-1-05", false},
    {"20261105", false},
    {"2026-11-05T10:00", false},
    {"2026-11-05 ", false},
    {" 2026-11-05", false},
    {"+026-11-05", false},
    {"2026-1a-05", false},
    {"\xEF\xBC\x92"
     "026-11-05",
     false},
    {"", false},
    {"tomorrow", false},
};

TEST(CalendarDate, OnlyRealDaysWrittenYearMonthDay) {
    for (const DateCase& c : kDates) EXPECT_EQ(is_calendar_date(c.text), c.valid) << c.text;

    const std::optional<CalendarDate> d = parse_calendar_date("2024-02-29");
    ASSERT_TRUE(d);
    EXPECT_EQ(d->year, 2024);
    EXPECT_EQ(d->month, 2);
    EXPECT_EQ(d->day, 29);
}

TEST(CalendarDate, DayNumbersCountFromTheFirstOf1970) {
    const std::pair<const char*, std::int64_t> days[] = {
        {"1970-01-01", 0},     {"1969-12-31", -1},      {"1970-03-01", 59},      {"2000-03-01", 11017},
        {"2026-04-01", 20544}, {"0001-01-01", -719162}, {"9999-12-31", 2932896},
    };
    for (const auto& [text, day] : days) EXPECT_EQ(day_number(text), day) << text;
    // Leap days: 2024 and 2000 have one, 1900 and 2026 do not.
    EXPECT_EQ(*day_number("2024-03-01") - *day_number("2024-02-28"), 2);
    EXPECT_EQ(*day_number("2000-03-01") - *day_number("2000-02-28"), 2);
    EXPECT_EQ(*day_number("1900-03-01") - *day_number("1900-02-28"), 1);
    EXPECT_EQ(*day_number("2026-03-01") - *day_number("2026-02-28"), 1);
    for (const DateCase& c : kDates) EXPECT_EQ(day_number(c.text).has_value(), c.valid) << c.text;
}

// The document save, the financial year (numbering), the backup names, the
// portal's date form and the overdue test each take exactly the days above.
TEST(CalendarDate, EveryPlaceThatTakesADateTakesTheSameDays) {
    for (const DateCase& c : kDates) {
        const std::string text = c.text;

        Document doc = record_defaults<Document>();
        doc.doc_type = "quotation";
        doc.status = "Draft";
        doc.date = text;
        const std::optional<std::string> problem = document_input_problem(doc, nullptr);
        EXPECT_EQ(!problem.has_value(), c.valid) << text << ": " << problem.value_or("");

        // A date that is none gives way to today's financial year (1000 here, no case's).
        EXPECT_EQ(financial_year_of(text, "1000-06-01") != 1000, c.valid) << text;

        EXPECT_EQ(backup_date("data-" + text + ".json").has_value(), c.valid) << text;

        // The portal's dd-mm-yyyy form is written for dates only; other text passes as it is.
        EXPECT_EQ(portal_date(text) != text, c.valid) << text;

        // Unpaid and due before today: overdue only when the due date is a date.
        const BillFigures unpaid{100, 0, 0};
        if (text < "2100-01-01") {
            EXPECT_EQ(payment_status(unpaid, text, "2100-01-01") == "Overdue", c.valid) << text;
        }
    }
}

}  // namespace
}  // namespace cq
