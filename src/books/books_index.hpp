// The books index: for every issued bill, receipt, payment and note, what it
// owes or pays and against which bill, grouped per company, side and party.
// The store keeps it beside the documents and brings it up to date at the end
// of every write, under the same lock, so balances, the outstanding list and a
// party's ledger cost what they show and not the whole store.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "books/balances.hpp"
#include "store/derived_index.hpp"
#include "store/document_write.hpp"
#include "store/records.hpp"

namespace cq {

class BooksIndex final : public DerivedIndex {
public:
    // What the books need of one document (all of them, in the store's order).
    struct Entry {
        std::string id, doc_type, company, party, name, gstin, phone, number, date, due_date, status, ref_doc_no;
        OptString customer_id;
        std::int64_t grand_total = 0;
        std::int64_t paid_on_bill = 0;  // paid on the bill itself (bill_payments.hpp)
        std::vector<Settlement> settlements;
        bool operator==(const Entry&) const = default;
    };
    // A change of a bill's balance on a day: positive lowers it (payments,
    // credit notes), negative raises it (debit notes).
    struct Move {
        std::int64_t day;
        std::int64_t amount;
    };
    // One party's documents on one side of one company, by date then position.
    struct PartyBooks {
        std::vector<std::uint32_t> documents;  // every issued document of the party on this side
        std::vector<std::uint32_t> bills;      // the bills among them
        bool operator==(const PartyBooks&) const = default;
    };

    BooksIndex() = default;
    explicit BooksIndex(const AppData& data) { update(data); }

    // Brings the index in line with `data`. Cheap when nothing changed.
    void update(const AppData& data);
    // The same after a write that changed only the documents named in
    // `named`, at a cost that grows with the change: a document put anew
    // where it stands, or added at the end, is taken out of the books and put
    // back with what follows from it (the notes naming an invoice's number,
    // the bills a note or payment counts against, the payments settling a
    // bill). Documents removed, at the positions `dropped` lists in the
    // order they left, are taken out the same way and
    // the later positions move up. A write that removed documents and also
    // put some, or changed the active company, brings the whole index up as
    // update() does.
    void update_named(const AppData& data, const std::set<std::string, std::less<>>& named,
                      const std::vector<std::size_t>& dropped = {});

    // As a store's index: update() and update_named().
    void on_write(const AppData& data) override { update(data); }
    void on_recorded_write(const AppData& data, const ChangeNotes& notes, const DocumentsShape& shape) override {
        update_named(data, notes.documents, shape.dropped);
    }
    // How many times the index was built over every document: once per
    // update() that found a change, and for each write update_named() could
    // not follow.
    std::size_t full_builds() const { return full_builds_; }

    const std::vector<Entry>& entries() const { return entries_; }
    // Where the document with this id stands in the store's list, or nullopt.
    std::optional<std::size_t> position_of(std::string_view id) const;
    // The figures of the bill with this id, or nullptr when it is not an
    // issued bill (drafts, cancelled ones, debit notes folded into an invoice).
    const BillFigures* figures(std::string_view id) const;
    // The same less what the stored receipt or payment `payment_id` settles
    // of it (all of figures() when that one is not stored or settles none).
    std::optional<BillFigures> figures_leaving_out(std::string_view bill_id, std::string_view payment_id) const;
    // What a bill answers about its payment, as the JSON members
    // "amount_paid":..,"balance_due":..,"payment_status":".." (no braces);
    // empty text for a document that is not a bill or not stored. A bill
    // outside the books answers its own payment only: a draft what is left
    // of its total and no status, a cancelled bill nothing due, a debit note
    // folded into the invoice it names nothing due of its own.
    std::string balance_members(std::string_view id, std::string_view today) const;

    // The bill's figures as they stood at the end of `day`.
    BillFigures figures_on(std::uint32_t position, std::int64_t day) const;
    // What a receipt, payment or credit note leaves unsettled (a credit to the
    // party's account), in paise; 0 for other documents.
    std::int64_t on_account(std::uint32_t position) const { return on_account_[position]; }
    // A document's day number (its date), or nullopt when it has none.
    std::optional<std::int64_t> day_of(std::uint32_t position) const { return days_[position]; }

    // The parties of a company on a side, by party key ("id:.." or "name:..").
    const std::map<std::string, PartyBooks, std::less<>>* parties(std::string_view company, Side side) const;
    const PartyBooks* party(std::string_view company, Side side, std::string_view key) const;

private:
    // Where a document stands in the books.
    struct Place {
        bool counted = false;                 // issued, of a type the books hold
        bool bill = false;                    // a bill of its own (not a note folded into an invoice)
        std::optional<std::uint32_t> target;  // the invoice a counted note adjusts
    };

    void rebuild();
    // Takes entry `position` out of the books, puts `fresh` in its place and
    // brings up everything that depends on it.
    void restate(std::uint32_t position, Entry fresh);
    // Takes the document at `position` out of the books and the index, and
    // moves every later one up.
    void remove_at(std::uint32_t position);
    bool counted(std::uint32_t position) const;
    std::optional<std::uint32_t> note_target(std::uint32_t position) const;
    // The lookups by number and by settled bill, for a counted document.
    void add_to_lookups(std::uint32_t position);
    void remove_from_lookups(std::uint32_t position);
    // The party's lists, by date then position.
    void add_to_party(std::uint32_t position);
    void remove_from_party(std::uint32_t position);
    // The bills a counted note or payment counts against (each once).
    std::vector<std::uint32_t> shares_of(std::uint32_t position) const;
    // What document `position` adds to bill `bill`'s figures.
    void add_share(std::uint32_t position, std::uint32_t bill);
    // A bill's figures from itself and every document counting against it.
    void count_bill(std::uint32_t bill);
    void open_bill(std::uint32_t position);
    void count_on_account(std::uint32_t position);

    std::vector<Entry> entries_;
    std::string active_;  // the company of documents without one
    std::vector<std::optional<std::int64_t>> days_;
    std::vector<Place> places_;
    std::unordered_map<std::string, std::uint32_t> at_;       // document id -> position
    std::unordered_map<std::string, std::uint32_t> bill_at_;  // bill id -> position
    std::vector<BillFigures> figures_;                        // per position (bills only)
    std::vector<std::vector<Move>> moves_;                    // per position (bills only)
    std::vector<std::int64_t> on_account_;                    // per position
    std::map<std::string, std::map<std::string, PartyBooks, std::less<>>, std::less<>> parties_;  // company '\n' side
    // Positions of counted documents, ascending: sale invoices by company
    // '\n' number, notes by company '\n' the number they name, receipts and
    // payments by the id of each bill they settle.
    std::unordered_map<std::string, std::vector<std::uint32_t>> invoices_;
    std::unordered_map<std::string, std::vector<std::uint32_t>> notes_naming_;
    std::unordered_map<std::string, std::vector<std::uint32_t>> payments_naming_;
    std::size_t full_builds_ = 0;
};

}  // namespace cq
