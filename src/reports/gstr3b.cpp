#include "reports/gstr3b.hpp"

#include <algorithm>
#include <map>
#include <tuple>

#include <nlohmann/json.hpp>

#include "gst_engine/doc_types.hpp"
#include "gst_engine/gstin.hpp"
#include "gst_engine/tax.hpp"
#include "reports/scope.hpp"

namespace cq {
namespace {

using Json = nlohmann::ordered_json;

TaxSplit tax_only(const TaxSplit& a) { return {0, a.igst, a.cgst, a.sgst, a.cess}; }
TaxHeads heads_of(const TaxSplit& a) { return {a.igst, a.cgst, a.sgst, a.cess}; }

void outward(const Gstr1Report& g, Gstr3bReport& r) {
    // The B2CS rows as the portal file carries them (a negative one is left
    // out of both), and the change of the revised rows of earlier months.
    r.osup_det.add(g.b2cl_total.amounts);
    for (const B2csRow& row : g.b2cs)
        if (b2cs_row_filed(row.amounts)) r.osup_det.add(row.amounts);
    for (const B2csaRow& row : g.b2csa)
        if (b2cs_row_filed(row.amounts)) r.osup_det.add(row.change);
    for (const std::vector<Gstr1Doc>* docs : {&g.b2b, &g.cdnr})
        for (const Gstr1Doc& d : *docs) (d.zero_rated() ? r.osup_zero : r.osup_det).add(d.amounts(), d.sign());
    for (const Gstr1Doc& d : g.cdnur) (d.export_supply ? r.osup_zero : r.osup_det).add(d.amounts(), d.sign());
    r.osup_zero.add(g.exp_total.amounts);
    r.osup_det.add(tax_only(g.reverse_charge), -1);
    // What this period's amendments and late notes change in earlier months.
    r.osup_det.add(g.amended.taxable_supplies);
    r.osup_zero.add(g.amended.zero_rated);
    r.osup_det.add(tax_only(g.amended.reverse_charge), -1);
    for (const NilRow& n : g.nil) {
        r.osup_nil_exmp.taxable += n.nil + n.exempt;
        r.osup_nongst.taxable += n.non_gst;
    }

    std::map<std::string, UnregisteredRow> unregistered;
    auto add = [&](const std::string& pos, const TaxSplit& a, int sign) {
        UnregisteredRow& row = unregistered[pos];
        row.pos = pos;
        row.taxable += sign * a.taxable;
        row.igst += sign * a.igst;
    };
    for (const Gstr1Doc& d : g.b2cl) add(d.pos, d.amounts(), 1);
    for (const Gstr1Doc& d : g.cdnur)
        if (!d.export_supply) add(d.pos, d.amounts(), d.sign());
    for (const B2csRow& row : g.b2cs)
        if (row.inter_state && b2cs_row_filed(row.amounts)) add(row.pos, row.amounts, 1);
    for (const B2csaRow& row : g.b2csa)
        if (row.inter_state && b2cs_row_filed(row.amounts)) add(row.pos, row.change, 1);
    for (const auto& [pos, change] : g.amended.unregistered_inter) add(pos, change, 1);
    for (auto& [pos, row] : unregistered)
        if (row.taxable != 0 || row.igst != 0) r.unregistered.push_back(row);
}

std::string state_or_unknown(const std::string& code) { return code.empty() ? "unknown" : code; }

// A stored bill taxed otherwise than its supplier's state and place of
// supply make it: filed as stored, and named so that it can be put right.
void check_tax_type(const Document& doc, const Profile& company, Gstr3bReport& r) {
    if (!stored_heads_disagree(doc, company)) return;
    const bool stored = *stored_inter_state(doc), rule = !stored;
    const SupplyStates states = supply_states(doc, company);
    r.warnings.push_back(
        {doc.id, doc.invoice_number,
         std::string("purchase bill taxed as ") + (stored ? "IGST" : "CGST/SGST") + ", but the supplier's state (" +
             state_or_unknown(states.supplier) + ") and the place of supply (" + state_or_unknown(states.place) +
             ") make it " + (rule ? "inter-state (IGST)" : "a supply within the state (CGST/SGST)") +
             "; filed as stored: correct the place of supply, or enter the tax type as the supplier charged it, "
             "and save it again"});
}

// Table 5's side of a purchase bill: its supplier's state against its place
// of supply, or the tax type entered as the supplier charged it
// (is_inter_state); a bill lacking either state tells by the heads it charges.
bool inter_state_purchase(const Document& bill, const Profile& company, const TaxSplit& charged) {
    const std::string supplier = supplier_state_code(bill), place = state_code_of(bill.place_of_supply);
    if (!bill.tax_type_override.empty() || (!supplier.empty() && !place.empty())) return is_inter_state(bill, company);
    if (charged.igst != 0) return true;
    if (charged.cgst != 0 || charged.sgst != 0) return false;
    return is_inter_state(supplier, company_state_code(company));
}

void add_exempt_inward(const Document& bill, const Profile& company, const TaxSplit& charged, Gstr3bReport& r) {
    Paise nil_exempt = 0, non_gst = 0;
    for (const DocumentItem& item : bill.items) {
        const std::string_view kind = supply_kind_of(item);
        if (kind == "nil" || kind == "exempt") nil_exempt = add_paise(nil_exempt, to_paise(item.taxable_value));
        else if (kind == "non_gst") non_gst = add_paise(non_gst, to_paise(item.taxable_value));
    }
    if (nil_exempt == 0 && non_gst == 0) return;
    const bool inter = inter_state_purchase(bill, company, charged);
    auto add = [inter](InterIntra& row, Paise value) {
        Paise& side = inter ? row.inter : row.intra;
        side = add_paise(side, value);
    };
    add(r.inward_nil_exempt, nil_exempt);
    add(r.inward_non_gst, non_gst);
    // A bill whose heads disagree with its states most likely holds a place
    // of supply copied from the supplier: name it, as table 5 follows the states.
    if ((inter && (charged.cgst != 0 || charged.sgst != 0)) || (!inter && charged.igst != 0)) {
        r.warnings.push_back({bill.id, bill.invoice_number,
                              std::string("purchase bill charging ") + (inter ? "CGST/SGST" : "IGST") +
                                  " while the supplier's state (" + supplier_state_code(bill) +
                                  ") and the place of supply (" + state_code_of(bill.place_of_supply) +
                                  ") make it a supply " + (inter ? "between states" : "within the state") +
                                  ": its nil-rated, exempt and non-GST value is filed in table 5 as " +
                                  (inter ? "inter-state" : "intra-state")});
    }
}

// The sign a supply made to us counts with in table 4: a supplier's credit
// note takes back credit of its bill, a debit note adds to it; 0 for types
// outside the table (a self-invoice repeats its purchase bill).
int inward_sign(std::string_view doc_type) {
    if (doc_type == "purchase_invoice" || doc_type == "supplier_debit_note") return 1;
    if (doc_type == "supplier_credit_note") return -1;
    return 0;
}

// The tax of the lines whose credit the law blocks (s. 17(5)).
TaxSplit blocked_tax(const Document& doc) {
    TaxSplit blocked;
    for (const DocumentItem& item : doc.items)
        if (item.credit_blocked) blocked.add(split_of(item));
    blocked.taxable = 0;
    return blocked;
}

void inward(const AppData& data, Gstr3bReport& r) {
    std::map<std::tuple<std::string, bool, double>, PurchaseRow> rows;
    for (const Document& doc : data.documents) {
        const int sign = inward_sign(doc.doc_type);
        if (sign == 0 || is_draft(doc) || is_cancelled(doc) || !of_active_company(doc, data)) continue;
        if (!date_in(doc.date, r.from, r.to)) continue;
        const std::string gstin = trimmed_upper(doc.customer_gstin);
        const bool registered = has_gstin_form(gstin);
        check_tax_type(doc, data.profile, r);
        TaxSplit bill;
        // A bill counts once in each of its rate rows.
        for (const RateRow& rate : bill_tax_by_rate(doc)) {
            PurchaseRow& row = rows[{registered ? gstin : std::string(), doc.reverse_charge, rate.rate}];
            if (row.bills == 0) {
                row.gstin = registered ? gstin : std::string();
                row.supplier = doc.customer_name;
                row.rate = rate.rate;
                row.reverse_charge = doc.reverse_charge;
            }
            row.amounts.add(rate.amounts, sign);
            row.bills += 1;
            bill.add(rate.amounts, sign);
        }

        if (sign > 0 && doc.doc_type == "purchase_invoice") add_exempt_inward(doc, data.profile, bill, r);
        // Credit blocked by s. 17(5) is shown as available and reversed in
        // 4(B)(1), as the return's table asks since September 2022.
        const TaxSplit blocked = blocked_tax(doc);
        if (doc.reverse_charge) {
            r.isup_rev.add(bill);
            r.itc_isrc.add(tax_only(bill));
            r.itc_rev_rules.add(blocked, sign);
        } else if (registered) {
            r.itc_oth.add(tax_only(bill));
            r.itc_rev_rules.add(blocked, sign);
        } else if (bill.tax() != 0) {
            r.warnings.push_back(
                {doc.id, doc.invoice_number,
                 std::string(doc.doc_type == "purchase_invoice" ? "purchase bill" : "supplier's note") +
                     " without the supplier's GSTIN: its tax is not claimed as input tax"});
        }
    }
    for (auto& [key, row] : rows) r.purchases.push_back(row);
    r.itc_net.add(r.itc_isrc);
    r.itc_net.add(r.itc_oth);
    r.itc_net.add(r.itc_rev_rules, -1);
    r.itc_net.add(r.itc_rev_other, -1);
}

double amount(Paise p) { return to_rupees(p); }

Json heads(const TaxSplit& a, bool with_value, bool central_state = true) {
    Json j = Json::object();
    if (with_value) j["txval"] = amount(a.taxable);
    j["iamt"] = amount(a.igst);
    if (central_state) {
        j["camt"] = amount(a.cgst);
        j["samt"] = amount(a.sgst);
    }
    j["csamt"] = amount(a.cess);
    return j;
}

Json itc_row(const char* type, const TaxSplit& a, bool central_state = true) {
    Json j{{"ty", type}};
    j.update(heads(a, false, central_state));
    return j;
}

Json inward_row(const char* type, const InterIntra& v) {
    return {{"ty", type}, {"inter", amount(v.inter)}, {"intra", amount(v.intra)}};
}

Json tax_heads(const TaxHeads& h) {
    return {{"iamt", amount(h.igst)}, {"camt", amount(h.cgst)}, {"samt", amount(h.sgst)}, {"csamt", amount(h.cess)}};
}

}  // namespace

std::vector<RateRow> bill_tax_by_rate(const Document& bill) {
    std::vector<RateRow> rates;
    for (const DocumentItem& item : bill.items) {
        auto it = std::find_if(rates.begin(), rates.end(), [&](const RateRow& r) { return r.rate == item.tax_rate; });
        if (it == rates.end()) it = rates.insert(rates.end(), RateRow{item.tax_rate, {}});
        it->amounts.add(split_of(item));
    }
    if (!keeps_billed_tax(bill) || rates.empty()) return rates;
    const std::pair<Paise TaxSplit::*, double> heads[] = {{&TaxSplit::igst, bill.billed_igst},
                                                          {&TaxSplit::cgst, bill.billed_cgst},
                                                          {&TaxSplit::sgst, bill.billed_sgst},
                                                          {&TaxSplit::cess, bill.billed_cess}};
    for (const auto& [head, billed] : heads) {
        Paise computed = 0;
        RateRow* largest = &rates.front();
        for (RateRow& r : rates) {
            computed = add_paise(computed, r.amounts.*head);
            if (r.amounts.*head > largest->amounts.*head) largest = &r;
        }
        largest->amounts.*head = add_paise(largest->amounts.*head, sub_paise(to_paise(billed), computed));
    }
    return rates;
}

Gstr3bReport build_gstr3b(const AppData& data, std::string_view from, std::string_view to) {
    Gstr3bReport r;
    r.from = from;
    r.to = to;
    const Gstr1Report g = build_gstr1(data, from, to);
    r.gstin = g.gstin;
    r.warnings = g.warnings;  // the outward figures stand on the same documents
    outward(g, r);
    inward(data, r);
    TaxSplit outward_tax = tax_only(r.osup_det);
    outward_tax.add(tax_only(r.osup_zero));
    r.payment = set_off(heads_of(outward_tax), heads_of(r.itc_net));
    r.reverse_charge_cash = heads_of(r.isup_rev);
    for (Paise* p : {&r.reverse_charge_cash.igst, &r.reverse_charge_cash.cgst, &r.reverse_charge_cash.sgst,
                     &r.reverse_charge_cash.cess})
        *p = std::max<Paise>(*p, 0);
    return r;
}

TaxHeads Gstr3bReport::cash() const {
    const TaxHeads a = payment.cash(), &b = reverse_charge_cash;
    return {add_paise(a.igst, b.igst), add_paise(a.cgst, b.cgst), add_paise(a.sgst, b.sgst), add_paise(a.cess, b.cess)};
}

std::string gstr3b_portal_json(const Gstr3bReport& r, std::string_view fp) {
    Json unregistered = Json::array();
    for (const UnregisteredRow& row : r.unregistered)
        unregistered.push_back({{"pos", row.pos}, {"txval", amount(row.taxable)}, {"iamt", amount(row.igst)}});
    const TaxSplit none;
    Json out{
        {"gstin", r.gstin},
        {"ret_period", std::string(fp)},
        {"sup_details",
         {{"osup_det", heads(r.osup_det, true)},
          {"osup_zero", heads(r.osup_zero, true, false)},
          {"osup_nil_exmp", {{"txval", amount(r.osup_nil_exmp.taxable)}}},
          {"isup_rev", heads(r.isup_rev, true)},
          {"osup_nongst", {{"txval", amount(r.osup_nongst.taxable)}}}}},
        {"inter_sup",
         {{"unreg_details", std::move(unregistered)}, {"comp_details", Json::array()}, {"uin_details", Json::array()}}},
        {"eco_dtls",
         {{"eco_sup", heads(r.eco_sup, true)}, {"eco_reg_sup", {{"txval", amount(r.eco_reg_sup.taxable)}}}}},
        {"itc_elg",
         {{"itc_avl", Json::array({itc_row("IMPG", none, false), itc_row("IMPS", none, false),
                                   itc_row("ISRC", r.itc_isrc), itc_row("ISD", none), itc_row("OTH", r.itc_oth)})},
          {"itc_rev", Json::array({itc_row("RUL", r.itc_rev_rules), itc_row("OTH", r.itc_rev_other)})},
          {"itc_net", heads(r.itc_net, false)},
          {"itc_inelg", Json::array({itc_row("RUL", none), itc_row("OTH", none)})}}},
        {"inward_sup",
         {{"isup_details",
           Json::array({inward_row("GST", r.inward_nil_exempt), inward_row("NONGST", r.inward_non_gst)})}}},
        {"intr_ltfee",
         {{"intr_details", tax_heads(r.interest)},
          {"ltfee_details", {{"camt", amount(r.late_fee.cgst)}, {"samt", amount(r.late_fee.sgst)}}}}},
    };
    return out.dump();
}

}  // namespace cq
