#include "books/filed_months.hpp"

#include <algorithm>
#include <array>

#include "books/document_rules.hpp"
#include "gst_engine/doc_types.hpp"
#include "store/calendar_date.hpp"
#include "store/clock.hpp"
#include "store/company_scope.hpp"

namespace cq {
namespace {

[[noreturn]] void refuse(const std::string& message) { throw Failure(FailureKind::refused, message); }

bool is_month(std::string_view m) { return m.size() == 7 && m[4] == '-' && is_calendar_date(std::string(m) + "-01"); }

// Counted in a return: issued or cancelled (drafts are in none).
bool counts_in_return(const Document& d) { return d.status == kIssued || d.status == kCancelled; }

bool same_items(const std::vector<DocumentItem>& a, const std::vector<DocumentItem>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const DocumentItem &x = a[i], &y = b[i];
        if (x.description != y.description || x.hsn_sac != y.hsn_sac || x.qty != y.qty || x.uom != y.uom ||
            x.tax_rate != y.tax_rate || x.taxable_value != y.taxable_value || x.cgst_amount != y.cgst_amount ||
            x.sgst_amount != y.sgst_amount || x.igst_amount != y.igst_amount || x.cess_amount != y.cess_amount ||
            x.supply_kind != y.supply_kind || x.credit_blocked != y.credit_blocked)
            return false;
    }
    return true;
}

const Profile* company_record(const AppData& data, std::string_view id) {
    for (const Profile& p : data.companies)
        if (p.id == id) return &p;
    return data.profile.id == id ? &data.profile : nullptr;
}

FiledMark checked(const AppData& data, FiledMark mark) {
    if (mark.company_id.empty()) mark.company_id = std::string(active_company(data));
    if (company_record(data, mark.company_id) == nullptr) throw Failure(FailureKind::not_found, "Company not found");
    if (mark.return_type != kGstr1Return && mark.return_type != kGstr3bReturn)
        refuse("return_type must be \"GSTR-1\" or \"GSTR-3B\"");
    if (!is_month(mark.period)) refuse("period must be a month, as YYYY-MM (2026-12)");
    if (!mark.filed_on.empty() && !is_calendar_date(mark.filed_on)) refuse("filed_on must be a date (YYYY-MM-DD)");
    if (mark.ack_no.size() > 64) refuse("ack_no is longer than an acknowledgement number");
    return mark;
}

// "2027-01" of "2026-12".
std::string next_month(const std::string& month) {
    if (!is_month(month)) return month;
    int year = std::stoi(month.substr(0, 4)), m = std::stoi(month.substr(5, 2)) + 1;
    if (m == 13) {
        m = 1;
        ++year;
    }
    return std::to_string(year) + (m < 10 ? "-0" : "-") + std::to_string(m);
}

}  // namespace

std::string month_of(std::string_view date) {
    if (!is_calendar_date(date)) return {};
    return std::string(date.substr(0, 7));
}

std::string month_name(std::string_view month) {
    static constexpr std::array<std::string_view, 12> names{"January",   "February", "March",    "April",
                                                            "May",       "June",     "July",     "August",
                                                            "September", "October",  "November", "December"};
    if (!is_month(month)) return std::string(month);
    const int m = (month[5] - '0') * 10 + (month[6] - '0');
    return std::string(names[static_cast<std::size_t>(m - 1)]) + " " + std::string(month.substr(0, 4));
}

std::string_view return_of_type(std::string_view doc_type) {
    if (is_outward_gst_type(doc_type)) return kGstr1Return;
    if (doc_type == "purchase_invoice" || doc_type == "supplier_credit_note" || doc_type == "supplier_debit_note" ||
        doc_type == "self_invoice" || doc_type == "rcm_payment_voucher")
        return kGstr3bReturn;
    return {};
}

const FiledReturn* filed_return(const AppData& data, std::string_view company, std::string_view return_type,
                                std::string_view month) {
    for (const FiledReturn& f : data.filed_returns)
        if (f.company_id == company && f.return_type == return_type && f.period == month && f.unmarked_at.empty())
            return &f;
    return nullptr;
}

bool in_filed_month(const AppData& data, std::string_view company, std::string_view doc_type, std::string_view date) {
    const std::string_view ret = return_of_type(doc_type);
    const std::string month = month_of(date);
    return !ret.empty() && !month.empty() && filed_return(data, company, ret, month) != nullptr;
}

bool return_figures_differ(const Document& a, const Document& b) {
    return a.invoice_number != b.invoice_number || a.date != b.date || a.customer_gstin != b.customer_gstin ||
           a.place_of_supply != b.place_of_supply || a.customer_state_code != b.customer_state_code ||
           a.customer_kind != b.customer_kind || a.export_type != b.export_type ||
           a.reverse_charge != b.reverse_charge || a.ref_doc_no != b.ref_doc_no || a.ref_doc_date != b.ref_doc_date ||
           a.doc_type != b.doc_type || a.grand_total != b.grand_total || a.total_taxable != b.total_taxable ||
           a.total_tax != b.total_tax || a.tax_type_override != b.tax_type_override || a.billed_tax != b.billed_tax ||
           a.billed_igst != b.billed_igst || a.billed_cgst != b.billed_cgst || a.billed_sgst != b.billed_sgst ||
           a.billed_cess != b.billed_cess || !same_items(a.items, b.items);
}

FiledMonthRule filed_month_rule(const Document* stored, const Document& doc, const AppData& data,
                                std::string_view company) {
    FiledMonthRule rule;
    const bool was_in_return = stored != nullptr && counts_in_return(*stored);
    const bool was_filed = was_in_return && in_filed_month(data, company, stored->doc_type, stored->date);
    const bool now_filed = counts_in_return(doc) && in_filed_month(data, company, doc.doc_type, doc.date);
    if (!was_filed) {
        if (!now_filed) return rule;
        const std::string filed =
            month_name(month_of(doc.date)) + "'s " + std::string(return_of_type(doc.doc_type)) + " is marked filed";
        const std::string name = doc_type_name(doc.doc_type);
        rule.refusal = was_in_return ? filed + ": a " + name + " cannot be re-dated into it"
                                     : filed + ": a " + name +
                                           " cannot be issued with a date in it; date it in an open month, or "
                                           "unmark the month if the return is being filed again";
        return rule;
    }
    const std::string_view ret = return_of_type(stored->doc_type);
    const std::string stored_month = month_of(stored->date);
    const std::string filed = month_name(stored_month) + "'s " + std::string(ret) + " is marked filed";
    if (doc.doc_type != stored->doc_type) {
        rule.refusal = filed + ": " + stored->invoice_number + " cannot become a " + doc_type_name(doc.doc_type);
        return rule;
    }
    if (month_of(doc.date) != stored_month) {
        rule.refusal = filed + ": " + stored->invoice_number + " cannot be re-dated out of it";
        return rule;
    }
    if (doc.status != stored->status && doc.status == kCancelled) {
        rule.refusal = filed + ": " + stored->invoice_number + " cannot be cancelled; issue a " +
                       (ret == kGstr1Return ? std::string("credit note") : std::string("supplier's credit note")) +
                       " against it instead";
        return rule;
    }
    if (doc.status == kDraft) {
        rule.refusal = filed + ": " + stored->invoice_number + " cannot become a draft";
        return rule;
    }
    if (stored->status == kCancelled && doc.status != kCancelled) {
        rule.refusal = filed + ": " + stored->invoice_number + " was cancelled in it and cannot be issued again";
        return rule;
    }
    if (!return_figures_differ(*stored, doc)) return rule;
    if (stored->status == kCancelled) {
        rule.refusal = filed + ": " + stored->invoice_number + " was cancelled in it and cannot change";
        return rule;
    }
    if (ret == kGstr3bReturn) {
        rule.refusal = filed + ": " + stored->invoice_number +
                       " cannot change; enter the supplier's credit or debit note for the difference instead";
        return rule;
    }
    rule.amend = true;
    return rule;
}

void record_amendment(Document& doc, const Document& stored, std::string_view today, std::string_view now) {
    Amendment a;
    // Reported in the return of the month it is made in, which comes after
    // the filed month even when the month was marked before it ended.
    a.made_in = std::max(month_of(today), next_month(month_of(stored.date)));
    a.made_at = now;
    a.invoice_number = stored.invoice_number;
    a.date = stored.date;
    a.customer_name = stored.customer_name;
    a.customer_gstin = stored.customer_gstin;
    a.customer_state_code = stored.customer_state_code;
    a.place_of_supply = stored.place_of_supply;
    a.customer_kind = stored.customer_kind;
    a.export_type = stored.export_type;
    a.ref_doc_no = stored.ref_doc_no;
    a.ref_doc_date = stored.ref_doc_date;
    a.reverse_charge = stored.reverse_charge;
    a.items = stored.items;
    a.total_taxable = stored.total_taxable;
    a.total_cgst = stored.total_cgst;
    a.total_sgst = stored.total_sgst;
    a.total_igst = stored.total_igst;
    a.total_cess = stored.total_cess;
    a.total_tax = stored.total_tax;
    a.round_off = stored.round_off;
    a.grand_total = stored.grand_total;
    doc.amendments = stored.amendments;
    doc.amendments.push_back(std::move(a));
}

FiledReturn mark_filed(Store& store, FiledMark mark) {
    FiledReturn entry;
    store.write([&](AppData& d) {
        mark = checked(d, std::move(mark));
        if (filed_return(d, mark.company_id, mark.return_type, mark.period) != nullptr)
            throw Failure(FailureKind::conflict,
                          month_name(mark.period) + "'s " + mark.return_type + " is already marked filed");
        entry.company_id = mark.company_id;
        entry.return_type = mark.return_type;
        entry.period = mark.period;
        entry.ack_no = mark.ack_no;
        entry.filed_on = mark.filed_on;
        entry.marked_at = rfc3339_utc_now();
        d.filed_returns.push_back(entry);
    });
    (void)store.save();
    return entry;
}

FiledReturn unmark_filed(Store& store, FiledMark mark, std::string reason) {
    const auto blank = reason.find_first_not_of(" \t\r\n");
    if (blank == std::string::npos) refuse("Say why the month is unmarked: the reason is kept with it");
    if (reason.size() > 500) refuse("the reason is longer than 500 characters");
    FiledReturn entry;
    store.write([&](AppData& d) {
        mark = checked(d, std::move(mark));
        auto it = std::find_if(d.filed_returns.begin(), d.filed_returns.end(), [&](const FiledReturn& f) {
            return f.company_id == mark.company_id && f.return_type == mark.return_type && f.period == mark.period &&
                   f.unmarked_at.empty();
        });
        if (it == d.filed_returns.end())
            throw Failure(FailureKind::not_found,
                          month_name(mark.period) + "'s " + mark.return_type + " is not marked filed");
        it->unmarked_at = rfc3339_utc_now();
        it->unmark_reason = reason;
        entry = *it;
    });
    (void)store.save();
    return entry;
}

}  // namespace cq
