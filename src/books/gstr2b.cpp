#include "books/gstr2b.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <optional>

#include <nlohmann/json.hpp>

#include "gst_engine/bill_number.hpp"
#include "gst_engine/tax.hpp"
#include "store/calendar_date.hpp"
#include "store/company_scope.hpp"
#include "store/crc32c.hpp"
#include "store/money_bounds.hpp"

namespace cq {

namespace {

using Json = nlohmann::json;

[[noreturn]] void refuse(const std::string& message) { throw Failure(FailureKind::refused, message); }

std::string text_of(const Json& j, const char* key) {
    if (!j.is_object()) return {};
    auto it = j.find(key);
    if (it == j.end() || it->is_null()) return {};
    if (it->is_string()) return it->get<std::string>();
    if (it->is_number_integer()) return std::to_string(it->get<long long>());
    return it->dump();
}

double amount_of(const Json& j, const char* key) {
    if (!j.is_object()) return 0;
    auto it = j.find(key);
    if (it == j.end() || it->is_null()) return 0;
    if (it->is_number()) return it->get<double>();
    if (it->is_string()) {
        try {
            return std::stod(it->get<std::string>());
        } catch (const std::exception&) {}
    }
    refuse(std::string("GSTR-2B: ") + key + " is not an amount");
}

// "14-09-2021" -> "2021-09-14".
std::string portal_date(const std::string& dt, const char* what) {
    if (dt.size() == 10 && dt[2] == '-' && dt[5] == '-') {
        const std::string iso = dt.substr(6, 4) + "-" + dt.substr(3, 2) + "-" + dt.substr(0, 2);
        if (is_calendar_date(iso)) return iso;
    }
    refuse(std::string("GSTR-2B: ") + what + " \"" + dt + "\" is not a date (DD-MM-YYYY)");
}

void put_amounts(Gstr2bEntry& e, const Json& doc) {
    e.value = amount_of(doc, "val");
    e.taxable = amount_of(doc, "txval");
    e.igst = amount_of(doc, "igst");
    e.cgst = amount_of(doc, "cgst");
    e.sgst = amount_of(doc, "sgst");
    e.cess = amount_of(doc, "cess");
    e.itc_available = text_of(doc, "itcavl");
    e.reason = text_of(doc, "rsn");
}

const Json& array_at(const Json& j, const char* key) {
    static const Json empty = Json::array();
    if (!j.is_object()) return empty;
    auto it = j.find(key);
    return it != j.end() && it->is_array() ? *it : empty;
}

// The supplier sections: b2b, b2ba (`inv`), cdnr, cdnra (`nt`).
void read_supplier_section(const Json& docdata, const char* section, Gstr2bFile& out) {
    const bool notes = section[0] == 'c';
    const bool amended = std::string_view(section).ends_with("a");
    for (const Json& supplier : array_at(docdata, section)) {
        const std::string ctin = trimmed_upper(text_of(supplier, "ctin"));
        const std::string name = text_of(supplier, "trdnm");
        for (const Json& doc : array_at(supplier, notes ? "nt" : "inv")) {
            Gstr2bEntry e = record_defaults<Gstr2bEntry>();
            e.section = section;
            e.supplier_gstin = ctin;
            e.supplier_name = name;
            e.number = text_of(doc, notes ? "ntnum" : "inum");
            if (notes) e.note_type = trimmed_upper(text_of(doc, "typ"));
            e.date = portal_date(text_of(doc, "dt"), notes ? "a note's dt" : "an invoice's dt");
            if (amended) e.original_number = text_of(doc, notes ? "ontnum" : "oinum");
            put_amounts(e, doc);
            out.entries.push_back(std::move(e));
        }
    }
}

}  // namespace

std::string_view match_status_name(MatchStatus status) {
    switch (status) {
        case MatchStatus::matched: return "matched";
        case MatchStatus::suggested: return "suggested";
        case MatchStatus::mismatch: return "mismatch";
        case MatchStatus::only_in_2b: return "only_in_2b";
        case MatchStatus::only_in_books: return "only_in_books";
    }
    return "only_in_2b";
}

Gstr2bFile read_gstr2b(std::string_view text) {
    const Json root = Json::parse(text, nullptr, false);
    if (root.is_discarded() || !root.is_object()) refuse("The file is not GSTR-2B JSON of the portal");
    const Json* data = &root;
    for (int depth = 0; depth < 3 && !data->contains("docdata"); ++depth) {
        auto it = data->find("data");
        if (it == data->end() || !it->is_object()) break;
        data = &*it;
    }
    if (!data->contains("docdata")) refuse("The file is not GSTR-2B JSON of the portal: it holds no docdata");
    Gstr2bFile out;
    out.gstin = trimmed_upper(text_of(*data, "gstin"));
    const std::string rtnprd = text_of(*data, "rtnprd");
    if (rtnprd.size() != 6 || !is_calendar_date(rtnprd.substr(2, 4) + "-" + rtnprd.substr(0, 2) + "-01"))
        refuse("GSTR-2B: the return period rtnprd \"" + rtnprd + "\" is not MMYYYY");
    out.period = rtnprd.substr(2, 4) + "-" + rtnprd.substr(0, 2);
    out.generated = text_of(*data, "gendt");
    const Json& docdata = (*data)["docdata"];
    for (const char* s : {"b2b", "b2ba", "cdnr", "cdnra"}) read_supplier_section(docdata, s, out);
    for (const Json& supplier : array_at(docdata, "isd")) {
        for (const Json& doc : array_at(supplier, "doclist")) {
            Gstr2bEntry e = record_defaults<Gstr2bEntry>();
            e.section = "isd";
            e.supplier_gstin = trimmed_upper(text_of(supplier, "ctin"));
            e.supplier_name = text_of(supplier, "trdnm");
            e.number = text_of(doc, "docnum");
            e.note_type = text_of(doc, "doctyp");
            e.date = portal_date(text_of(doc, "docdt"), "an ISD document's docdt");
            put_amounts(e, doc);
            e.itc_available = text_of(doc, "itcelg");
            out.entries.push_back(std::move(e));
        }
    }
    for (const Json& doc : array_at(docdata, "impg")) {
        Gstr2bEntry e = record_defaults<Gstr2bEntry>();
        e.section = "impg";
        e.supplier_name = text_of(doc, "portcode");
        e.number = text_of(doc, "boenum");
        e.date = portal_date(text_of(doc, "boedt"), "a bill of entry's boedt");
        put_amounts(e, doc);
        out.entries.push_back(std::move(e));
    }
    return out;
}

std::string gstr2b_entry_key(const Gstr2bEntry& e) {
    return e.section + "|" + e.supplier_gstin + "|" + e.note_type + "|" + e.number + "|" + e.date;
}

Gstr2bImported import_gstr2b(Store& store, std::string_view text) {
    const Gstr2bFile file = read_gstr2b(text);
    char digest[16];
    std::snprintf(digest, sizeof digest, "%08x", crc32c(text));
    const std::string file_id = std::string(digest) + "-" + std::to_string(text.size());
    Gstr2bImported result;
    result.period = file.period;
    const bool changed = store.write([&](AppData& d) {
        const std::string company(active_company(d));
        const std::string own = trimmed_upper(d.profile.gstin);
        if (!own.empty() && !file.gstin.empty() && own != file.gstin)
            refuse("This GSTR-2B is of GSTIN " + file.gstin + ", not of the active company (" + own + ")");
        auto it = std::find_if(d.gstr2b_statements.begin(), d.gstr2b_statements.end(), [&](const Gstr2bStatement& s) {
            return s.company_id == company && s.period == file.period;
        });
        if (it == d.gstr2b_statements.end()) {
            Gstr2bStatement s = record_defaults<Gstr2bStatement>();
            s.company_id = company;
            s.period = file.period;
            d.gstr2b_statements.push_back(std::move(s));
            it = std::prev(d.gstr2b_statements.end());
        }
        Gstr2bStatement& s = *it;
        if (std::any_of(s.files.begin(), s.files.end(), [&](const Gstr2bSource& f) { return f.digest == file_id; })) {
            result.already = true;
            result.total = s.entries.size();
            return false;
        }
        s.files.push_back({file_id});
        if (!file.gstin.empty()) s.gstin = file.gstin;
        if (!file.generated.empty()) s.generated = file.generated;
        std::map<std::string, std::size_t> at;
        for (std::size_t i = 0; i < s.entries.size(); ++i) at[gstr2b_entry_key(s.entries[i])] = i;
        for (const Gstr2bEntry& e : file.entries) {
            const std::string key = gstr2b_entry_key(e);
            if (auto f = at.find(key); f != at.end()) {
                s.entries[f->second] = e;
            } else {
                at[key] = s.entries.size();
                s.entries.push_back(e);
                ++result.added;
            }
        }
        result.total = s.entries.size();
        return true;
    });
    if (changed) (void)store.save();
    return result;
}

PurchaseClaim purchase_claim(const Document& doc) {
    PurchaseClaim f;
    f.gstin = trimmed_upper(doc.customer_gstin);
    f.number = doc.invoice_number;
    f.date = doc.date;
    f.taxable = doc.total_taxable;
    f.igst = doc.billed_tax ? doc.billed_igst : doc.total_igst;
    f.cgst = doc.billed_tax ? doc.billed_cgst : doc.total_cgst;
    f.sgst = doc.billed_tax ? doc.billed_sgst : doc.total_sgst;
    f.cess = doc.billed_tax ? doc.billed_cess : doc.total_cess;
    return f;
}

namespace {

// Which bills a 2B section pairs with.
bool kinds_pair(const Gstr2bEntry& e, const Document& doc) {
    if (e.section == "b2b" || e.section == "b2ba") return doc.doc_type == "purchase_invoice";
    if (e.section == "cdnr" || e.section == "cdnra")
        return doc.doc_type == (e.note_type == "D" ? "supplier_debit_note" : "supplier_credit_note");
    return false;
}

bool in_month(std::string_view date, std::string_view period) {
    return date.size() == 10 && date.substr(0, 7) == period;
}

std::vector<MatchDifference> amount_differences(const Gstr2bEntry& e, const PurchaseClaim& b, double tolerance) {
    std::vector<MatchDifference> out;
    const auto check = [&](const char* field, double twob, double books) {
        const double by = to_rupees(to_paise(twob) - to_paise(books));
        if (std::fabs(by) > tolerance) out.push_back({field, by});
    };
    check("taxable", e.taxable, b.taxable);
    check("igst", e.igst, b.igst);
    check("cgst", e.cgst, b.cgst);
    check("sgst", e.sgst, b.sgst);
    check("cess", e.cess, b.cess);
    return out;
}

std::optional<std::int64_t> days_apart(std::string_view a, std::string_view b) {
    const auto x = day_number(a), y = day_number(b);
    if (!x || !y) return std::nullopt;
    return *x - *y;
}

}  // namespace

Gstr2bReconciliation reconcile_gstr2b(const AppData& data, std::string_view period, double tolerance) {
    Gstr2bReconciliation out;
    out.period = std::string(period);
    const std::string company(active_company(data));
    for (const Gstr2bStatement& s : data.gstr2b_statements)
        if (s.company_id == company && s.period == period) out.statement = &s;

    std::vector<const Document*> bills;
    for (const Document& doc : data.documents) {
        if (doc.doc_type != "purchase_invoice" && doc.doc_type != "supplier_credit_note" &&
            doc.doc_type != "supplier_debit_note")
            continue;
        if (doc.status == "Draft" || doc.status == "Cancelled" || !of_active_company(doc, data)) continue;
        if (in_month(doc.date, period)) bills.push_back(&doc);
    }
    std::vector<PurchaseClaim> figures;
    figures.reserve(bills.size());
    for (const Document* b : bills) figures.push_back(purchase_claim(*b));
    std::vector<bool> bill_used(bills.size(), false);

    const std::vector<Gstr2bEntry> none;
    const std::vector<Gstr2bEntry>& entries = out.statement ? out.statement->entries : none;
    std::vector<Gstr2bRow> rows(entries.size());
    std::vector<bool> settled(entries.size(), false);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        rows[i].entry = static_cast<int>(i);
        rows[i].entry_key = gstr2b_entry_key(entries[i]);
    }
    const auto bill_index = [&](std::string_view id) -> int {
        for (std::size_t j = 0; j < bills.size(); ++j)
            if (bills[j]->id == id) return static_cast<int>(j);
        return -1;
    };
    const auto pair = [&](std::size_t i, std::size_t j, MatchStatus status, const char* how,
                          std::vector<MatchDifference> diffs) {
        rows[i].status = status;
        rows[i].how = how;
        rows[i].document_id = bills[j]->id;
        rows[i].differences = std::move(diffs);
        settled[i] = true;
        bill_used[j] = true;
    };
    const auto date_difference = [&](std::size_t i, std::size_t j, std::vector<MatchDifference>& diffs) {
        const auto days = days_apart(entries[i].date, figures[j].date);
        if (days && *days != 0) diffs.insert(diffs.begin(), {"date", static_cast<double>(*days)});
        return days;
    };

    // The user's own pairings.
    if (out.statement) {
        for (const Gstr2bPairing& p : out.statement->pairings) {
            for (std::size_t i = 0; i < entries.size(); ++i) {
                if (settled[i] || rows[i].entry_key != p.entry) continue;
                settled[i] = true;
                if (p.document_id.empty()) {
                    rows[i].how = "manual";
                    continue;
                }
                const int j = bill_index(p.document_id);
                if (j < 0 || bill_used[j]) {
                    settled[i] = false;
                    continue;
                }
                auto diffs = amount_differences(entries[i], figures[j], tolerance);
                date_difference(i, j, diffs);
                pair(i, j, MatchStatus::matched, "manual", std::move(diffs));
            }
        }
    }

    enum class Step { exact, normalised, number_only, amount };
    for (Step step : {Step::exact, Step::normalised, Step::number_only, Step::amount}) {
        for (std::size_t i = 0; i < entries.size(); ++i) {
            if (settled[i]) continue;
            const Gstr2bEntry& e = entries[i];
            const std::string wanted = normalised_bill_number(e.number);
            std::vector<std::size_t> found;
            for (std::size_t j = 0; j < bills.size(); ++j) {
                if (bill_used[j] || !kinds_pair(e, *bills[j]) || figures[j].gstin != e.supplier_gstin) continue;
                const PurchaseClaim& b = figures[j];
                const auto days = days_apart(e.date, b.date);
                switch (step) {
                    case Step::exact:
                        if (trimmed_upper(b.number) == trimmed_upper(e.number) && b.date == e.date &&
                            amount_differences(e, b, tolerance).empty())
                            found.push_back(j);
                        break;
                    case Step::normalised:
                        if (normalised_bill_number(b.number) == wanted && days &&
                            std::llabs(*days) <= kGstr2bDateWindow)
                            found.push_back(j);
                        break;
                    case Step::number_only:
                        if (normalised_bill_number(b.number) == wanted) found.push_back(j);
                        break;
                    case Step::amount:
                        if (normalised_bill_number(b.number) != wanted && days &&
                            std::llabs(*days) <= kGstr2bDateWindow && amount_differences(e, b, tolerance).empty())
                            found.push_back(j);
                        break;
                }
            }
            if (found.empty()) continue;
            const std::size_t j = found.front();
            auto diffs = amount_differences(e, figures[j], tolerance);
            switch (step) {
                case Step::exact: pair(i, j, MatchStatus::matched, "exact", {}); break;
                case Step::normalised: {
                    date_difference(i, j, diffs);
                    // A date within the window is no difference that stops the match.
                    const bool amounts_agree = diffs.empty() || (diffs.size() == 1 && diffs.front().field == "date");
                    pair(i, j, amounts_agree ? MatchStatus::matched : MatchStatus::mismatch, "number",
                         std::move(diffs));
                    break;
                }
                case Step::number_only:
                    date_difference(i, j, diffs);
                    pair(i, j, MatchStatus::mismatch, "number_only", std::move(diffs));
                    break;
                case Step::amount: {
                    // Only a pairing nothing else could take: one bill for the
                    // entry, and no other open entry of the supplier that the
                    // bill would fit as well.
                    if (found.size() != 1) break;
                    std::size_t rivals = 0;
                    for (std::size_t k = 0; k < entries.size(); ++k)
                        if (!settled[k] && k != i && entries[k].supplier_gstin == e.supplier_gstin &&
                            kinds_pair(entries[k], *bills[j]) &&
                            amount_differences(entries[k], figures[j], tolerance).empty())
                            ++rivals;
                    if (rivals != 0) break;
                    date_difference(i, j, diffs);
                    pair(i, j, MatchStatus::suggested, "amount", std::move(diffs));
                    break;
                }
            }
        }
    }

    for (std::size_t i = 0; i < entries.size(); ++i) {
        Gstr2bRow& row = rows[i];
        if (row.document_id.empty()) row.status = MatchStatus::only_in_2b;
        out.rows.push_back(row);
        const Gstr2bEntry& e = entries[i];
        Gstr2bTotals& t = out.totals[static_cast<int>(row.status)];
        ++t.count;
        t.taxable += to_paise(e.taxable);
        t.tax += to_paise(e.igst) + to_paise(e.cgst) + to_paise(e.sgst) + to_paise(e.cess);
        const int j = row.document_id.empty() ? -1 : bill_index(row.document_id);
        // A reverse-charge bill's credit comes from the tax we pay on it, not from 2B.
        if (j >= 0 && bills[j]->reverse_charge) continue;
        if (row.status == MatchStatus::matched && e.itc_available == "Y") {
            const int sign = e.section.starts_with("cdn") && e.note_type != "D" ? -1 : 1;
            out.credit.igst += sign * to_paise(e.igst);
            out.credit.cgst += sign * to_paise(e.cgst);
            out.credit.sgst += sign * to_paise(e.sgst);
            out.credit.cess += sign * to_paise(e.cess);
        } else if (j >= 0) {
            out.credit.deferred.push_back(bills[j]->id);
        }
    }
    for (std::size_t j = 0; j < bills.size(); ++j) {
        if (bill_used[j]) continue;
        Gstr2bRow row;
        const bool reverse_charge = bills[j]->reverse_charge;
        row.status = MatchStatus::only_in_books;
        row.document_id = bills[j]->id;
        out.rows.push_back(row);
        Gstr2bTotals& t = out.totals[static_cast<int>(MatchStatus::only_in_books)];
        ++t.count;
        const PurchaseClaim& b = figures[j];
        t.taxable += to_paise(b.taxable);
        t.tax += to_paise(b.igst) + to_paise(b.cgst) + to_paise(b.sgst) + to_paise(b.cess);
        if (!reverse_charge) out.credit.deferred.push_back(bills[j]->id);
    }
    return out;
}

namespace {

Gstr2bStatement& statement_of(AppData& d, std::string_view period) {
    const std::string company(active_company(d));
    for (Gstr2bStatement& s : d.gstr2b_statements)
        if (s.company_id == company && s.period == period) return s;
    throw Failure(FailureKind::not_found, "No GSTR-2B of " + std::string(period) + " has been imported");
}

}  // namespace

void pair_gstr2b(Store& store, std::string_view period, std::string_view entry_key, std::string_view document_id) {
    store.write([&](AppData& d) {
        Gstr2bStatement& s = statement_of(d, period);
        if (std::none_of(s.entries.begin(), s.entries.end(),
                         [&](const Gstr2bEntry& e) { return gstr2b_entry_key(e) == entry_key; }))
            throw Failure(FailureKind::not_found, "The GSTR-2B of " + std::string(period) + " has no such entry");
        if (!document_id.empty()) {
            auto doc = std::find_if(d.documents.begin(), d.documents.end(),
                                    [&](const Document& x) { return x.id == document_id; });
            if (doc == d.documents.end()) throw Failure(FailureKind::not_found, "Document not found");
            if (!in_month(doc->date, period))
                refuse("Bill " + doc->invoice_number + " is not of " + std::string(period));
        }
        std::erase_if(s.pairings, [&](const Gstr2bPairing& p) {
            return p.entry == entry_key || (!document_id.empty() && p.document_id == document_id);
        });
        s.pairings.push_back({std::string(entry_key), std::string(document_id)});
    });
    (void)store.save();
}

void undo_pairing(Store& store, std::string_view period, std::string_view entry_key) {
    const bool changed = store.write([&](AppData& d) {
        Gstr2bStatement& s = statement_of(d, period);
        return std::erase_if(s.pairings, [&](const Gstr2bPairing& p) { return p.entry == entry_key; }) > 0;
    });
    if (changed) (void)store.save();
}

}  // namespace cq
