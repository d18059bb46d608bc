#include "api/document_query_params.hpp"

#include <string>

#include "api/query_params.hpp"
#include "books/eway_bill_save.hpp"
#include "store/calendar_date.hpp"

namespace cq {
namespace {

constexpr std::size_t kMaxPageSize = 1000;

std::string date_param(const Request& req, std::string_view name) {
    std::string date = query_param(req.query, name).value_or("");
    if (!date.empty() && !is_calendar_date(date))
        throw Failure(FailureKind::refused, std::string(name) + " must be a date written YYYY-MM-DD");
    return date;
}

}  // namespace

DocumentQuery document_query_of(const Request& req, std::string_view default_sort) {
    DocumentQuery q;
    q.limit = whole_number_param(req.query, "limit", 0, kMaxPageSize);
    q.offset = whole_number_param(req.query, "offset", 0, 999'999'999);
    q.text = query_param(req.query, "q").value_or("");
    q.type = query_param(req.query, "type").value_or("");
    q.status = query_param(req.query, "status").value_or("");
    q.from = date_param(req, "from");
    q.to = date_param(req, "to");
    const std::string sort = query_param(req.query, "sort").value_or(std::string(default_sort));
    if (sort != "newest" && sort != "oldest") throw Failure(FailureKind::refused, "sort must be newest or oldest");
    q.newest_first = sort == "newest";
    return q;
}

bool eway_due_param(const Request& req) {
    const std::string eway = query_param(req.query, "eway").value_or("");
    if (!eway.empty() && eway != "due") throw Failure(FailureKind::refused, "eway must be due");
    return eway == "due";
}

bool einvoice_due_param(const Request& req) {
    const std::string due = query_param(req.query, "einvoice").value_or("");
    if (!due.empty() && due != "due") throw Failure(FailureKind::refused, "einvoice must be due");
    return due == "due";
}

void keep_due(DocumentQuery& query, const AppData& data, bool eway_due, bool einvoice_due_only) {
    if (!eway_due && !einvoice_due_only) return;
    query.keep = [&data, eway_due, einvoice_due_only](std::size_t at) {
        if (at >= data.documents.size()) return false;
        const Document& doc = data.documents[at];
        return (!eway_due || eway_bill_due(doc, data)) && (!einvoice_due_only || einvoice_due(doc, data));
    };
}

}  // namespace cq
