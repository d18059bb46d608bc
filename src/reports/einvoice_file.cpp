#include "reports/einvoice_file.hpp"

#include <cmath>
#include <cstdio>

#include <nlohmann/json.hpp>

#include "gst_engine/einvoice_rules.hpp"
#include "gst_engine/eway_rules.hpp"
#include "gst_engine/gstin.hpp"
#include "gst_engine/tax.hpp"
#include "gst_engine/uqc.hpp"
#include "reports/gstr1.hpp"
#include "store/calendar_date.hpp"
#include "store/company_scope.hpp"

namespace cq {
namespace {

using Json = nlohmann::ordered_json;

double paise(double x) {
    const double r = round_paise(x);
    return r == 0 ? 0 : r;
}

std::string slash_date(std::string_view iso) {
    if (!is_calendar_date(iso)) return std::string(iso);
    return std::string(iso.substr(8, 2)) + "/" + std::string(iso.substr(5, 2)) + "/" + std::string(iso.substr(0, 4));
}

// The first line of an address and the rest joined by ", ", each of at most 100 characters.
std::pair<std::string, std::string> lines_of(std::string_view address) {
    std::string first, rest;
    std::size_t start = 0;
    while (start <= address.size()) {
        const std::size_t end = address.find('\n', start);
        std::string line(address.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == ',')) line.pop_back();
        if (!line.empty()) {
            if (first.empty()) first = line;
            else rest += (rest.empty() ? "" : ", ") + line;
        }
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return {first.substr(0, 100), rest.substr(0, 100)};
}

int pin_number(std::string_view pin) { return is_pin_code(pin) ? std::stoi(std::string(pin)) : 0; }

const Party* buyer_of(const Document& doc, const AppData& data) {
    if (!doc.customer_id) return nullptr;
    for (const Party& p : data.customers)
        if (p.id == *doc.customer_id) return &p;
    return nullptr;
}

struct Checker {
    std::vector<std::string>& problems;
    void text(const char* what, std::string_view value) const {
        if (!is_einvoice_text(value))
            problems.push_back(std::string(what) + " holds \" or \\, which the portal refuses");
    }
    void pin(const char* what, std::string_view value) const {
        if (!is_pin_code(value))
            problems.push_back(std::string(what) + " PIN code " +
                               (value.empty() ? "is missing" : std::string(value) + " is not 6 digits"));
    }
    void state(const char* what, std::string_view value, bool export_ok) const {
        if (!is_gstin_state_code(value) && !(export_ok && value == kExportStateCode))
            problems.push_back(std::string(what) + " state code " +
                               (value.empty() ? "is missing" : std::string(value) + " is not one"));
    }
    void near(const char* what, double stated, double parts) const {
        if (std::fabs(stated - parts) <= kEinvoiceTolerance + 1e-9) return;
        char buf[96];
        std::snprintf(buf, sizeof buf, " %.2f is not what its parts add up to (%.2f)", stated, parts);
        problems.push_back(std::string(what) + buf);
    }
};

Json address_json(const DocumentAddress& a, bool with_gstin, const std::string& name) {
    const auto [addr1, addr2] = lines_of(a.address);
    Json out;
    if (with_gstin) {
        out["Gstin"] = a.gstin.empty() ? "URP" : trimmed_upper(a.gstin);
        out["LglNm"] = name;
        out["TrdNm"] = name;
    } else {
        out["Nm"] = name;
    }
    out["Addr1"] = addr1;
    if (!addr2.empty()) out["Addr2"] = addr2;
    out["Loc"] = a.city;
    out["Pin"] = pin_number(a.pin_code);
    out["Stcd"] = a.state_code;
    return out;
}

Json document_json(const Document& doc, const AppData& data, const Profile& company, std::string_view today,
                   std::vector<std::string>& problems) {
    const Checker check{problems};
    Json out;
    const std::string typ = einvoice_doc_type(doc);
    if (typ.empty() || !einvoice_reportable(doc)) {
        problems.push_back(doc.status != "Issued" ? "Only an issued document is reported (it is " + doc.status + ")"
                                                  : "Not a document to report: only B2B, SEZ, export and deemed-export "
                                                    "invoices and their notes are");
        return out;
    }
    if (!doc.einvoice.irn.empty() && doc.einvoice.status == kIrnActive)
        problems.push_back("It already has IRN " + doc.einvoice.irn);
    if (!is_einvoice_doc_number(doc.invoice_number))
        problems.push_back("Document number \"" + doc.invoice_number +
                           "\" must be 1 to 16 of A-Z, 0-9, / and -, upper case, not starting with 0, / or -");
    if (!is_calendar_date(doc.date)) problems.push_back("The document date is not a date");
    else if (doc.date > today) problems.push_back("The document date " + doc.date + " is in the future");
    else if (company.einvoice_30_day_limit && !within_reporting_limit(doc.date, today))
        problems.push_back("The document date " + doc.date + " is more than 30 days ago: the portal takes it no more");

    const bool exported = is_export(doc);
    const Party* buyer = buyer_of(doc, data);
    const std::string seller_state = company_state_code(company);
    const std::string pos = exported ? std::string(kExportStateCode) : place_of_supply_code(doc);
    std::string buyer_state = exported ? std::string(kExportStateCode) : doc.customer_state_code;
    if (buyer_state.empty()) buyer_state = gstin_state_code(trimmed_upper(doc.customer_gstin));
    const std::string buyer_gstin = exported ? "URP" : trimmed_upper(doc.customer_gstin);
    const std::string buyer_pin = exported ? "999999" : (buyer ? buyer->pin_code : "");

    if (!is_valid_gstin(company.gstin)) problems.push_back("The company's GSTIN is not a valid GSTIN");
    if (!exported && !is_valid_gstin(buyer_gstin))
        problems.push_back("Buyer GSTIN " + buyer_gstin + " is not a valid GSTIN");
    check.pin("Seller", company.pin_code);
    check.pin("Buyer", buyer_pin);
    check.state("Seller", seller_state, false);
    check.state("Buyer", buyer_state, true);
    check.state("Place of supply", pos, true);
    check.text("The company name", company.company_name);
    check.text("The company address", company.business_address);
    check.text("The buyer's name", doc.customer_name);
    check.text("The buyer's address", doc.customer_address);
    if (company.city.size() < 3) problems.push_back("The company's town (Loc) needs at least 3 characters");
    if (!exported && (buyer == nullptr || buyer->city.size() < 3))
        problems.push_back("The buyer's town (Loc) needs at least 3 characters (on the customer's record)");
    if (std::fabs(doc.round_off) > kMaxRoundOff) problems.push_back("The round-off must be from -99.99 to 99.99");

    const auto [s1, s2] = lines_of(company.business_address);
    out["Version"] = std::string(kEinvoiceSchemaVersion);
    out["TranDtls"] = {{"TaxSch", "GST"},
                       {"SupTyp", einvoice_supply_type(doc)},
                       {"RegRev", doc.reverse_charge ? "Y" : "N"},
                       {"EcmGstin", nullptr},
                       {"IgstOnIntra", !exported && is_inter_state(doc, company) && seller_state == pos ? "Y" : "N"}};
    out["DocDtls"] = {{"Typ", typ}, {"No", doc.invoice_number}, {"Dt", slash_date(doc.date)}};
    Json seller{
        {"Gstin", company.gstin}, {"LglNm", company.company_name}, {"TrdNm", company.company_name}, {"Addr1", s1}};
    if (!s2.empty()) seller["Addr2"] = s2;
    seller["Loc"] = company.city;
    seller["Pin"] = pin_number(company.pin_code);
    seller["Stcd"] = seller_state;
    out["SellerDtls"] = std::move(seller);
    const auto [b1, b2] = lines_of(doc.customer_address);
    Json buyer_json{{"Gstin", buyer_gstin},
                    {"LglNm", doc.customer_name},
                    {"TrdNm", doc.customer_name},
                    {"Pos", pos},
                    {"Addr1", b1}};
    if (!b2.empty()) buyer_json["Addr2"] = b2;
    buyer_json["Loc"] = buyer ? buyer->city : "";
    buyer_json["Pin"] = pin_number(buyer_pin);
    buyer_json["Stcd"] = buyer_state;
    out["BuyerDtls"] = std::move(buyer_json);
    if (!doc.dispatch_from.address.empty() || !doc.dispatch_from.pin_code.empty()) {
        check.pin("Dispatch-from", doc.dispatch_from.pin_code);
        check.state("Dispatch-from", doc.dispatch_from.state_code, false);
        out["DispDtls"] = address_json(doc.dispatch_from, false,
                                       doc.dispatch_from.name.empty() ? company.company_name : doc.dispatch_from.name);
    }
    if (!doc.ship_to.address.empty() || !doc.ship_to.pin_code.empty()) {
        check.pin("Ship-to", doc.ship_to.pin_code);
        check.state("Ship-to", doc.ship_to.state_code, true);
        if (!doc.ship_to.gstin.empty() && !is_valid_gstin(trimmed_upper(doc.ship_to.gstin)))
            problems.push_back("Ship-to GSTIN " + doc.ship_to.gstin + " is not a valid GSTIN");
        out["ShipDtls"] =
            address_json(doc.ship_to, true, doc.ship_to.name.empty() ? doc.customer_name : doc.ship_to.name);
    }

    Json items = Json::array();
    double ass = 0, cgst = 0, sgst = 0, igst = 0, cess = 0, lines_total = 0;
    for (std::size_t i = 0; i < doc.items.size(); ++i) {
        const DocumentItem& l = doc.items[i];
        const std::string at = "Line " + std::to_string(i + 1);
        const bool service = is_service_line(l);
        if (!is_hsn_code(l.hsn_sac) || l.hsn_sac.size() < 6)
            problems.push_back(at + ": HSN/SAC \"" + l.hsn_sac + "\" must be of 6 or 8 digits");
        check.text((at + "'s description").c_str(), l.description);
        if (l.description.size() < 3) problems.push_back(at + ": the description needs at least 3 characters");
        const double gross = paise(l.qty * l.price);
        const double discount = paise(l.discount_type == "percentage" ? gross * l.discount / 100 : l.discount);
        const double rate = supply_kind_of(l) == "taxable" ? l.tax_rate : 0;
        const double tax = l.igst_amount + l.cgst_amount + l.sgst_amount;
        check.near((at + ": taxable value").c_str(), l.taxable_value, gross - discount);
        if (!is_zero_rated_without_tax(doc) && !doc.reverse_charge)
            check.near((at + ": tax").c_str(), tax, l.taxable_value * rate / 100);
        const double total = l.taxable_value + tax + l.cess_amount;
        check.near((at + ": total").c_str(), l.total, total);
        ass += l.taxable_value;
        cgst += l.cgst_amount;
        sgst += l.sgst_amount;
        igst += l.igst_amount;
        cess += l.cess_amount;
        lines_total += total;
        items.push_back({{"SlNo", std::to_string(i + 1)},
                         {"PrdDesc", l.description},
                         {"IsServc", service ? "Y" : "N"},
                         {"HsnCd", l.hsn_sac},
                         {"Qty", l.qty},
                         {"Unit", service ? std::string(kServiceUqc) : std::string(uqc_of(l.uom))},
                         {"UnitPrice", paise(l.price)},
                         {"TotAmt", gross},
                         {"Discount", discount},
                         {"AssAmt", paise(l.taxable_value)},
                         {"GstRt", rate},
                         {"IgstAmt", paise(l.igst_amount)},
                         {"CgstAmt", paise(l.cgst_amount)},
                         {"SgstAmt", paise(l.sgst_amount)},
                         {"CesRt", l.cess_rate},
                         {"CesAmt", paise(l.cess_amount)},
                         {"CesNonAdvlAmt", paise(l.cess_per_unit * l.qty)},
                         {"TotItemVal", paise(total)}});
    }
    if (items.empty()) problems.push_back("It has no lines");
    out["ItemList"] = std::move(items);
    check.near("The taxable total", doc.total_taxable, ass);
    const double invoice = doc.reverse_charge ? doc.grand_total + doc.total_tax : doc.grand_total;
    check.near("The invoice value", invoice, lines_total + doc.round_off);
    out["ValDtls"] = {{"AssVal", paise(ass)},
                      {"CgstVal", paise(cgst)},
                      {"SgstVal", paise(sgst)},
                      {"IgstVal", paise(igst)},
                      {"CesVal", paise(cess)},
                      {"Discount", 0.0},
                      {"OthChrg", 0.0},
                      {"RndOffAmt", paise(doc.round_off)},
                      {"TotInvVal", paise(invoice)}};
    if (doc.payment_received > 0)
        out["PayDtls"] = {{"PaidAmt", paise(doc.payment_received)},
                          {"PaymtDue", paise(std::max(0.0, doc.grand_total - doc.payment_received))}};
    if (typ != "INV" && !doc.ref_doc_no.empty())
        out["RefDtls"] = {
            {"PrecDocDtls", Json::array({{{"InvNo", doc.ref_doc_no}, {"InvDt", slash_date(doc.ref_doc_date)}}})}};
    if (exported) {
        Json exp;
        if (!doc.shipping_bill_no.empty()) exp["ShipBNo"] = doc.shipping_bill_no;
        if (!doc.shipping_bill_date.empty()) exp["ShipBDt"] = slash_date(doc.shipping_bill_date);
        if (!doc.port_code.empty()) exp["Port"] = trimmed_upper(doc.port_code);
        exp["RefClm"] = doc.export_type == "WOPAY" ? "N" : "Y";
        out["ExpDtls"] = std::move(exp);
    }
    if (typ == "INV" && doc.distance_km > 0 && (!doc.vehicle_no.empty() || !doc.transport_id.empty())) {
        const std::string vehicle = trimmed_upper(doc.vehicle_no);
        Json ewb;
        if (!doc.transport_id.empty()) ewb["TransId"] = trimmed_upper(doc.transport_id);
        if (!doc.dispatch_through.empty()) ewb["TransName"] = doc.dispatch_through;
        ewb["TransMode"] = eway_trans_mode(doc.delivery_mode);
        ewb["Distance"] = static_cast<int>(doc.distance_km);
        if (!doc.trans_doc_no.empty()) ewb["TransDocNo"] = doc.trans_doc_no;
        if (!doc.trans_doc_date.empty()) ewb["TransDocDt"] = slash_date(doc.trans_doc_date);
        if (!vehicle.empty()) {
            if (!is_vehicle_number(vehicle))
                problems.push_back("Vehicle number " + vehicle + " is not in a form the portal takes");
            ewb["VehNo"] = vehicle;
            ewb["VehType"] = eway_vehicle_type(doc.delivery_mode);
        }
        out["EwbDtls"] = std::move(ewb);
    }
    return out;
}

}  // namespace

EwayBillFile build_einvoice_file(const AppData& data, const std::vector<std::string>& ids, std::string_view today) {
    EwayBillFile file;
    const Profile& company = company_profile(data, active_company(data));
    if (!company.einvoice_applies)
        file.rejected.push_back({"", "", {"E-invoicing is not set to apply to the company"}});
    if (ids.empty()) file.rejected.push_back({"", "", {"Choose at least one document"}});
    Json list = Json::array();
    for (const std::string& id : ids) {
        const Document* doc = nullptr;
        for (const Document& d : data.documents)
            if (d.id == id) doc = &d;
        EwayDocProblems entry{id, doc ? doc->invoice_number : "", {}};
        if (doc == nullptr || !of_active_company(*doc, data)) {
            entry.problems.push_back("No document " + id + " of the active company");
        } else {
            Json item = document_json(*doc, data, company, today, entry.problems);
            if (entry.problems.empty()) list.push_back(std::move(item));
        }
        if (!entry.problems.empty()) file.rejected.push_back(std::move(entry));
    }
    if (!file.rejected.empty()) return file;
    file.json = list.dump();
    file.file_name = "EINV_" + company.gstin + "_" + std::string(today) + ".json";
    return file;
}

std::string einvoice_cancel_json(const Document& doc) {
    const Json out{
        {"Irn", doc.einvoice.irn}, {"CnlRsn", doc.einvoice.cancel_reason}, {"CnlRem", doc.einvoice.cancel_remarks}};
    return out.dump();
}

}  // namespace cq
