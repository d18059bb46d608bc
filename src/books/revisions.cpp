#include "books/revisions.hpp"

#include <chrono>
#include <cstdio>

#include "books/document_rules.hpp"
#include "gst_engine/doc_types.hpp"
#include "store/clock.hpp"
#include "store/failure_kind.hpp"

namespace cq {

namespace {

// An RFC 3339 time as the server writes it ("2026-03-05T08:37:12.120+00:00"),
// to the second; nullopt when it is not one.
std::optional<std::chrono::system_clock::time_point> parse_utc(std::string_view text) {
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    if (text.size() < 19 ||
        std::sscanf(std::string(text.substr(0, 19)).c_str(), "%4d-%2d-%2dT%2d:%2d:%2d", &y, &mo, &d, &h, &mi, &s) != 6)
        return std::nullopt;
    using namespace std::chrono;
    const year_month_day day{year{y}, month{static_cast<unsigned>(mo)}, std::chrono::day{static_cast<unsigned>(d)}};
    if (!day.ok() || h > 23 || mi > 59 || s > 60) return std::nullopt;
    return sys_days{day} + hours{h} + minutes{mi} + seconds{s};
}

// " at 14:02", " at 14:02 on 05-03-2026" for another day than today, "" when unknown.
std::string when(const Document& stored) {
    const auto t = parse_utc(stored.updated_at);
    if (!t) return "";
    std::string text = " at " + local_time_text(*t, "%H:%M");
    if (local_date(*t) != local_date_now()) text += " on " + local_time_text(*t, "%d-%m-%Y");
    return text;
}

// What the stored version shows happened since the copy was loaded.
std::string what_happened(const Document& stored, const Document& sent) {
    if (stored.status == kCancelled && sent.status != kCancelled) return "cancelled";
    if (stored.status == kIssued && sent.status == kDraft) return "issued";
    return "saved again";
}

// A type whose status changes reach the returns or the stock: sale and
// purchase invoices, credit and debit notes.
bool is_tax_document_type(std::string_view doc_type) {
    const DocType* type = find_doc_type(doc_type);
    return type != nullptr && (type->gst_number || type->stock != StockMove::none);
}

}  // namespace

RevisionCheck check_revision(std::uint64_t sent, std::uint64_t stored) {
    if (sent == stored) return RevisionCheck::current;
    if (sent == 0) return RevisionCheck::unnamed;
    return RevisionCheck::stale;
}

std::string stale_document_message(const Document& stored, const Document& sent) {
    return "This " + doc_type_name(stored.doc_type) + " was changed since you opened it (" +
           what_happened(stored, sent) + when(stored) + "). Reload it to see the change.";
}

std::string stale_record_message(std::string_view kind_name) {
    return "This " + std::string(kind_name) + " was changed since you opened it. Reload it to see the change.";
}

std::optional<std::string> unnamed_status_change_problem(const Document& stored, const Document& sent) {
    if (sent.status == stored.status || !is_tax_document_type(stored.doc_type)) return std::nullopt;
    const std::string name = doc_type_name(stored.doc_type);
    return "This " + name + " is " + (stored.status == kDraft ? "a draft" : stored.status) +
           " and the save does not say which version of it was opened (its revision), so it cannot be " +
           (sent.status == kCancelled ? "cancelled"
            : sent.status == kIssued  ? "issued"
                                      : "changed to " + sent.status) +
           " this way. Reload the " + name + " and save it again.";
}

void settle_document_revision(Document& sent, const Document* stored) {
    if (stored != nullptr) {
        switch (check_revision(sent.revision, stored->revision)) {
            case RevisionCheck::current: break;
            case RevisionCheck::stale: throw Failure(FailureKind::conflict, stale_document_message(*stored, sent));
            case RevisionCheck::unnamed:
                if (auto problem = unnamed_status_change_problem(*stored, sent))
                    throw Failure(FailureKind::refused, *problem);
                break;
        }
    }
    sent.revision = next_revision(stored ? &stored->revision : nullptr);
}

template <class R>
void settle_record_revision(R& sent, const R* stored, std::string_view kind_name) {
    if (stored != nullptr && check_revision(sent.revision, stored->revision) == RevisionCheck::stale)
        throw Failure(FailureKind::conflict, stale_record_message(kind_name));
    sent.revision = next_revision(stored ? &stored->revision : nullptr);
}

template void settle_record_revision(Party&, const Party*, std::string_view);
template void settle_record_revision(Product&, const Product*, std::string_view);
template void settle_record_revision(Transporter&, const Transporter*, std::string_view);
template void settle_record_revision(Profile&, const Profile*, std::string_view);

}  // namespace cq
