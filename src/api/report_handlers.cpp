#include "api/report_handlers.hpp"

#include <nlohmann/json.hpp>

#include "api/failure_status.hpp"
#include "api/report_params.hpp"
#include "reports/daybook.hpp"
#include "reports/gstr1_portal.hpp"
#include "reports/gstr3b.hpp"
#include "reports/report_tables.hpp"

namespace cq {
namespace {

using Json = nlohmann::ordered_json;

Json cell_json(const Cell& cell) {
    if (const auto* text = std::get_if<std::string>(&cell)) return *text;
    if (const auto* number = std::get_if<double>(&cell)) return *number;
    return nullptr;
}

Json cells_json(const std::vector<Cell>& cells) {
    Json out = Json::array();
    for (const Cell& c : cells) out.push_back(cell_json(c));
    return out;
}

const char* kind_name(ColumnKind kind) {
    switch (kind) {
        case ColumnKind::money: return "money";
        case ColumnKind::quantity: return "quantity";
        case ColumnKind::rate: return "rate";
        case ColumnKind::count: return "count";
        case ColumnKind::date: return "date";
        case ColumnKind::text: break;
    }
    return "text";
}

Json table_json(const Table& t) {
    Json columns = Json::array();
    for (const Column& c : t.columns) columns.push_back({{"heading", c.heading}, {"kind", kind_name(c.kind)}});
    Json rows = Json::array();
    for (const auto& r : t.rows) rows.push_back(cells_json(r));
    return {{"id", t.id},
            {"title", t.title},
            {"columns", std::move(columns)},
            {"rows", std::move(rows)},
            {"row_ids", t.row_ids},
            {"footer", cells_json(t.footer)}};
}

// `less_tax`: tax within the parts that is not the company's to pay.
Json card_json(std::initializer_list<const SectionTotal*> parts, const TaxSplit& less_tax = {}) {
    SectionTotal sum;
    for (const SectionTotal* p : parts) {
        sum.count += p->count;
        sum.value += p->value;
        sum.amounts.add(p->amounts);
    }
    return {{"count", sum.count},
            {"value", to_rupees(sum.value)},
            {"taxable", to_rupees(sum.amounts.taxable)},
            {"tax", to_rupees(sum.amounts.tax() - less_tax.tax())}};
}

Json money_card(const DayBookCard& c) { return {{"total", to_rupees(c.total)}, {"count", c.count}}; }

Json heads_json(const TaxHeads& h) {
    return {{"iamt", to_rupees(h.igst)},
            {"camt", to_rupees(h.cgst)},
            {"samt", to_rupees(h.sgst)},
            {"csamt", to_rupees(h.cess)}};
}

// Table 6.1 as figures: each head of the liability other than reverse
// charge with the credit of each head that pays it and its cash, the
// reverse-charge tax (all cash), the cash in all and the credit carried forward.
Json payment_json(const Gstr3bReport& r) {
    Json other = Json::array();
    const std::pair<const char*, const HeadPayment*> heads[] = {
        {"igst", &r.payment.igst}, {"cgst", &r.payment.cgst}, {"sgst", &r.payment.sgst}, {"cess", &r.payment.cess}};
    for (const auto& [name, h] : heads) {
        other.push_back({{"head", name},
                         {"payable", to_rupees(h->payable)},
                         {"igst_credit", to_rupees(h->igst_credit)},
                         {"cgst_credit", to_rupees(h->cgst_credit)},
                         {"sgst_credit", to_rupees(h->sgst_credit)},
                         {"cess_credit", to_rupees(h->cess_credit)},
                         {"cash", to_rupees(h->cash)}});
    }
    const TaxHeads cash = r.cash();
    return {{"other_than_reverse_charge", std::move(other)},
            {"reverse_charge", heads_json(r.reverse_charge_cash)},
            {"cash", heads_json(cash)},
            {"cash_total", to_rupees(add_paise(add_paise(cash.igst, cash.cgst), add_paise(cash.sgst, cash.cess)))},
            {"credit_left", heads_json(r.payment.credit_left)}};
}

}  // namespace

Response handle_gstr1_report(AppState& state, const Request& req) {
    const std::string from = required_date(req, "from"), to = required_date(req, "to");
    const Gstr1Report r = state.store.read([&](const AppData& d) { return build_gstr1(d, from, to); });
    Json tables = Json::array();
    for (const Table& t : gstr1_tables(r)) tables.push_back(table_json(t));
    Json out{{"from", r.from},
             {"to", r.to},
             {"gstin", r.gstin},
             {"cards",
              {{"b2b", card_json({&r.b2b_total})},
               {"b2c", card_json({&r.b2cl_total, &r.b2cs_total})},
               {"cdn", card_json({&r.cdnr_total, &r.cdnur_total})},
               {"exp", card_json({&r.exp_total})},
               // The total liability leaves out tax the recipients pay under reverse charge.
               {"total", card_json({&r.total}, r.reverse_charge)}}},
             {"tables", std::move(tables)}};
    return Response::json(out.dump());
}

Response handle_gstr1_portal(AppState& state, const Request& req) {
    const std::string fp = optional_param(req, "period");
    const DateRange range = required_period(req);
    const Gstr1Report r = state.store.read([&](const AppData& d) { return build_gstr1(d, range.from, range.to); });
    if (r.gstin.empty()) throw Failure(FailureKind::refused, "the active company has no GSTIN");
    if (!r.missing_hsn.empty()) {
        // The portal refuses an empty HSN code: name the documents to mend.
        std::string numbers;
        Json documents = Json::array();
        for (const DocumentToFix& d : r.missing_hsn) {
            numbers += (numbers.empty() ? "" : ", ") + d.number;
            documents.push_back({{"id", d.doc_id}, {"number", d.number}});
        }
        const Json body{
            {"error", "Lines without an HSN/SAC code in " + numbers + ": add the codes, then download again"},
            {"documents", std::move(documents)}};
        return Response::json(failure_status(FailureKind::conflict), body.dump());
    }
    return Response::attachment("application/json; charset=utf-8", gstr1_portal_file_name(r, fp),
                                gstr1_portal_json(r, fp));
}

Response handle_gstr3b_report(AppState& state, const Request& req) {
    const std::string fp = optional_param(req, "period");
    const DateRange range = required_period(req);
    const Gstr3bReport r = state.store.read([&](const AppData& d) { return build_gstr3b(d, range.from, range.to); });
    Json tables = Json::array();
    for (const Table& t : gstr3b_tables(r)) tables.push_back(table_json(t));
    Json out{{"period", fp},
             {"from", r.from},
             {"to", r.to},
             {"gstin", r.gstin},
             {"return", Json::parse(gstr3b_portal_json(r, fp))},
             {"payment", payment_json(r)},
             {"tables", std::move(tables)}};
    return Response::json(out.dump());
}

Response handle_gstr3b_portal(AppState& state, const Request& req) {
    const std::string fp = optional_param(req, "period");
    const DateRange range = required_period(req);
    const Gstr3bReport r = state.store.read([&](const AppData& d) { return build_gstr3b(d, range.from, range.to); });
    if (r.gstin.empty()) throw Failure(FailureKind::refused, "the active company has no GSTIN");
    return Response::attachment("application/json; charset=utf-8", "GSTR3B_" + r.gstin + "_" + fp + ".json",
                                gstr3b_portal_json(r, fp));
}

Response handle_daybook(AppState& state, const Request& req) {
    const std::string date = required_date(req, "date"), type = optional_param(req, "type");
    const DayBook book = state.store.read([&](const AppData& d) { return build_daybook(d, date, type); });
    Json rows = Json::array();
    for (const DayBookRow& r : book.rows) {
        rows.push_back({{"id", r.doc_id},
                        {"number", r.number},
                        {"doc_type", r.doc_type},
                        {"party", r.party},
                        {"status", r.status},
                        {"amount", to_rupees(r.amount)},
                        {"column", r.debit_column ? "debit" : "credit"},
                        {"counted", r.counted},
                        {"paid_on_bill", r.paid_on_bill},
                        {"modes", r.modes}});
    }
    Json out{{"date", book.date},
             {"type", book.type},
             {"cards",
              {{"sales", money_card(book.sales)},
               {"purchases", money_card(book.purchases)},
               {"receipts", money_card(book.receipts)},
               {"payments", money_card(book.payments)}}},
             {"rows", std::move(rows)},
             {"debit", to_rupees(book.debit)},
             {"credit", to_rupees(book.credit)}};
    return Response::json(out.dump());
}

}  // namespace cq
