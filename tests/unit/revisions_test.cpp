// The revision rule: which saves may go on over a stored record, and what a
// stale or unnamed one is told.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "books/revisions.hpp"
#include "store/clock.hpp"
#include "store/failure_kind.hpp"

namespace cq {
namespace {

TEST(Revisions, ASaveNamesTheStoredRevisionNoneOrAStaleOne) {
    struct Case {
        std::uint64_t sent, stored;
        RevisionCheck expected;
    };
    const Case cases[] = {
        {1, 1, RevisionCheck::current}, {7, 7, RevisionCheck::current}, {0, 0, RevisionCheck::current},
        {0, 1, RevisionCheck::unnamed}, {0, 9, RevisionCheck::unnamed}, {1, 2, RevisionCheck::stale},
        {3, 2, RevisionCheck::stale},   {1, 0, RevisionCheck::stale},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.sent) + " over " + std::to_string(c.stored));
        EXPECT_EQ(check_revision(c.sent, c.stored), c.expected);
    }
    const std::uint64_t stored = 4;
    EXPECT_EQ(next_revision(&stored), 5u);
    EXPECT_EQ(next_revision(nullptr), 1u);
}

Document doc(std::string type, std::string status, std::uint64_t revision) {
    Document d = record_defaults<Document>();
    d.id = "doc-1";
    d.doc_type = std::move(type);
    d.status = std::move(status);
    d.revision = revision;
    return d;
}

TEST(Revisions, TheStaleMessageSaysWhatHappenedAndWhen) {
    struct Case {
        std::string stored_status, sent_status, happened;
    };
    const Case cases[] = {
        {"Cancelled", "Issued", "cancelled"},   {"Cancelled", "Draft", "cancelled"},
        {"Issued", "Draft", "issued"},          {"Issued", "Issued", "saved again"},
        {"Issued", "Cancelled", "saved again"}, {"Draft", "Draft", "saved again"},
        {"Draft", "Issued", "saved again"},     {"Cancelled", "Cancelled", "saved again"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored_status + " stored, " + c.sent_status + " sent");
        Document stored = doc("sale_invoice", c.stored_status, 3);
        stored.updated_at = "2026-03-05T12:00:00.120+00:00";  // the same day in every time zone of India's hours
        const std::string local =
            local_time_text(std::chrono::sys_days{std::chrono::year{2026} / 3 / 5} + std::chrono::hours{12}, "%H:%M");
        EXPECT_EQ(stale_document_message(stored, doc("sale_invoice", c.sent_status, 2)),
                  "This Sale Invoice was changed since you opened it (" + c.happened + " at " + local +
                      " on 05-03-2026). Reload it to see the change.");
    }
    // Today's change is told by its time alone; an unreadable time is left out.
    Document today = doc("credit_note", "Cancelled", 2);
    today.updated_at = rfc3339_utc_now();
    EXPECT_TRUE(std::regex_match(stale_document_message(today, doc("credit_note", "Issued", 1)),
                                 std::regex(R"(This Credit Note was changed since you opened it \(cancelled at )"
                                            R"(\d\d:\d\d\)\. Reload it to see the change\.)")))
        << stale_document_message(today, doc("credit_note", "Issued", 1));
    Document unknown = doc("quotation", "Issued", 2);
    unknown.updated_at = "yesterday";
    EXPECT_EQ(stale_document_message(unknown, doc("quotation", "Issued", 1)),
              "This Quotation was changed since you opened it (saved again). Reload it to see the change.");
    EXPECT_EQ(stale_record_message("customer"),
              "This customer was changed since you opened it. Reload it to see the change.");
}

TEST(Revisions, AnUnnamedSaveMayNotChangeTheStatusOfATaxDocument) {
    struct Case {
        std::string type, stored, sent;
        bool refused;
    };
    const Case cases[] = {
        {"sale_invoice", "Issued", "Cancelled", true},    {"sale_invoice", "Cancelled", "Issued", true},
        {"sale_invoice", "Draft", "Issued", true},        {"credit_note", "Issued", "Cancelled", true},
        {"debit_note", "Issued", "Cancelled", true},      {"purchase_invoice", "Issued", "Cancelled", true},
        {"sale_invoice", "Issued", "Issued", false},      {"sale_invoice", "Draft", "Draft", false},
        {"quotation", "Issued", "Cancelled", false},      {"delivery_challan", "Draft", "Issued", false},
        {"inward_payment", "Issued", "Cancelled", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type + " " + c.stored + " -> " + c.sent);
        EXPECT_EQ(unnamed_status_change_problem(doc(c.type, c.stored, 4), doc(c.type, c.sent, 0)).has_value(),
                  c.refused);
    }
    EXPECT_EQ(unnamed_status_change_problem(doc("sale_invoice", "Issued", 4), doc("sale_invoice", "Cancelled", 0)),
              "This Sale Invoice is Issued and the save does not say which version of it was opened (its revision), "
              "so it cannot be cancelled this way. Reload the Sale Invoice and save it again.");
}

TEST(Revisions, SettlingAStaleSaveThrowsAConflictAndAFreshOneRaisesTheRevision) {
    const Document stored = doc("sale_invoice", "Cancelled", 2);
    Document fresh = doc("sale_invoice", "Cancelled", 2);
    settle_document_revision(fresh, &stored);
    EXPECT_EQ(fresh.revision, 3u);

    Document stale = doc("sale_invoice", "Issued", 1);
    try {
        settle_document_revision(stale, &stored);
        ADD_FAILURE() << "a stale copy was taken";
    } catch (const Failure& f) {
        EXPECT_EQ(f.kind, FailureKind::conflict);
    }
    Document unnamed = doc("sale_invoice", "Issued", 0);
    try {
        settle_document_revision(unnamed, &stored);
        ADD_FAILURE() << "an unnamed status change was taken";
    } catch (const Failure& f) {
        EXPECT_EQ(f.kind, FailureKind::refused);
    }
    Document fresh_new = doc("sale_invoice", "Issued", 5);  // a revision sent with a new record counts for nothing
    settle_document_revision(fresh_new, nullptr);
    EXPECT_EQ(fresh_new.revision, 1u);

    Party stored_party = record_defaults<Party>();
    stored_party.revision = 4;
    Party unnamed_party = record_defaults<Party>();
    settle_record_revision(unnamed_party, &stored_party, "customer");
    EXPECT_EQ(unnamed_party.revision, 5u) << "an older client's save goes on";
    Party stale_party = record_defaults<Party>();
    stale_party.revision = 3;
    EXPECT_THROW(settle_record_revision(stale_party, &stored_party, "customer"), Failure);
}

}  // namespace
}  // namespace cq
