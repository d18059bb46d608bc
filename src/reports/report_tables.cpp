#include "reports/report_tables.hpp"

#include <algorithm>
#include <tuple>

#include "gst_engine/doc_types.hpp"

namespace cq {
namespace {

using K = ColumnKind;

Cell money(Paise p) { return to_rupees(p); }
Cell count(int n) { return static_cast<double>(n); }
Cell text(std::string s) { return Cell(std::move(s)); }
Cell date(std::string_view iso) { return iso.empty() ? Cell{} : Cell(portal_date(iso)); }

std::string type_name(const std::string& doc_type) {
    const DocType* t = find_doc_type(doc_type);
    return t ? std::string(t->name) : doc_type;
}

// The tax heads of a row: IGST, CGST, SGST (UTGST in a union territory without
// a legislature, one column as on the return), Cess (and the total when asked).
const std::vector<Column> kTaxColumns = {
    {"IGST", K::money}, {"CGST", K::money}, {"SGST/UTGST", K::money}, {"Cess", K::money}};

std::vector<Column> with_tax(std::vector<Column> head, bool total_tax = false) {
    head.push_back({"Taxable Value", K::money});
    head.insert(head.end(), kTaxColumns.begin(), kTaxColumns.end());
    if (total_tax) head.push_back({"Total Tax", K::money});
    return head;
}

void append_tax(std::vector<Cell>& row, const TaxSplit& a, bool total_tax = false) {
    for (Paise p : {a.taxable, a.igst, a.cgst, a.sgst, a.cess}) row.push_back(money(p));
    if (total_tax) row.push_back(money(a.tax()));
}

// A footer: a label, blanks up to the value column (when there is one), the
// value, blanks up to the tax columns, then the tax sums.
std::vector<Cell> footer(const Table& t, const std::string& label, const SectionTotal& total, int value_column,
                         bool total_tax = false) {
    std::vector<Cell> row{text(label)};
    const std::size_t tax_start = t.columns.size() - 5 - (total_tax ? 1 : 0);
    while (row.size() < tax_start) {
        row.push_back(static_cast<int>(row.size()) == value_column ? money(total.value) : Cell{});
    }
    append_tax(row, total.amounts, total_tax);
    return row;
}

std::string yes_no(bool b) { return b ? "Y" : "N"; }

// The invoice types of table 4 as the portal's offline tool names them.
std::string invoice_type_name(const std::string& inv_type) {
    if (inv_type == "SEWP") return "SEZ supplies with payment";
    if (inv_type == "SEWOP") return "SEZ supplies without payment";
    if (inv_type == "DE") return "Deemed Exp";
    return "Regular";
}

Table invoices_table(const char* id, const char* sheet, const char* title, const std::vector<Gstr1Doc>& docs,
                     const SectionTotal& total, bool with_party) {
    Table t{id, sheet, title, {}, {}, {}, {}};
    if (with_party) t.columns = {{"GSTIN of Recipient"}, {"Receiver Name"}};
    for (Column c : std::vector<Column>{
             {"Invoice Number"}, {"Invoice Date", K::date}, {"Invoice Value", K::money}, {"Place Of Supply"}})
        t.columns.push_back(c);
    if (with_party) t.columns.insert(t.columns.end(), {{"Reverse Charge"}, {"Invoice Type"}});
    t.columns.push_back({"Rate", K::rate});
    t.columns = with_tax(t.columns);
    for (const Gstr1Doc& d : docs) {
        for (const Gstr1Line& l : d.lines) {
            std::vector<Cell> row;
            if (with_party) row = {text(d.gstin), text(d.party_name)};
            for (Cell c : {text(d.number), date(d.date), money(d.value), text(d.pos)}) row.push_back(c);
            if (with_party)
                row.insert(row.end(), {text(yes_no(d.reverse_charge)), text(invoice_type_name(d.inv_type))});
            row.push_back(l.rate);
            append_tax(row, l.amounts);
            t.add_row(std::move(row), d.doc_id);
        }
    }
    const int value_column = with_party ? 4 : 2;
    t.footer = footer(t, "Total: " + std::to_string(total.count) + " invoice(s)", total, value_column);
    return t;
}

Table notes_table(const char* id, const char* sheet, const char* title, const std::vector<Gstr1Doc>& notes,
                  const SectionTotal& total, bool registered) {
    Table t{id, sheet, title, {}, {}, {}, {}};
    t.columns =
        registered ? std::vector<Column>{{"GSTIN of Recipient"}, {"Receiver Name"}} : std::vector<Column>{{"UR Type"}};
    t.columns.insert(t.columns.end(), {{"Note Number"},
                                       {"Note Date", K::date},
                                       {"Note Type"},
                                       {"Original Invoice Number"},
                                       {"Original Invoice Date", K::date},
                                       {"Place Of Supply"},
                                       {"Reverse Charge"},
                                       {"Note Value", K::money},
                                       {"Rate", K::rate}});
    t.columns = with_tax(t.columns);
    for (const Gstr1Doc& d : notes) {
        for (const Gstr1Line& l : d.lines) {
            const char* ur_type = !d.export_supply ? "B2CL" : d.export_type == "WOPAY" ? "EXPWOP" : "EXPWP";
            std::vector<Cell> row =
                registered ? std::vector<Cell>{text(d.gstin), text(d.party_name)} : std::vector<Cell>{text(ur_type)};
            row.insert(row.end(),
                       {text(d.number), date(d.date), text(std::string(1, d.note_type)), text(d.orig_number),
                        date(d.orig_date), text(d.pos), text(yes_no(d.reverse_charge)), money(d.value), l.rate});
            append_tax(row, l.amounts);
            t.add_row(std::move(row), d.doc_id);
        }
    }
    t.footer =
        footer(t, "Net: " + std::to_string(total.count) + " note(s), credit notes subtract", total, registered ? 9 : 8);
    return t;
}

Table hsn_table(const char* id, const char* sheet, const char* title, const std::vector<HsnRow>& rows) {
    Table t{
        id,    sheet,
        title, with_tax({{"HSN"}, {"Description"}, {"UQC"}, {"Total Quantity", K::quantity}, {"Rate", K::rate}}, true),
        {},    {},
        {}};
    SectionTotal total;
    for (const HsnRow& r : rows) {
        std::vector<Cell> row{text(r.hsn), text(r.description), text(r.uqc), r.qty, r.rate};
        append_tax(row, r.amounts, true);
        t.add_row(std::move(row));
        total.amounts.add(r.amounts);
    }
    t.footer = footer(t, "Total", total, -1, true);
    return t;
}

Table exports_table(const Gstr1Report& r) {
    Table t{"exp",
            "EXP",
            "Table 6A: Exports",
            {{"Export Type"},
             {"Invoice Number"},
             {"Invoice Date", K::date},
             {"Invoice Value", K::money},
             {"Port Code"},
             {"Shipping Bill Number"},
             {"Shipping Bill Date", K::date},
             {"Rate", K::rate},
             {"Taxable Value", K::money},
             {"IGST", K::money},
             {"Cess", K::money}},
            {},
            {},
            {}};
    for (const Gstr1Doc& d : r.exp) {
        for (const Gstr1Line& l : d.lines) {
            t.add_row({text(d.export_type), text(d.number), date(d.date), money(d.value), text(d.port_code),
                       text(d.shipping_bill_no), date(d.shipping_bill_date), l.rate, money(l.amounts.taxable),
                       money(l.amounts.igst), money(l.amounts.cess)},
                      d.doc_id);
        }
    }
    const SectionTotal& total = r.exp_total;
    t.footer = {text("Total: " + std::to_string(total.count) + " invoice(s)"),
                {},
                {},
                money(total.value),
                {},
                {},
                {},
                {},
                money(total.amounts.taxable),
                money(total.amounts.igst),
                money(total.amounts.cess)};
    return t;
}

Table nil_table(const std::vector<NilRow>& rows) {
    Table t{"nil",
            "Nil-Exempt",
            "Table 8: Nil Rated, Exempted and Non-GST Supplies",
            {{"Description"},
             {"Nil Rated Supplies", K::money},
             {"Exempted (other than nil rated/non-GST supply)", K::money},
             {"Non-GST Supplies", K::money}},
            {},
            {},
            {}};
    static const std::pair<std::string_view, const char*> kNames[] = {
        {"INTRB2B", "Inter-State supplies to registered persons"},
        {"INTRAB2B", "Intra-State supplies to registered persons"},
        {"INTRB2C", "Inter-State supplies to unregistered persons"},
        {"INTRAB2C", "Intra-State supplies to unregistered persons"},
    };
    Paise nil = 0, exempt = 0, non_gst = 0;
    for (const NilRow& row : rows) {
        const auto name = std::find_if(std::begin(kNames), std::end(kNames),
                                       [&](const auto& n) { return n.first == row.supply_type; });
        t.add_row({text(name != std::end(kNames) ? name->second : row.supply_type), money(row.nil), money(row.exempt),
                   money(row.non_gst)});
        nil += row.nil;
        exempt += row.exempt;
        non_gst += row.non_gst;
    }
    t.footer = {text("Total"), money(nil), money(exempt), money(non_gst)};
    return t;
}

// 6.1: each head of (A) with the credit that pays it and the cash, then (B)
// in cash; the interest and late fee paid in cash are those of 5.1.
Table payment_table(const Gstr3bReport& r) {
    Table t{"6_1",
            "6.1 Payment of Tax",
            "6.1 Payment of tax",
            {{"Description"},
             {"Tax Payable", K::money},
             {"Paid through ITC: Integrated Tax", K::money},
             {"Paid through ITC: Central Tax", K::money},
             {"Paid through ITC: State/UT Tax", K::money},
             {"Paid through ITC: Cess", K::money},
             {"Tax/Cess paid in Cash", K::money},
             {"Interest paid in Cash", K::money},
             {"Late Fee paid in Cash", K::money}},
            {},
            {},
            {}};
    const SetOff& s = r.payment;
    const std::tuple<const char*, const HeadPayment*, Paise, Paise> other[] = {
        {"(A) Other than reverse charge: Integrated Tax", &s.igst, r.interest.igst, r.late_fee.igst},
        {"(A) Other than reverse charge: Central Tax", &s.cgst, r.interest.cgst, r.late_fee.cgst},
        {"(A) Other than reverse charge: State/UT Tax", &s.sgst, r.interest.sgst, r.late_fee.sgst},
        {"(A) Other than reverse charge: Cess", &s.cess, r.interest.cess, r.late_fee.cess},
    };
    Paise payable = 0, cash = 0;
    HeadPayment used;  // the credit of each head used, over all heads
    for (const auto& [label, h, interest, fee] : other) {
        t.add_row({text(label), money(h->payable), money(h->igst_credit), money(h->cgst_credit), money(h->sgst_credit),
                   money(h->cess_credit), money(h->cash), money(interest), money(fee)});
        payable = add_paise(payable, h->payable);
        cash = add_paise(cash, h->cash);
        for (Paise HeadPayment::*kind : {&HeadPayment::igst_credit, &HeadPayment::cgst_credit,
                                         &HeadPayment::sgst_credit, &HeadPayment::cess_credit})
            used.*kind = add_paise(used.*kind, (*h).*kind);
    }
    const TaxHeads& rc = r.reverse_charge_cash;
    const std::pair<const char*, Paise> reverse[] = {
        {"(B) Reverse charge: Integrated Tax", rc.igst},
        {"(B) Reverse charge: Central Tax", rc.cgst},
        {"(B) Reverse charge: State/UT Tax", rc.sgst},
        {"(B) Reverse charge: Cess", rc.cess},
    };
    for (const auto& [label, amount] : reverse) {
        t.add_row(
            {text(label), money(amount), money(0), money(0), money(0), money(0), money(amount), money(0), money(0)});
        payable = add_paise(payable, amount);
        cash = add_paise(cash, amount);
    }
    const Paise interest =
        add_paise(add_paise(r.interest.igst, r.interest.cgst), add_paise(r.interest.sgst, r.interest.cess));
    const Paise fee =
        add_paise(add_paise(r.late_fee.igst, r.late_fee.cgst), add_paise(r.late_fee.sgst, r.late_fee.cess));
    t.footer = {text("Total"),
                money(payable),
                money(used.igst_credit),
                money(used.cgst_credit),
                money(used.sgst_credit),
                money(used.cess_credit),
                money(cash),
                money(interest),
                money(fee)};
    return t;
}
// Tables 9A, 9C: amended invoices and notes, with the number and date
// first filed, as they now stand.
Table amended_table(const char* id, const char* sheet, const char* title, const std::vector<Gstr1Doc>& docs) {
    Table t{id,
            sheet,
            title,
            with_tax({{"GSTIN of Recipient"},
                      {"Receiver Name"},
                      {"Original Number"},
                      {"Original Date", K::date},
                      {"Revised Number"},
                      {"Revised Date", K::date},
                      {"Value", K::money},
                      {"Place Of Supply"},
                      {"Rate", K::rate}}),
            {},
            {},
            {}};
    for (const Gstr1Doc& d : docs)
        for (const Gstr1Line& l : d.lines) {
            std::vector<Cell> row{text(d.gstin),        text(d.party_name), text(d.amended_number),
                                  date(d.amended_date), text(d.number),     date(d.date),
                                  money(d.value),       text(d.pos),        l.rate};
            append_tax(row, l.amounts, false);
            t.add_row(std::move(row), d.doc_id);
        }
    return t;
}

}  // namespace

std::vector<Table> gstr1_tables(const Gstr1Report& r) {
    std::vector<Table> tables;
    tables.push_back(invoices_table("b2b", "B2B", "Table 4: B2B Invoices", r.b2b, r.b2b_total, true));
    tables.push_back(invoices_table("b2cl", "B2CL", "Table 5: B2C Large Invoices", r.b2cl, r.b2cl_total, false));

    Table b2cs{"b2cs",
               "B2CS",
               "Table 7: B2C Small (net of notes)",
               with_tax({{"Type"}, {"Supply Type"}, {"Place Of Supply"}, {"Rate", K::rate}}),
               {},
               {},
               {}};
    for (const B2csRow& row : r.b2cs) {
        std::vector<Cell> cells{text("OE"), text(row.inter_state ? "INTER" : "INTRA"), text(row.pos), row.rate};
        append_tax(cells, row.amounts);
        b2cs.add_row(std::move(cells));
    }
    b2cs.footer = footer(b2cs, "Total: " + std::to_string(r.b2cs_total.count) + " document(s)", r.b2cs_total, -1);
    tables.push_back(std::move(b2cs));
    tables.push_back(exports_table(r));
    tables.push_back(nil_table(r.nil));
    // The amendment tables appear in the months that have amendments.
    const std::tuple<const char*, const char*, const char*, const std::vector<Gstr1Doc>*> amended[] = {
        {"b2ba", "B2BA", "Table 9A: Amended B2B Invoices", &r.b2ba},
        {"b2cla", "B2CLA", "Table 9A: Amended B2C Large Invoices", &r.b2cla},
        {"expa", "EXPA", "Table 9A: Amended Exports", &r.expa},
        {"cdnra", "CDNRA", "Table 9C: Amended Credit / Debit Notes (Registered)", &r.cdnra},
        {"cdnura", "CDNURA", "Table 9C: Amended Credit / Debit Notes (Unregistered)", &r.cdnura},
    };
    for (const auto& [id, sheet, title, docs] : amended)
        if (!docs->empty()) tables.push_back(amended_table(id, sheet, title, *docs));
    Table b2csa{"b2csa",
                "B2CSA",
                "Table 10: Amended B2C Small (rows of earlier months as revised)",
                with_tax({{"Original Month"}, {"Supply Type"}, {"Place Of Supply"}, {"Rate", K::rate}}),
                {},
                {},
                {}};
    for (const B2csaRow& row : r.b2csa) {
        std::vector<Cell> cells{text(row.month), text(row.inter_state ? "INTER" : "INTRA"), text(row.pos), row.rate};
        append_tax(cells, row.amounts);
        b2csa.add_row(std::move(cells));
    }
    if (!r.b2csa.empty()) tables.push_back(std::move(b2csa));

    tables.push_back(
        notes_table("cdnr", "CDNR", "Table 9B: Credit / Debit Notes (Registered)", r.cdnr, r.cdnr_total, true));
    tables.push_back(
        notes_table("cdnur", "CDNUR", "Table 9B: Credit / Debit Notes (Unregistered)", r.cdnur, r.cdnur_total, false));
    if (r.hsn_split) {
        tables.push_back(hsn_table("hsn_b2b", "HSN B2B", "Table 12: HSN Summary (B2B)", r.hsn_b2b));
        tables.push_back(hsn_table("hsn_b2c", "HSN B2C", "Table 12: HSN Summary (B2C)", r.hsn_b2c));
    } else {
        tables.push_back(hsn_table("hsn", "HSN", "Table 12: HSN Summary", r.hsn));
    }

    Table docs{"docs",
               "Documents",
               "Table 13: Documents Issued",
               {{"Nature of Document"},
                {"Sr. No. From"},
                {"Sr. No. To"},
                {"Total Number", K::count},
                {"Cancelled", K::count},
                {"Net Issued", K::count}},
               {},
               {},
               {}};
    int total = 0, cancelled = 0;
    for (const DocSeries& s : r.documents) {
        docs.add_row({text(s.kind_name), text(s.first), text(s.last), count(s.total), count(s.cancelled),
                      count(s.net_issued())});
        total += s.total;
        cancelled += s.cancelled;
    }
    docs.footer = {text("Total"), {}, {}, count(total), count(cancelled), count(total - cancelled)};
    tables.push_back(std::move(docs));

    Table rates{"rates", "Rates", "Rate-wise Summary", with_tax({{"Rate", K::rate}}, true), {}, {}, {}};
    SectionTotal all_rates;  // nil-rated and exempt lines at 0 % too
    for (const RateRow& row : r.rates) {
        std::vector<Cell> cells{row.rate};
        append_tax(cells, row.amounts, true);
        rates.add_row(std::move(cells));
        all_rates.amounts.add(row.amounts);
    }
    rates.footer = footer(rates, "Total", all_rates, -1, true);
    tables.push_back(std::move(rates));

    Table warnings{"warnings", "Warnings", "Documents the portal would reject", {{"Document Number"}, {"Problem"}}, {},
                   {},         {}};
    for (const Gstr1Warning& w : r.warnings) warnings.add_row({text(w.number), text(w.message)}, w.doc_id);
    tables.push_back(std::move(warnings));
    return tables;
}

std::vector<Table> gstr3b_tables(const Gstr3bReport& r) {
    std::vector<Table> tables;
    Table supplies{"3_1",
                   "3.1 Supplies",
                   "3.1 Details of Outward Supplies and inward supplies liable to reverse charge",
                   with_tax({{"Nature of Supplies"}}),
                   {},
                   {},
                   {}};
    const std::pair<const char*, const TaxSplit*> rows31[] = {
        {"(a) Outward taxable supplies (other than zero rated, nil rated and exempted)", &r.osup_det},
        {"(b) Outward taxable supplies (zero rated)", &r.osup_zero},
        {"(c) Other outward supplies (Nil rated, exempted)", &r.osup_nil_exmp},
        {"(d) Inward supplies (liable to reverse charge)", &r.isup_rev},
        {"(e) Non-GST outward supplies", &r.osup_nongst},
    };
    for (const auto& [label, amounts] : rows31) {
        std::vector<Cell> row{text(label)};
        append_tax(row, *amounts);
        supplies.add_row(std::move(row));
    }
    tables.push_back(std::move(supplies));

    Table eco{"3_1_1",
              "3.1.1 E-Commerce",
              "3.1.1 Supplies notified under section 9(5) of the CGST Act",
              with_tax({{"Nature of Supplies"}}),
              {},
              {},
              {}};
    const std::pair<const char*, const TaxSplit*> rows311[] = {
        {"(i) Taxable supplies on which electronic commerce operator pays tax u/s 9(5)", &r.eco_sup},
        {"(ii) Taxable supplies made by the registered person through electronic commerce operator", &r.eco_reg_sup},
    };
    for (const auto& [label, amounts] : rows311) {
        std::vector<Cell> row{text(label)};
        append_tax(row, *amounts);
        eco.add_row(std::move(row));
    }
    tables.push_back(std::move(eco));

    Table unregistered{"3_2",
                       "3.2 Inter-State",
                       "3.2 Inter-State supplies made to Unregistered Persons",
                       {{"Place of Supply"}, {"Taxable Value", K::money}, {"IGST", K::money}},
                       {},
                       {},
                       {}};
    Paise taxable = 0, igst = 0;
    for (const UnregisteredRow& row : r.unregistered) {
        unregistered.add_row({text(row.pos), money(row.taxable), money(row.igst)});
        taxable += row.taxable;
        igst += row.igst;
    }
    unregistered.footer = {text("Total"), money(taxable), money(igst)};
    tables.push_back(std::move(unregistered));

    Table itc{"4",
              "4 Eligible ITC",
              "4 Eligible ITC",
              {{"Details"}, {"IGST", K::money}, {"CGST", K::money}, {"SGST/UTGST", K::money}, {"Cess", K::money}},
              {},
              {},
              {}};
    const TaxSplit none;
    const std::pair<const char*, const TaxSplit*> rows4[] = {
        {"(A)(1) Import of goods", &none},
        {"(A)(2) Import of services", &none},
        {"(A)(3) Inward supplies liable to reverse charge", &r.itc_isrc},
        {"(A)(4) Inward supplies from ISD", &none},
        {"(A)(5) All other ITC", &r.itc_oth},
        {"(B)(1) As per rules 38, 42 & 43 of CGST Rules and section 17(5)", &r.itc_rev_rules},
        {"(B)(2) Others", &r.itc_rev_other},
        {"(D)(1) ITC reclaimed which was reversed under Table 4(B)(2) in earlier tax period", &none},
        {"(D)(2) Ineligible ITC under section 16(4) & ITC restricted due to PoS rules", &none},
    };
    for (const auto& [label, a] : rows4)
        itc.add_row({text(label), money(a->igst), money(a->cgst), money(a->sgst), money(a->cess)});
    itc.footer = {text("(C) Net ITC Available (A) - (B)"), money(r.itc_net.igst), money(r.itc_net.cgst),
                  money(r.itc_net.sgst), money(r.itc_net.cess)};
    tables.push_back(std::move(itc));

    Table exempt{"5",
                 "5 Exempt Inward",
                 "5 Values of exempt, nil-rated and non-GST inward supplies",
                 {{"Nature of Supplies"}, {"Inter-State Supplies", K::money}, {"Intra-State Supplies", K::money}},
                 {},
                 {},
                 {}};
    exempt.add_row({text("From a supplier under composition scheme, Exempt and Nil rated supply"),
                    money(r.inward_nil_exempt.inter), money(r.inward_nil_exempt.intra)});
    exempt.add_row({text("Non GST supply"), money(r.inward_non_gst.inter), money(r.inward_non_gst.intra)});
    exempt.footer = {text("Total"), money(add_paise(r.inward_nil_exempt.inter, r.inward_non_gst.inter)),
                     money(add_paise(r.inward_nil_exempt.intra, r.inward_non_gst.intra))};
    tables.push_back(std::move(exempt));

    Table fees{"5_1",
               "5.1 Interest & Late Fee",
               "5.1 Interest and Late fee",
               {{"Description"}, {"IGST", K::money}, {"CGST", K::money}, {"SGST/UTGST", K::money}, {"Cess", K::money}},
               {},
               {},
               {}};
    for (const auto& [label, h] :
         {std::pair<const char*, const TaxHeads*>{"Interest", &r.interest}, {"Late Fee", &r.late_fee}})
        fees.add_row({text(label), money(h->igst), money(h->cgst), money(h->sgst), money(h->cess)});
    tables.push_back(std::move(fees));
    tables.push_back(payment_table(r));

    Table purchases{
        "purchases",
        "Purchase Register",
        "Purchase Register (input tax by supplier and rate)",
        with_tax({{"Supplier GSTIN"}, {"Supplier"}, {"Reverse Charge"}, {"Bills", K::count}, {"Rate", K::rate}}, true),
        {},
        {},
        {}};
    SectionTotal total;
    for (const PurchaseRow& row : r.purchases) {
        std::vector<Cell> cells{text(row.gstin), text(row.supplier), text(yes_no(row.reverse_charge)), count(row.bills),
                                row.rate};
        append_tax(cells, row.amounts, true);
        purchases.add_row(std::move(cells));
        total.amounts.add(row.amounts);
    }
    purchases.footer = footer(purchases, "Total", total, -1, true);
    tables.push_back(std::move(purchases));

    Table warnings{"warnings", "Warnings", "Documents to check", {{"Document Number"}, {"Problem"}}, {}, {}, {}};
    for (const Gstr1Warning& w : r.warnings) warnings.add_row({text(w.number), text(w.message)}, w.doc_id);
    tables.push_back(std::move(warnings));
    return tables;
}

Table daybook_table(const DayBook& book) {
    Table t{"daybook",
            "Day Book",
            "Day Book " + book.date,
            {{"#", K::count},
             {"Voucher No"},
             {"Type"},
             {"Party"},
             {"Debit", K::money},
             {"Credit", K::money},
             {"Status"},
             {"Counted"}},
            {},
            {},
            {}};
    int n = 0;
    for (const DayBookRow& r : book.rows) {
        const std::string type = r.paid_on_bill ? (r.debit_column ? "Received" : "Paid") +
                                                      (r.modes.empty() ? std::string() : " (" + r.modes + ")")
                                                : std::string(type_name(r.doc_type));
        t.add_row({count(++n), text(r.number), text(type), text(r.party), r.debit_column ? money(r.amount) : Cell{},
                   r.debit_column ? Cell{} : money(r.amount), text(r.status), text(r.counted ? "Yes" : "No")},
                  r.doc_id);
    }
    t.footer = {text("Daily Total"), {}, {}, {}, money(book.debit), money(book.credit), {}, {}};
    return t;
}

Table register_table(const std::vector<const Document*>& documents) {
    Table t{"documents",
            "Documents",
            "Document Register",
            {{"Number"},
             {"Type"},
             {"Date", K::date},
             {"Party"},
             {"GSTIN"},
             {"Place Of Supply"},
             {"Taxable Value", K::money},
             {"CGST", K::money},
             {"SGST/UTGST", K::money},
             {"IGST", K::money},
             {"Cess", K::money},
             {"Total Tax", K::money},
             {"Grand Total", K::money},
             {"Status"}},
            {},
            {},
            {}};
    for (const Document* d : documents) {
        t.add_row({text(d->invoice_number), text(type_name(d->doc_type)), date(d->date), text(d->customer_name),
                   text(d->customer_gstin), text(d->place_of_supply), money(to_paise(d->total_taxable)),
                   money(to_paise(d->total_cgst)), money(to_paise(d->total_sgst)), money(to_paise(d->total_igst)),
                   money(to_paise(d->total_cess)), money(to_paise(d->total_tax)), money(to_paise(d->grand_total)),
                   text(d->status)},
                  d->id);
    }
    return t;
}

}  // namespace cq
