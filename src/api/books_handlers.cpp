#include "api/books_handlers.hpp"

#include <algorithm>

#include "api/query_params.hpp"
#include "books/books_index.hpp"
#include "books/statements.hpp"
#include "store/calendar_date.hpp"
#include "store/clock.hpp"
#include "store/company_scope.hpp"

namespace cq {
namespace {

Side side_param(const Request& req, Side fallback) {
    const std::optional<std::string> side = query_param(req.query, "side");
    if (!side || side->empty()) return fallback;
    if (*side == "receivable") return Side::receivable;
    if (*side == "payable") return Side::payable;
    throw Failure(FailureKind::refused, "side must be receivable or payable");
}

std::string date_param(const Request& req, std::string_view name, std::string fallback) {
    const std::optional<std::string> value = query_param(req.query, name);
    if (!value || value->empty()) return fallback;
    if (!is_calendar_date(*value))
        throw Failure(FailureKind::refused, std::string(name) + " must be a date YYYY-MM-DD");
    return *value;
}

// The party key of the customer_id, supplier_id or name parameter, "" for none.
std::string party_param(const Request& req) {
    for (const char* id_name : {"customer_id", "supplier_id"})
        if (auto id = query_param(req.query, id_name); id && !id->empty()) return "id:" + *id;
    if (auto name = query_param(req.query, "name"); name && !name->empty()) return party_key_of_name(*name);
    return {};
}

}  // namespace

Response handle_outstanding(AppState& state, const Request& req) {
    OutstandingQuery query;
    query.side = side_param(req, Side::receivable);
    query.as_of = date_param(req, "as_of", local_date_now());
    query.only_party = party_param(req);
    query.with_documents = query_param(req.query, "documents").value_or("") != "none";
    std::string body = state.store.read_indexed<BooksIndex>([&](const AppData& d, const BooksIndex& books) {
        return outstanding(d, books, active_company(d), query).dump();
    });
    return Response::json(std::move(body));
}

Response handle_ledger(AppState& state, const Request& req) {
    LedgerParty who;
    if (auto id = query_param(req.query, "customer_id"); id && !id->empty()) {
        who.id = *id;
        who.side = Side::receivable;
    } else if (auto sid = query_param(req.query, "supplier_id"); sid && !sid->empty()) {
        who.id = *sid;
        who.side = Side::payable;
    } else if (auto name = query_param(req.query, "name"); name && !name->empty()) {
        who.name = *name;
        who.side = side_param(req, Side::receivable);
    } else {
        throw Failure(FailureKind::refused, "name a party: customer_id, supplier_id or name");
    }
    const std::string from = date_param(req, "from", "");
    const std::string to = date_param(req, "to", "");
    std::string body = state.store.read_indexed<BooksIndex>([&](const AppData& d, const BooksIndex& books) {
        const auto& parties = who.side == Side::receivable ? d.customers : d.suppliers;
        if (!who.id.empty() &&
            std::none_of(parties.begin(), parties.end(), [&](const Party& p) { return p.id == who.id; }))
            throw Failure(FailureKind::not_found,
                          who.side == Side::receivable ? "Customer not found" : "Supplier not found");
        return ledger(d, books, active_company(d), who, from, to).dump();
    });
    return Response::json(std::move(body));
}

}  // namespace cq
