#include "reports/report_tables.hpp"

#include "gst_engine/doc_types.hpp"

namespace cq {
namespace {

using K = ColumnKind;

Cell money(Paise p) { return to_rupees(p); }
Cell count(int n) { return static_cast<double>(n); }
Cell text(std::string s) { return Cell(std::move(s)); }

std::string type_name(const std::string& doc_type) {
    const DocType* t = find_doc_type(doc_type);
    return t ? std::string(t->name) : doc_type;
}

// The tax heads of a row: IGST, CGST, SGST (UTGST in a union territory without
// a legislature, one column as on the return), Cess (and the total when asked).
const std::vector<Column> kTaxColumns = {{"IGST", K::money}, {"CGST", K::money}, {"SGST/UTGST", K::money},
                                         {"Cess", K::money}};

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
std::vector<Cell> footer(const Table& t, const std::string& label, const SectionTotal& total,
                         int value_column, bool total_tax = false) {
    std::vector<Cell> row{text(label)};
    const std::size_t tax_start = t.columns.size() - 5 - (total_tax ? 1 : 0);
    while (row.size() < tax_start) {
        row.push_back(static_cast<int>(row.size()) == value_column ? money(total.value) : Cell{});
    }
    append_tax(row, total.amounts, total_tax);
    return row;
}

std::string yes_no(bool b) { return b ? "Y" : "N"; }

Table invoices_table(const char* id, const char* sheet, const char* title, const std::vector<Gstr1Doc>& docs,
                     const SectionTotal& total, bool with_party) {
    Table t{id, sheet, title, {}, {}, {}, {}};
    if (with_party) t.columns = {{"GSTIN of Recipient"}, {"Receiver Name"}};
    for (Column c : std::vector<Column>{{"Invoice Number"}, {"Invoice Date"}, {"Invoice Value", K::money},
                                        {"Place Of Supply"}})
        t.columns.push_back(c);
    if (with_party) t.columns.insert(t.columns.end(), {{"Reverse Charge"}, {"Invoice Type"}});
    t.columns.push_back({"Rate", K::rate});
    t.columns = with_tax(t.columns);
    for (const Gstr1Doc& d : docs) {
        for (const Gstr1Line& l : d.lines) {
            std::vector<Cell> row;
            if (with_party) row = {text(d.gstin), text(d.party_name)};
            for (Cell c : {text(d.number), text(portal_date(d.date)), money(d.value), text(d.pos)}) row.push_back(c);
            if (with_party) row.insert(row.end(), {text(yes_no(d.reverse_charge)), text("Regular")});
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
    t.columns = registered ? std::vector<Column>{{"GSTIN of Recipient"}, {"Receiver Name"}}
                           : std::vector<Column>{{"UR Type"}};
    t.columns.insert(t.columns.end(), {{"Note Number"}, {"Note Date"}, {"Note Type"}, {"Original Invoice Number"},
                                       {"Original Invoice Date"}, {"Place Of Supply"}, {"Reverse Charge"},
                                       {"Note Value", K::money}, {"Rate", K::rate}});
    t.columns = with_tax(t.columns);
    for (const Gstr1Doc& d : notes) {
        for (const Gstr1Line& l : d.lines) {
            std::vector<Cell> row = registered ? std::vector<Cell>{text(d.gstin), text(d.party_name)}
                                               : std::vector<Cell>{text("B2CL")};
            row.insert(row.end(), {text(d.number), text(portal_date(d.date)), text(std::string(1, d.note_type)),
                                   text(d.orig_number), text(portal_date(d.orig_date)), text(d.pos),
                                   text(yes_no(d.reverse_charge)), money(d.value), l.rate});
            append_tax(row, l.amounts);
            t.add_row(std::move(row), d.doc_id);
        }
    }
    t.footer = footer(t, "Net: " + std::to_string(total.count) + " note(s), credit notes subtract", total,
                      registered ? 9 : 8);
    return t;
}

Table hsn_table(const char* id, const char* sheet, const char* title, const std::vector<HsnRow>& rows) {
    Table t{id, sheet, title,
            with_tax({{"HSN"}, {"Description"}, {"UQC"}, {"Total Quantity", K::quantity}, {"Rate", K::rate}}, true),
            {}, {}, {}};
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

}  // namespace

std::vector<Table> gstr1_tables(const Gstr1Report& r) {
    std::vector<Table> tables;
    tables.push_back(invoices_table("b2b", "B2B", "Table 4: B2B Invoices", r.b2b, r.b2b_total, true));
    tables.push_back(invoices_table("b2cl", "B2CL", "Table 5: B2C Large Invoices", r.b2cl, r.b2cl_total, false));

    Table b2cs{"b2cs", "B2CS", "Table 7: B2C Small (net of notes)",
               with_tax({{"Type"}, {"Supply Type"}, {"Place Of Supply"}, {"Rate", K::rate}}), {}, {}, {}};
    for (const B2csRow& row : r.b2cs) {
        std::vector<Cell> cells{text("OE"), text(row.inter_state ? "INTER" : "INTRA"), text(row.pos), row.rate};
        append_tax(cells, row.amounts);
        b2cs.add_row(std::move(cells));
    }
    b2cs.footer = footer(b2cs, "Total: " + std::to_string(r.b2cs_total.count) + " document(s)", r.b2cs_total, -1);
    tables.push_back(std::move(b2cs));

    tables.push_back(notes_table("cdnr", "CDNR", "Table 9B: Credit / Debit Notes (Registered)", r.cdnr,
                                 r.cdnr_total, true));
    tables.push_back(notes_table("cdnur", "CDNUR", "Table 9B: Credit / Debit Notes (Unregistered)", r.cdnur,
                                 r.cdnur_total, false));
    tables.push_back(hsn_table("hsn_b2b", "HSN B2B", "Table 12: HSN Summary (B2B)", r.hsn_b2b));
    tables.push_back(hsn_table("hsn_b2c", "HSN B2C", "Table 12: HSN Summary (B2C)", r.hsn_b2c));

    Table docs{"docs", "Documents", "Table 13: Documents Issued",
               {{"Nature of Document"}, {"Sr. No. From"}, {"Sr. No. To"}, {"Total Number", K::count},
                {"Cancelled", K::count}, {"Net Issued", K::count}},
               {}, {}, {}};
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
    for (const RateRow& row : r.rates) {
        std::vector<Cell> cells{row.rate};
        append_tax(cells, row.amounts, true);
        rates.add_row(std::move(cells));
    }
    rates.footer = footer(rates, "Total", r.total, -1, true);
    tables.push_back(std::move(rates));

    Table warnings{"warnings", "Warnings", "Documents the portal would reject",
                   {{"Document Number"}, {"Problem"}}, {}, {}, {}};
    for (const Gstr1Warning& w : r.warnings) warnings.add_row({text(w.number), text(w.message)}, w.doc_id);
    tables.push_back(std::move(warnings));
    return tables;
}

Table daybook_table(const DayBook& book) {
    Table t{"daybook", "Day Book", "Day Book " + book.date,
            {{"#", K::count}, {"Voucher No"}, {"Type"}, {"Party"}, {"Debit", K::money}, {"Credit", K::money},
             {"Status"}, {"Counted"}},
            {}, {}, {}};
    int n = 0;
    for (const DayBookRow& r : book.rows) {
        t.add_row({count(++n), text(r.number), text(type_name(r.doc_type)), text(r.party),
                   r.debit_column ? money(r.amount) : Cell{}, r.debit_column ? Cell{} : money(r.amount),
                   text(r.status), text(r.counted ? "Yes" : "No")},
                  r.doc_id);
    }
    t.footer = {text("Daily Total"), {}, {}, {}, money(book.debit), money(book.credit), {}, {}};
    return t;
}

Table register_table(const std::vector<const Document*>& documents) {
    Table t{"documents", "Documents", "Document Register",
            {{"Number"}, {"Type"}, {"Date"}, {"Party"}, {"GSTIN"}, {"Place Of Supply"},
             {"Taxable Value", K::money}, {"CGST", K::money}, {"SGST/UTGST", K::money}, {"IGST", K::money},
             {"Total Tax", K::money}, {"Grand Total", K::money}, {"Status"}},
            {}, {}, {}};
    for (const Document* d : documents) {
        t.add_row({text(d->invoice_number), text(type_name(d->doc_type)), text(d->date), text(d->customer_name),
                   text(d->customer_gstin), text(d->place_of_supply), money(to_paise(d->total_taxable)),
                   money(to_paise(d->total_cgst)), money(to_paise(d->total_sgst)), money(to_paise(d->total_igst)),
                   money(to_paise(d->total_tax)), money(to_paise(d->grand_total)), text(d->status)},
                  d->id);
    }
    return t;
}

}  // namespace cq
