#include "reports/gstr1.hpp"

#include <algorithm>
#include <map>
#include <set>
#include <tuple>
#include <unordered_map>

#include <sstream>

#include "gst_engine/decimal.hpp"
#include "gst_engine/doc_types.hpp"
#include "gst_engine/gst_rates.hpp"
#include "gst_engine/gstin.hpp"
#include "gst_engine/numbering.hpp"
#include "gst_engine/tax.hpp"
#include "gst_engine/uqc.hpp"
#include "store/calendar_date.hpp"

namespace cq {
namespace {

// The types whose documents go into the GST returns (sale invoices, credit and debit notes).
bool is_outward_type(std::string_view type) { return is_outward_gst_type(type); }

// The natures of document of the documents-issued table, by the portal's numbers.
constexpr std::string_view kIssuedKinds[] = {
    "Invoices for outward supply",
    "Invoices for inward supply from unregistered person",
    "Revised Invoice",
    "Debit Note",
    "Credit Note",
    "Receipt voucher",
    "Payment Voucher",
    "Refund voucher",
    "Delivery Challan for job work",
    "Delivery Challan for supply on approval",
    "Delivery Challan in case of liquid gas",
    "Delivery Challan in cases other than by way of supply (excluding at S no. 9 to 11)",
};

void merge_line(std::vector<Gstr1Line>& lines, double rate, const TaxSplit& amounts) {
    auto it = std::find_if(lines.begin(), lines.end(), [&](const Gstr1Line& l) { return l.rate == rate; });
    if (it == lines.end()) it = lines.insert(lines.end(), Gstr1Line{rate, {}});
    it->amounts.add(amounts);
}

void add_to(SectionTotal& total, const Gstr1Doc& doc) {
    total.count += 1;
    total.value = doc.sign() < 0 ? sub_paise(total.value, doc.value) : add_paise(total.value, doc.value);
    total.amounts.add(doc.amounts(), doc.sign());
}

std::string month7(std::string_view date) { return date.size() >= 7 ? std::string(date.substr(0, 7)) : std::string(); }

// "2026-12" of "2027-01".
std::string previous_month(std::string_view month) {
    if (month.size() != 7) return std::string(month);
    int year = std::stoi(std::string(month.substr(0, 4))), m = std::stoi(std::string(month.substr(5, 2))) - 1;
    if (m == 0) {
        m = 12;
        --year;
    }
    const std::string mm = (m < 10 ? "0" : "") + std::to_string(m);
    return std::to_string(year) + "-" + mm;
}

// "MMYYYY" of "YYYY-MM".
std::string return_period_of(std::string_view month) {
    return std::string(month.substr(5, 2)) + std::string(month.substr(0, 4));
}

class Gstr1Builder {
public:
    // `as_of`: the month whose view of amended documents the report takes
    // (the period's last month); `late_until`: for the revised B2CS rows of
    // an earlier month, the notes dated after the period up to this date on
    // its invoices are netted in as well.
    Gstr1Builder(const AppData& data, std::string_view from, std::string_view to, std::string as_of = {},
                 std::string late_until = {})
        : data_(data), as_of_(as_of.empty() ? month7(to) : std::move(as_of)), late_until_(std::move(late_until)) {
        report_.from = from;
        report_.to = to;
        report_.gstin = trimmed_upper(data.profile.gstin);
        report_.company_state = company_state_code(data.profile);
        report_.hsn_split = hsn_split_for(to);
        for (const char* type : {"INTRB2B", "INTRAB2B", "INTRB2C", "INTRAB2C"}) report_.nil.push_back({type});
    }

    Gstr1Report build() {
        Document scratch;
        for (const Document& stored : data_.documents) {
            const bool outward = is_outward_type(stored.doc_type);
            const int kind = documents_issued_kind(stored);
            if ((!outward && kind == 0) || is_draft(stored) || !of_active_company(stored, data_)) continue;
            const Document* doc = &stored;
            if (!stored.amendments.empty()) {
                scratch = version_as_of(stored, as_of_);
                doc = &scratch;
            }
            if (!date_in(doc->date, report_.from, report_.to)) {
                if (!outward || is_cancelled(stored)) continue;
                if (!late_until_.empty()) net_late_note(*doc);
                else if (!stored.amendments.empty() && doc->date < report_.from) amend(stored);
                continue;
            }
            if (kind != 0) count_issued(*doc, kind);
            if (outward && !is_cancelled(*doc)) file(*doc);
        }
        finish();
        return std::move(report_);
    }

private:
    void warn(const Document& doc, std::string message) {
        if (quiet_) return;
        report_.warnings.push_back({doc.id, doc.invoice_number, std::move(message)});
    }

    Gstr1Doc filed_form(const Document& doc) {
        const std::string gstin = trimmed_upper(doc.customer_gstin);
        const bool registered = has_gstin_form(gstin);
        if (registered && !is_valid_gstin(gstin)) warn(doc, "GSTIN " + gstin + " has a wrong check character");
        if (!registered && !gstin.empty() && gstin != "URP")
            warn(doc, "\"" + gstin + "\" is not a GSTIN; filed as a supply to an unregistered buyer");

        std::string pos = place_of_supply_code(doc);
        const bool inter_state = is_inter_state(doc, data_.profile);
        if (pos.empty()) {
            warn(doc, "no place of supply; filed as a supply within the state");
            pos = report_.company_state;
        }
        const bool note = doc.doc_type != "sale_invoice";

        Gstr1Doc f{doc.id,
                   doc.doc_type,
                   doc.invoice_number,
                   doc.date,
                   doc.customer_name,
                   registered ? gstin : std::string(),
                   pos,
                   inter_state,
                   doc.reverse_charge,
                   to_paise(doc.grand_total),
                   note ? (doc.doc_type == "credit_note" ? 'C' : 'D') : '\0',
                   note ? doc.ref_doc_no : std::string(),
                   note ? doc.ref_doc_date : std::string(),
                   pos == kExportStateCode,
                   {},
                   {},
                   {},
                   {},
                   {}};
        f.sez = !f.export_supply && is_sez_supply(doc);
        if (f.zero_rated()) f.export_type = doc.export_type == "WOPAY" ? "WOPAY" : "WPAY";
        if (f.export_supply) {
            f.shipping_bill_no = trimmed_upper(doc.shipping_bill_no);
            f.shipping_bill_date = doc.shipping_bill_date;
            f.port_code = trimmed_upper(doc.port_code);
        }
        if (f.sez) f.inv_type = f.export_type == "WOPAY" ? "SEWOP" : "SEWP";
        else if (!f.export_supply && is_deemed_export(doc)) f.inv_type = "DE";
        if (!registered && (f.sez || f.inv_type == "DE"))
            warn(doc, std::string(f.sez ? "supply to an SEZ unit or developer" : "deemed export") +
                          " without the buyer's GSTIN; filed as a supply to an unregistered buyer");
        for (const DocumentItem& item : doc.items)
            if (f.zero_rated() || supply_kind_of(item) == "taxable") merge_line(f.lines, item.tax_rate, split_of(item));
        std::sort(f.lines.begin(), f.lines.end(),
                  [](const Gstr1Line& a, const Gstr1Line& b) { return a.rate < b.rate; });

        check_for_portal(doc, f);
        return f;
    }

    void check_for_portal(const Document& doc, const Gstr1Doc& f) {
        if (!valid_gst_number(doc.invoice_number))
            warn(doc, "number \"" + doc.invoice_number +
                          "\" is not accepted by the portal: at most 16 characters, only A-Z, a-z, 0-9, / and -");
        // Before suppliers' notes had a type of their own, a purchase return
        // could be entered as our debit note to the supplier: it is filed as
        // it stands, and named.
        if (doc.doc_type == "debit_note" && doc.customer_id && doc.customer_id->starts_with("sup-"))
            warn(doc,
                 "debit note to a supplier, filed as an outward debit note; a purchase return is the "
                 "supplier's credit note (enter it as a Supplier Credit Note and cancel this one)");
        if (f.note_type != 0 && (trimmed_upper(doc.ref_doc_no).empty() || doc.ref_doc_date.empty()))
            warn(doc, std::string(f.note_type == 'C' ? "credit" : "debit") +
                          " note without its original invoice number and date");
        const TaxSplit sum = f.amounts();
        if (f.inter_state && (sum.cgst != 0 || sum.sgst != 0))
            warn(doc, "CGST/SGST charged on an inter-state supply (place of supply " + f.pos + ")");
        if (!f.inter_state && sum.igst != 0)
            warn(doc, "IGST charged on a supply within the state (place of supply " + f.pos + ")");
        bool without_hsn = false;
        for (std::size_t i = 0; i < doc.items.size(); ++i) {
            if (supply_kind_of(doc.items[i]) == "non_gst") continue;  // no HSN summary row: none needed
            const std::string code = trimmed_upper(doc.items[i].hsn_sac);
            const std::string line = "line " + std::to_string(i + 1);
            if (code.empty()) {
                warn(doc, line + " has no HSN/SAC code");
                without_hsn = true;
            } else if (!is_hsn_code(code)) {
                warn(doc,
                     line + ": HSN/SAC code \"" + code + "\" is not of 4, 6 or 8 digits; left out of the HSN summary");
            }
        }
        if (without_hsn) report_.missing_hsn.push_back({doc.id, doc.invoice_number});
    }

    // Supplies the portal cannot take at all: left out of the return.
    bool refused(const Document& doc) {
        if (!report_.gstin.empty() && trimmed_upper(doc.customer_gstin) == report_.gstin) {
            warn(doc, "issued to the company's own GSTIN; not filed");
            return true;
        }
        for (const DocumentItem& item : doc.items) {
            if (!is_gst_rate(item.tax_rate)) {
                std::ostringstream rate;
                rate << item.tax_rate;
                warn(doc, "rate " + rate.str() + " % is not a GST rate; not filed");
                return true;
            }
        }
        return false;
    }

    // A note to an unregistered buyer goes to CDNUR when it amends a large
    // inter-state invoice; the invoice is looked up by number, and when it is
    // not found the note's own place and value decide.
    bool amends_b2cl(const Document& note, const Gstr1Doc& f) {
        if (invoices_.empty()) {
            for (const Document& d : data_.documents)
                if (d.doc_type == "sale_invoice" && !is_draft(d) && of_active_company(d, data_))
                    invoices_.emplace(trimmed_upper(d.invoice_number), &d);
        }
        auto it = invoices_.find(trimmed_upper(note.ref_doc_no));
        if (it == invoices_.end())
            return f.inter_state && f.value > b2cl_limit(f.orig_date.empty() ? f.date : f.orig_date);
        const Document& inv = *it->second;
        return !has_gstin_form(trimmed_upper(inv.customer_gstin)) && is_inter_state(inv, data_.profile) &&
               to_paise(inv.grand_total) > b2cl_limit(inv.date);
    }

    void file(const Document& doc) {
        if (refused(doc)) return;
        Gstr1Doc f = filed_form(doc);
        const bool registered = !f.gstin.empty();
        if (!f.lines.empty()) {
            if (f.reverse_charge) {
                TaxSplit tax = f.amounts();
                tax.taxable = 0;
                report_.reverse_charge.add(tax, f.sign());
            }
            if (f.note_type == 0) {
                if (registered) report_.b2b.push_back(f);
                else if (f.export_supply) report_.exp.push_back(f);
                else if (f.inter_state && f.value > b2cl_limit(f.date)) report_.b2cl.push_back(f);
                else net_into_b2cs(f);
            } else {
                if (registered) report_.cdnr.push_back(f);
                else if (f.export_supply || amends_b2cl(doc, f)) report_.cdnur.push_back(f);
                else if (const std::string month = original_month(doc); !month.empty() && month < month7(report_.from))
                    revise_b2cs(month, f, nullptr);
                else net_into_b2cs(f);
            }
        }
        if (!f.zero_rated()) add_nil(doc, f);
        add_hsn(doc, f, !report_.hsn_split ? hsn_ : registered ? hsn_b2b_ : hsn_b2c_);
        for (const DocumentItem& item : doc.items) rates_[item.tax_rate].add(split_of(item), f.sign());
    }

    // The month of the invoice a note names: the invoice's own date when
    // it is found by number, else the note's reference date.
    std::string original_month(const Document& note) {
        index_invoices();
        auto it = invoices_.find(trimmed_upper(note.ref_doc_no));
        return month7(it != invoices_.end() ? it->second->date : note.ref_doc_date);
    }

    void index_invoices() {
        if (!invoices_.empty()) return;
        for (const Document& d : data_.documents)
            if (d.doc_type == "sale_invoice" && !is_draft(d) && of_active_company(d, data_))
                invoices_.emplace(trimmed_upper(d.invoice_number), &d);
    }

    // A supply to an unregistered buyer that changes a B2CS row of an earlier
    // month (`month`): the row is filed again as revised, and the change
    // (`after` less `before`) counts in this period.
    void revise_b2cs(const std::string& month, const Gstr1Doc& after, const Gstr1Doc* before) {
        const std::pair<const Gstr1Doc*, int> versions[] = {{&after, 1}, {before, -1}};
        for (const auto& [f, sign] : versions) {
            if (f == nullptr) continue;
            const bool b2cs = f->gstin.empty() && !f->export_supply;
            for (const Gstr1Line& l : f->lines) {
                if (b2cs) {
                    b2csa_changes_[{month, f->pos, l.rate, f->inter_state}].add(l.amounts, sign * f->sign());
                } else {
                    Gstr1Doc one = *f;  // a version filed elsewhere (a B2B invoice before)
                    one.lines = {l};
                    count_change(one, sign);
                }
            }
        }
    }

    // A document's amounts into the period's change of earlier months.
    void count_change(const Gstr1Doc& f, int sign) {
        AmendedChange& c = report_.amended;
        const int s = sign * f.sign();
        (f.zero_rated() ? c.zero_rated : c.taxable_supplies).add(f.amounts(), s);
        if (f.reverse_charge) {
            TaxSplit tax = f.amounts();
            tax.taxable = 0;
            c.reverse_charge.add(tax, s);
        }
        if (f.gstin.empty() && f.inter_state && !f.export_supply) {
            auto it = std::find_if(c.unregistered_inter.begin(), c.unregistered_inter.end(),
                                   [&](const auto& p) { return p.first == f.pos; });
            if (it == c.unregistered_inter.end())
                it = c.unregistered_inter.insert(c.unregistered_inter.end(), {f.pos, {}});
            it->second.add(f.amounts(), s);
        }
    }

    // The form a version of a document is filed in, without warnings.
    Gstr1Doc quiet_form(const Document& doc) {
        const bool was = quiet_;
        quiet_ = true;
        Gstr1Doc f = filed_form(doc);
        quiet_ = was;
        return f;
    }

    // A document of an earlier month changed in this period: filed in the
    // amendment table of the table it now belongs to.
    void amend(const Document& stored) {
        const std::string first = month7(report_.from), last = month7(report_.to);
        if (std::none_of(stored.amendments.begin(), stored.amendments.end(),
                         [&](const Amendment& a) { return a.made_in >= first && a.made_in <= last; }))
            return;
        const Document after = version_as_of(stored, last);
        const Document before = version_as_of(stored, previous_month(first));
        if (refused(after)) return;
        Gstr1Doc fa = filed_form(after);
        const Gstr1Doc fb = quiet_form(before);
        fa.amended_number = stored.amendments.front().invoice_number;
        fa.amended_date = stored.amendments.front().date;
        const bool registered = !fa.gstin.empty();
        if (fa.lines.empty()) return;
        if (fa.note_type == 0) {
            if (registered) report_.b2ba.push_back(fa);
            else if (fa.export_supply) report_.expa.push_back(fa);
            else if (fa.inter_state && fa.value > b2cl_limit(fa.date)) report_.b2cla.push_back(fa);
            else {
                revise_b2cs(month7(fa.date), fa, &fb);
                return;
            }
        } else {
            if (registered) report_.cdnra.push_back(fa);
            else if (fa.export_supply || amends_b2cl(after, fa)) report_.cdnura.push_back(fa);
            else {
                revise_b2cs(month7(fa.date), fa, &fb);
                return;
            }
        }
        count_change(fa, 1);
        count_change(fb, -1);
    }

    // For the revised B2CS rows of this (earlier) period: a note dated
    // after it, up to late_until_, on an invoice of the period.
    void net_late_note(const Document& doc) {
        if (doc.doc_type == "sale_invoice" || doc.date <= report_.to || doc.date > late_until_) return;
        const std::string month = original_month(doc);
        if (month.empty() || month < month7(report_.from) || month > month7(report_.to)) return;
        if (refused(doc)) return;
        const Gstr1Doc f = filed_form(doc);
        if (f.lines.empty() || !f.gstin.empty() || f.export_supply || amends_b2cl(doc, f)) return;
        net_into_b2cs(f);
    }

    void add_nil(const Document& doc, const Gstr1Doc& f) {
        const int row = (f.inter_state ? 0 : 1) + (f.gstin.empty() ? 2 : 0);
        for (const DocumentItem& item : doc.items) {
            const std::string_view kind = supply_kind_of(item);
            const Paise value = f.sign() * to_paise(item.taxable_value);
            if (kind == "nil") report_.nil[row].nil += value;
            else if (kind == "exempt") report_.nil[row].exempt += value;
            else if (kind == "non_gst") report_.nil[row].non_gst += value;
        }
    }

    void net_into_b2cs(const Gstr1Doc& f) {
        add_to(report_.b2cs_total, f);
        for (const Gstr1Line& l : f.lines) {
            auto& row = b2cs_[{f.pos, l.rate, f.inter_state}];
            row.amounts.add(l.amounts, f.sign());
        }
    }

    using HsnKey = std::tuple<std::string, std::string, double>;  // code, unit, rate
    void add_hsn(const Document& doc, const Gstr1Doc& f, std::map<HsnKey, HsnRow>& table) {
        for (const DocumentItem& item : doc.items) {
            // Non-GST supplies are outside the tax: table 8 holds them, the HSN summary does not.
            if (supply_kind_of(item) == "non_gst") continue;
            const std::string code = trimmed_upper(item.hsn_sac);
            const bool service = code.starts_with("99");
            const std::string unit(service ? kServiceUqc : uqc_of(item.uom));
            HsnRow& row = table[{code, unit, item.tax_rate}];
            if (row.uqc.empty()) {
                row.hsn = code;
                row.uqc = unit;
                row.rate = item.tax_rate;
                row.description = portal_description(item.description);
            }
            // Credit notes are returns and take their quantity back; debit
            // notes revise the value of goods already counted. Quantities add
            // as decimals, so 0.1 + 0.2 is 0.3.
            if (!service && f.note_type != 'D') {
                Decimal& qty = hsn_qty_[&row];
                const Decimal q = Decimal::from_double(item.qty);
                qty = f.sign() < 0 ? qty - q : qty + q;
                row.qty = qty.to_double();
            }
            row.amounts.add(split_of(item), f.sign());
        }
    }

    void count_issued(const Document& doc, int kind) {
        const std::string& number = doc.invoice_number;
        const std::string series = number.substr(0, number.find_last_not_of("0123456789") + 1);
        auto& numbers = issued_[{kind, series}];
        numbers.first.push_back(number);
        if (is_cancelled(doc)) numbers.second += 1;
    }

    void finish() {
        for (const Gstr1Doc& d : report_.b2b) add_to(report_.b2b_total, d);
        for (const Gstr1Doc& d : report_.b2cl) add_to(report_.b2cl_total, d);
        for (const Gstr1Doc& d : report_.cdnr) add_to(report_.cdnr_total, d);
        for (const Gstr1Doc& d : report_.cdnur) add_to(report_.cdnur_total, d);
        for (const Gstr1Doc& d : report_.exp) add_to(report_.exp_total, d);
        for (const SectionTotal* s : {&report_.b2b_total, &report_.b2cl_total, &report_.b2cs_total, &report_.cdnr_total,
                                      &report_.cdnur_total, &report_.exp_total}) {
            report_.total.count += s->count;
            report_.total.value = add_paise(report_.total.value, s->value);
            report_.total.amounts.add(s->amounts);
        }

        auto by_party = [](const Gstr1Doc& a, const Gstr1Doc& b) {
            return std::tie(a.gstin, a.date, a.number) < std::tie(b.gstin, b.date, b.number);
        };
        std::stable_sort(report_.b2b.begin(), report_.b2b.end(), by_party);
        std::stable_sort(report_.b2ba.begin(), report_.b2ba.end(), by_party);
        std::stable_sort(report_.cdnra.begin(), report_.cdnra.end(), by_party);
        std::stable_sort(report_.b2cla.begin(), report_.b2cla.end(), [](const Gstr1Doc& a, const Gstr1Doc& b) {
            return std::tie(a.pos, a.date, a.number) < std::tie(b.pos, b.date, b.number);
        });
        std::stable_sort(report_.expa.begin(), report_.expa.end(), [](const Gstr1Doc& a, const Gstr1Doc& b) {
            return std::tie(a.export_type, a.date, a.number) < std::tie(b.export_type, b.date, b.number);
        });
        std::stable_sort(report_.cdnr.begin(), report_.cdnr.end(), by_party);
        std::stable_sort(report_.b2cl.begin(), report_.b2cl.end(), [](const Gstr1Doc& a, const Gstr1Doc& b) {
            return std::tie(a.pos, a.date, a.number) < std::tie(b.pos, b.date, b.number);
        });
        std::stable_sort(report_.cdnur.begin(), report_.cdnur.end(), [](const Gstr1Doc& a, const Gstr1Doc& b) {
            return std::tie(a.date, a.number) < std::tie(b.date, b.number);
        });
        std::stable_sort(report_.exp.begin(), report_.exp.end(), [](const Gstr1Doc& a, const Gstr1Doc& b) {
            return std::tie(a.export_type, a.date, a.number) < std::tie(b.export_type, b.date, b.number);
        });

        for (auto& [key, row] : b2cs_) {
            row.pos = std::get<0>(key);
            row.rate = std::get<1>(key);
            row.inter_state = std::get<2>(key);
            if (!b2cs_row_filed(row.amounts)) {
                std::ostringstream rate;
                rate << row.rate;
                report_.warnings.push_back({"", "",
                                            "B2CS row for place of supply " + row.pos + " at " + rate.str() +
                                                " % is negative after credit notes; left out of the portal file "
                                                "and of GSTR-3B"});
            }
            report_.b2cs.push_back(row);
        }
        revised_b2cs_rows();
        for (auto& [key, row] : hsn_b2b_) report_.hsn_b2b.push_back(row);
        for (auto& [key, row] : hsn_b2c_) report_.hsn_b2c.push_back(row);
        for (auto& [key, row] : hsn_) report_.hsn.push_back(row);
        for (auto& [rate, amounts] : rates_) report_.rates.push_back({rate, amounts});

        for (auto& [key, numbers] : issued_) {
            auto& [list, cancelled] = numbers;
            // Numbers of one series compare by their running part.
            auto running = [](const std::string& n) {
                std::string_view digits(n);
                digits.remove_prefix(n.find_last_not_of("0123456789") + 1);
                while (digits.size() > 1 && digits.front() == '0') digits.remove_prefix(1);
                return std::make_pair(digits.size(), digits);
            };
            auto [lo, hi] = std::minmax_element(list.begin(), list.end(), [&](const auto& a, const auto& b) {
                return std::make_pair(running(a), std::string_view(a)) <
                       std::make_pair(running(b), std::string_view(b));
            });
            report_.documents.push_back({key.first, std::string(kIssuedKinds[key.first - 1]), *lo, *hi,
                                         static_cast<int>(list.size()), cancelled});
        }
    }

    // Each touched row of an earlier month as it now stands: that month's
    // return as of this period's end, with the notes on its invoices since.
    void revised_b2cs_rows() {
        if (!late_until_.empty()) return;  // the earlier month's own view: its rows are all it gives
        std::map<std::string, Gstr1Report> months;
        for (const auto& [key, change] : b2csa_changes_) {
            const auto& [month, pos, rate, inter] = key;
            auto it = months.find(month);
            if (it == months.end())
                it = months
                         .emplace(month, Gstr1Builder(data_, month + "-01", month + "-31", month7(report_.to),
                                                      std::string(report_.to))
                                             .build())
                         .first;
            B2csaRow row{return_period_of(month), inter, pos, rate, {}, change};
            for (const B2csRow& r : it->second.b2cs)
                if (r.pos == pos && r.rate == rate && r.inter_state == inter) row.amounts = r.amounts;
            if (!b2cs_row_filed(row.amounts)) {
                std::ostringstream r;
                r << rate;
                report_.warnings.push_back(
                    {"", "",
                     "B2CS row for place of supply " + pos + " at " + r.str() + " % is negative as revised for " +
                         return_period_of(month) +
                         " (its invoices are not in the books): left out of the portal file and of GSTR-3B"});
            }
            report_.b2csa.push_back(row);
        }
    }

    const AppData& data_;
    const std::string as_of_, late_until_;
    bool quiet_ = false;
    // The revised rows of earlier months (month, pos, rate, inter) and what this period changed in each.
    std::map<std::tuple<std::string, std::string, double, bool>, TaxSplit> b2csa_changes_;
    Gstr1Report report_;
    std::unordered_map<std::string, const Document*> invoices_;
    std::map<std::tuple<std::string, double, bool>, B2csRow> b2cs_;
    std::map<HsnKey, HsnRow> hsn_b2b_, hsn_b2c_, hsn_;
    std::unordered_map<const HsnRow*, Decimal> hsn_qty_;  // map nodes keep their address
    std::map<double, TaxSplit> rates_;
    std::map<std::pair<int, std::string>, std::pair<std::vector<std::string>, int>> issued_;
};

}  // namespace

Gstr1Report build_gstr1(const AppData& data, std::string_view from, std::string_view to) {
    return Gstr1Builder(data, from, to).build();
}

bool b2cs_row_filed(const TaxSplit& a) {
    return a.taxable >= 0 && a.igst >= 0 && a.cgst >= 0 && a.sgst >= 0 && a.cess >= 0;
}

Document version_as_of(const Document& doc, std::string_view month) {
    for (const Amendment& a : doc.amendments) {
        if (a.made_in <= month) continue;
        Document v = doc;
        v.invoice_number = a.invoice_number;
        v.date = a.date;
        v.customer_name = a.customer_name;
        v.customer_gstin = a.customer_gstin;
        v.customer_state_code = a.customer_state_code;
        v.place_of_supply = a.place_of_supply;
        v.customer_kind = a.customer_kind;
        v.export_type = a.export_type;
        v.ref_doc_no = a.ref_doc_no;
        v.ref_doc_date = a.ref_doc_date;
        v.reverse_charge = a.reverse_charge;
        v.items = a.items;
        v.total_taxable = a.total_taxable;
        v.total_cgst = a.total_cgst;
        v.total_sgst = a.total_sgst;
        v.total_igst = a.total_igst;
        v.total_cess = a.total_cess;
        v.total_tax = a.total_tax;
        v.round_off = a.round_off;
        v.grand_total = a.grand_total;
        return v;
    }
    return doc;
}

TaxSplit Gstr1Doc::amounts() const {
    TaxSplit sum;
    for (const Gstr1Line& l : lines) sum.add(l.amounts);
    return sum;
}

std::optional<DateRange> return_period_range(std::string_view fp, bool quarterly) {
    if (fp.size() != 6 || !std::all_of(fp.begin(), fp.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    const int month = (fp[0] - '0') * 10 + (fp[1] - '0');
    if (month < 1 || month > 12 || (quarterly && month % 3 != 0)) return std::nullopt;
    const std::string year(fp.substr(2));
    // No return is due for a month before GST began (July 2017).
    if (year < "2017" || (year == "2017" && month < (quarterly ? 9 : 7))) return std::nullopt;
    auto two = [](int m) { return std::string(1, static_cast<char>('0' + m / 10)) + static_cast<char>('0' + m % 10); };
    // Every day of a month sorts before "-32", so no month length is needed.
    return DateRange{year + "-" + two(quarterly ? month - 2 : month) + "-01", year + "-" + two(month) + "-31"};
}

int documents_issued_kind(const Document& doc) {
    if (doc.doc_type == "sale_invoice") return 1;
    if (doc.doc_type == "self_invoice") return 2;
    if (doc.doc_type == "debit_note") return 4;
    if (doc.doc_type == "credit_note") return 5;
    if (doc.doc_type == "rcm_payment_voucher") return 7;
    if (doc.doc_type == "job_work") return 9;
    if (doc.doc_type != "delivery_challan") return 0;
    const std::string purpose = trimmed_upper(doc.reason);
    if (purpose == "JOB WORK") return 9;
    if (purpose == "SUPPLY ON APPROVAL") return 10;
    if (purpose == "LIQUID GAS") return 11;
    return 12;
}

Paise b2cl_limit(std::string_view invoice_date) { return (invoice_date < "2024-08-01" ? 250000 : 100000) * Paise{100}; }

bool hsn_split_for(std::string_view period_end) { return period_end >= "2025-05-01"; }

bool is_hsn_code(std::string_view code) {
    return (code.size() == 4 || code.size() == 6 || code.size() == 8) &&
           std::all_of(code.begin(), code.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string portal_description(std::string_view text) {
    std::size_t end = 0;
    for (int chars = 0; end < text.size() && chars < 30; ++chars) {
        ++end;  // past the lead byte, then past its continuation bytes
        while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
    }
    return std::string(text.substr(0, end));
}

std::string portal_date(std::string_view iso_date) {
    if (!is_calendar_date(iso_date)) return std::string(iso_date);
    return std::string(iso_date.substr(8, 2)) + "-" + std::string(iso_date.substr(5, 2)) + "-" +
           std::string(iso_date.substr(0, 4));
}

}  // namespace cq
