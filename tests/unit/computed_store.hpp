// A store of documents computed by the tax engine, for tests of the returns
// on figures exactly as the invoices print them: a company in Maharashtra
// (27) with the GSTIN of the GSTR-1 fixture.
#pragma once

#include <string>
#include <tuple>
#include <vector>

#include "gst_engine/tax.hpp"
#include "unit/gstr1_fixture.hpp"

namespace cq::test {

struct Line {
    double qty, price, rate;
    std::string hsn = "8471", kind = "", description = "Goods";
    double cess_rate = 0, cess_per_unit = 0;
};

struct Doc {
    std::string type, number, date, gstin, place;
    std::vector<Line> lines;
    std::string export_type = "", ref_no = "", ref_date = "";
    bool reverse_charge = false;
    std::string status = "Issued";
    std::string customer_kind = "";
};

inline AppData store_with(const std::vector<Doc>& docs) {
    AppData data = test::fixture_store();
    data.documents.clear();
    int n = 0;
    for (const Doc& s : docs) {
        Document d = record_defaults<Document>();
        d.id = "doc-" + std::to_string(++n);
        d.company_id = data.profile.id;
        d.status = s.status;
        std::tie(d.doc_type, d.invoice_number, d.date, d.customer_gstin, d.place_of_supply) =
            std::tie(s.type, s.number, s.date, s.gstin, s.place);
        std::tie(d.export_type, d.ref_doc_no, d.ref_doc_date) = std::tie(s.export_type, s.ref_no, s.ref_date);
        d.reverse_charge = s.reverse_charge;
        d.customer_kind = s.customer_kind;
        if (!s.export_type.empty()) {
            d.shipping_bill_no = "1234567";
            d.shipping_bill_date = "2025-07-12";
            d.port_code = "inmaa1";
        }
        for (const Line& l : s.lines) {
            DocumentItem it = record_defaults<DocumentItem>();
            it.qty = l.qty;
            it.price = l.price;
            it.discount_type = "flat";
            it.tax_rate = l.rate;
            it.hsn_sac = l.hsn;
            it.supply_kind = l.kind;
            it.description = l.description;
            it.cess_rate = l.cess_rate;
            it.cess_per_unit = l.cess_per_unit;
            it.uom = "NOS";
            d.items.push_back(it);
        }
        calculate(d, data.profile);
        data.documents.push_back(d);
    }
    return data;
}

}  // namespace cq::test
