#include "reports/gstr1_portal.hpp"

#include <map>

#include <nlohmann/json.hpp>

namespace cq {
namespace {

using Json = nlohmann::ordered_json;

double amount(Paise p) { return to_rupees(p); }

// Quantities in the return have at most two decimals.
double quantity(double q) {
    const double r = static_cast<double>(std::llround(q * 100)) / 100;
    return r == 0 ? 0 : r;  // no "-0"
}

// rt, txval, then the heads of the supply's kind, then csamt.
Json item_detail(double rate, const TaxSplit& a, bool inter_state) {
    Json d{{"rt", rate}, {"txval", amount(a.taxable)}};
    if (inter_state) {
        d["iamt"] = amount(a.igst);
    } else {
        d["camt"] = amount(a.cgst);
        d["samt"] = amount(a.sgst);
    }
    d["csamt"] = amount(a.cess);
    return d;
}

Json items(const Gstr1Doc& doc) {
    Json list = Json::array();
    int num = 0;
    for (const Gstr1Line& l : doc.lines)
        list.push_back({{"num", ++num}, {"itm_det", item_detail(l.rate, l.amounts, doc.inter_state)}});
    return list;
}

Json invoice(const Gstr1Doc& d, bool registered) {
    Json inv{{"inum", d.number}, {"idt", portal_date(d.date)}, {"val", amount(d.value)}};
    if (registered) {
        inv["pos"] = d.pos;
        inv["rchrg"] = d.reverse_charge ? "Y" : "N";
        inv["inv_typ"] = d.inv_type;
    }
    inv["itms"] = items(d);
    return inv;
}

Json note(const Gstr1Doc& d, bool registered) {
    Json nt;
    if (!registered) nt["typ"] = !d.export_supply ? "B2CL" : d.export_type == "WOPAY" ? "EXPWOP" : "EXPWP";
    nt["ntty"] = std::string(1, d.note_type);
    nt["nt_num"] = d.number;
    nt["nt_dt"] = portal_date(d.date);
    nt["val"] = amount(d.value);
    nt["pos"] = d.pos;
    if (registered) {
        nt["rchrg"] = d.reverse_charge ? "Y" : "N";
        nt["inv_typ"] = d.inv_type;
    }
    nt["itms"] = items(d);
    return nt;
}

// Documents grouped under one key (the buyer's GSTIN, or the place of supply)
// in the report's order, which already sorts by that key.
template <class KeyOf, class Entry>
Json grouped(const std::vector<Gstr1Doc>& docs, const char* key_name, const char* list_name, KeyOf key_of,
             Entry entry) {
    Json out = Json::array();
    for (const Gstr1Doc& d : docs) {
        if (out.empty() || out.back()[key_name] != key_of(d))
            out.push_back({{key_name, key_of(d)}, {list_name, Json::array()}});
        out.back()[list_name].push_back(entry(d));
    }
    return out;
}

// Rows with a code the portal refuses are left out (the report warns of them).
Json hsn_rows(const std::vector<HsnRow>& rows) {
    Json out = Json::array();
    int num = 0;
    for (const HsnRow& r : rows) {
        if (!is_hsn_code(r.hsn)) continue;
        out.push_back({{"num", ++num},
                       {"hsn_sc", r.hsn},
                       {"desc", r.description},
                       {"uqc", r.uqc},
                       {"qty", quantity(r.qty)},
                       {"rt", r.rate},
                       {"txval", amount(r.amounts.taxable)},
                       {"iamt", amount(r.amounts.igst)},
                       {"camt", amount(r.amounts.cgst)},
                       {"samt", amount(r.amounts.sgst)},
                       {"csamt", amount(r.amounts.cess)}});
    }
    return out;
}

void put_if_any(Json& out, const char* key, Json value) {
    if (!value.empty()) out[key] = std::move(value);
}

// Table 6A: invoices grouped by export type; items carry rate, value and IGST.
Json exports(const std::vector<Gstr1Doc>& docs) {
    Json out = Json::array();
    for (const Gstr1Doc& d : docs) {
        if (out.empty() || out.back()["exp_typ"] != d.export_type)
            out.push_back({{"exp_typ", d.export_type}, {"inv", Json::array()}});
        Json inv{{"inum", d.number}, {"idt", portal_date(d.date)}, {"val", amount(d.value)}};
        if (!d.port_code.empty()) inv["sbpcode"] = d.port_code;
        if (!d.shipping_bill_no.empty()) inv["sbnum"] = d.shipping_bill_no;
        if (!d.shipping_bill_date.empty()) inv["sbdt"] = portal_date(d.shipping_bill_date);
        Json items = Json::array();
        for (const Gstr1Line& l : d.lines)
            items.push_back({{"txval", amount(l.amounts.taxable)},
                             {"rt", l.rate},
                             {"iamt", amount(l.amounts.igst)},
                             {"csamt", amount(l.amounts.cess)}});
        inv["itms"] = std::move(items);
        out.back()["inv"].push_back(std::move(inv));
    }
    return out;
}

// Table 8: the kinds of supply with any value.
Json nil_supplies(const std::vector<NilRow>& rows) {
    Json inv = Json::array();
    for (const NilRow& r : rows) {
        if (r.nil == 0 && r.exempt == 0 && r.non_gst == 0) continue;
        inv.push_back({{"sply_ty", r.supply_type},
                       {"nil_amt", amount(r.nil)},
                       {"expt_amt", amount(r.exempt)},
                       {"ngsup_amt", amount(r.non_gst)}});
    }
    return inv.empty() ? Json::object() : Json{{"inv", std::move(inv)}};
}

// An amended invoice: the number and date first filed, then the invoice as
// it now stands.
Json amended_invoice(const Gstr1Doc& d, bool registered) {
    Json inv{{"oinum", d.amended_number}, {"oidt", portal_date(d.amended_date)}};
    inv.update(invoice(d, registered));
    return inv;
}

Json amended_note(const Gstr1Doc& d, bool registered) {
    Json nt{{"ont_num", d.amended_number}, {"ont_dt", portal_date(d.amended_date)}};
    nt.update(note(d, registered));
    return nt;
}

Json amended_exports(const std::vector<Gstr1Doc>& docs) {
    Json out = exports(docs);
    std::size_t at = 0;
    for (Json& group : out)
        for (Json& inv : group["inv"]) {
            const Gstr1Doc& d = docs[at++];
            Json amended{{"oinum", d.amended_number}, {"oidt", portal_date(d.amended_date)}};
            amended.update(inv);
            inv = std::move(amended);
        }
    return out;
}

// Table 10: the revised rows of earlier months, one entry per month, place
// of supply and kind of supply, its rates as items.
Json revised_b2cs(const std::vector<B2csaRow>& rows) {
    Json out = Json::array();
    for (const B2csaRow& row : rows) {
        if (!b2cs_row_filed(row.amounts)) continue;  // warned of
        const char* supply = row.inter_state ? "INTER" : "INTRA";
        if (out.empty() || out.back()["omon"] != row.month || out.back()["pos"] != row.pos ||
            out.back()["sply_ty"] != supply)
            out.push_back(
                {{"omon", row.month}, {"sply_ty", supply}, {"pos", row.pos}, {"typ", "OE"}, {"itms", Json::array()}});
        out.back()["itms"].push_back(item_detail(row.rate, row.amounts, row.inter_state));
    }
    return out;
}

}  // namespace

std::string gstr1_portal_json(const Gstr1Report& r, std::string_view fp) {
    Json out{{"gstin", r.gstin}, {"fp", std::string(fp)}};
    put_if_any(out, "b2b",
               grouped(
                   r.b2b, "ctin", "inv", [](const Gstr1Doc& d) { return d.gstin; },
                   [](const Gstr1Doc& d) { return invoice(d, true); }));
    put_if_any(out, "b2cl",
               grouped(
                   r.b2cl, "pos", "inv", [](const Gstr1Doc& d) { return d.pos; },
                   [](const Gstr1Doc& d) { return invoice(d, false); }));
    Json b2cs = Json::array();
    for (const B2csRow& row : r.b2cs) {
        if (!b2cs_row_filed(row.amounts)) continue;  // the portal takes no negative rows; warned of
        Json entry{{"sply_ty", row.inter_state ? "INTER" : "INTRA"}, {"rt", row.rate}, {"typ", "OE"}, {"pos", row.pos}};
        entry.update(item_detail(row.rate, row.amounts, row.inter_state));
        b2cs.push_back(std::move(entry));
    }
    put_if_any(out, "b2cs", std::move(b2cs));
    put_if_any(out, "exp", exports(r.exp));
    put_if_any(out, "nil", nil_supplies(r.nil));
    put_if_any(out, "cdnr",
               grouped(
                   r.cdnr, "ctin", "nt", [](const Gstr1Doc& d) { return d.gstin; },
                   [](const Gstr1Doc& d) { return note(d, true); }));
    Json cdnur = Json::array();
    for (const Gstr1Doc& d : r.cdnur) cdnur.push_back(note(d, false));
    put_if_any(out, "cdnur", std::move(cdnur));

    put_if_any(out, "b2ba",
               grouped(
                   r.b2ba, "ctin", "inv", [](const Gstr1Doc& d) { return d.gstin; },
                   [](const Gstr1Doc& d) { return amended_invoice(d, true); }));
    put_if_any(out, "b2cla",
               grouped(
                   r.b2cla, "pos", "inv", [](const Gstr1Doc& d) { return d.pos; },
                   [](const Gstr1Doc& d) { return amended_invoice(d, false); }));
    put_if_any(out, "b2csa", revised_b2cs(r.b2csa));
    put_if_any(out, "expa", amended_exports(r.expa));
    put_if_any(out, "cdnra",
               grouped(
                   r.cdnra, "ctin", "nt", [](const Gstr1Doc& d) { return d.gstin; },
                   [](const Gstr1Doc& d) { return amended_note(d, true); }));
    Json cdnura = Json::array();
    for (const Gstr1Doc& d : r.cdnura) cdnura.push_back(amended_note(d, false));
    put_if_any(out, "cdnura", std::move(cdnura));

    Json hsn = Json::object();
    if (r.hsn_split) {
        put_if_any(hsn, "hsn_b2b", hsn_rows(r.hsn_b2b));
        put_if_any(hsn, "hsn_b2c", hsn_rows(r.hsn_b2c));
    } else {
        put_if_any(hsn, "data", hsn_rows(r.hsn));
    }
    put_if_any(out, "hsn", std::move(hsn));

    // One entry per document kind, with one row per number series.
    std::map<int, Json> kinds;
    for (const DocSeries& s : r.documents) {
        Json& docs = kinds[s.kind];
        docs.push_back({{"num", docs.size() + 1},
                        {"from", s.first},
                        {"to", s.last},
                        {"totnum", s.total},
                        {"cancel", s.cancelled},
                        {"net_issue", s.net_issued()}});
    }
    Json doc_det = Json::array();
    for (auto& [kind, docs] : kinds) doc_det.push_back({{"doc_num", kind}, {"docs", std::move(docs)}});
    if (!doc_det.empty()) out["doc_issue"] = {{"doc_det", std::move(doc_det)}};
    return out.dump();
}

std::string gstr1_portal_file_name(const Gstr1Report& r, std::string_view fp) {
    return "GSTR1_" + r.gstin + "_" + std::string(fp) + ".json";
}

}  // namespace cq
