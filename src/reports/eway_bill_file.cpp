#include "reports/eway_bill_file.hpp"

#include <cmath>

#include <nlohmann/json.hpp>

#include "gst_engine/eway_rules.hpp"
#include "gst_engine/gstin.hpp"
#include "gst_engine/doc_types.hpp"
#include "gst_engine/tax.hpp"
#include "gst_engine/uqc.hpp"
#include "reports/gstr1.hpp"
#include "store/calendar_date.hpp"
#include "store/company_scope.hpp"

namespace cq {
namespace {

using Json = nlohmann::ordered_json;

// The dates a document moves on from this day are checked by the portal's
// rule for bill-to/ship-to bills.
constexpr std::string_view kShipToGstinFrom = "2026-08-01";
// The portal's grace between the invoice value and the sum of its parts.
constexpr double kTotalGrace = 2.0;

double paise(double x) {
    const double r = round_paise(x);
    return r == 0 ? 0 : r;  // no "-0"
}

// "dd/mm/yyyy" of a "YYYY-MM-DD" date.
std::string slash_date(std::string_view iso) {
    if (!is_calendar_date(iso)) return std::string(iso);
    return std::string(iso.substr(8, 2)) + "/" + std::string(iso.substr(5, 2)) + "/" + std::string(iso.substr(0, 4));
}

// At most `n` characters of UTF-8 text, never cutting one in two.
std::string cut(std::string_view text, std::size_t n) {
    std::size_t at = 0, count = 0;
    while (at < text.size() && count < n) {
        const auto c = static_cast<unsigned char>(text[at]);
        at += c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        ++count;
    }
    return std::string(text.substr(0, std::min(at, text.size())));
}

// The address as the portal's two lines of at most 120 characters: the first
// line, and the others joined by ", ".
std::pair<std::string, std::string> address_lines(std::string_view address) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start <= address.size()) {
        const std::size_t end = address.find('\n', start);
        std::string line(address.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == ',')) line.pop_back();
        while (!line.empty() && line.front() == ' ') line.erase(0, 1);
        if (!line.empty()) lines.push_back(std::move(line));
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    std::string first = lines.empty() ? "" : lines[0], rest;
    for (std::size_t i = 1; i < lines.size(); ++i) rest += (rest.empty() ? "" : ", ") + lines[i];
    return {cut(first, 120), cut(rest, 120)};
}

int number_of(std::string_view digits) {
    int n = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return 0;
        n = n * 10 + (c - '0');
    }
    return n;
}

// One side of the movement as the portal names it.
struct Side {
    std::string gstin, name, address, place, pin, state;  // state: the registration's (bill-from/bill-to)
    std::string actual_state;                             // where the goods actually leave or arrive
    std::string other_gstin, other_name;                  // dispatch-from or ship-to, when not the party itself
    bool separate = false;                                // a dispatch-from or ship-to address is given
};

const Party* party_of(const Document& doc, const AppData& data) {
    if (!doc.customer_id) return nullptr;
    const auto& list = is_inward_type(doc.doc_type) ? data.suppliers : data.customers;
    for (const Party& p : list)
        if (p.id == *doc.customer_id) return &p;
    return nullptr;
}

bool address_given(const DocumentAddress& a) {
    return !a.address.empty() || !a.pin_code.empty() || !a.state_code.empty() || !a.name.empty() || !a.gstin.empty();
}

Side company_side(const Document& doc, const Profile& company) {
    Side s{company.gstin,
           company.company_name,
           company.business_address,
           company.city,
           company.pin_code,
           company_state_code(company),
           company_state_code(company),
           "",
           "",
           false};
    if (address_given(doc.dispatch_from)) {
        const DocumentAddress& a = doc.dispatch_from;
        s.separate = true;
        s.address = a.address;
        s.place = a.city;
        s.pin = a.pin_code;
        if (!a.state_code.empty()) s.actual_state = a.state_code;
        s.other_gstin = a.gstin.empty() ? company.gstin : a.gstin;
        s.other_name = a.name.empty() ? company.company_name : a.name;
    }
    return s;
}

Side party_side(const Document& doc, const AppData& data, bool outward) {
    const Party* party = party_of(doc, data);
    Side s;
    s.gstin = doc.customer_gstin.empty() ? "URP" : trimmed_upper(doc.customer_gstin);
    s.name = doc.customer_name;
    s.address = doc.customer_address;
    s.place = party ? party->city : "";
    s.pin = party ? party->pin_code : "";
    s.state = outward ? place_of_supply_code(doc) : supplier_state_code(doc);
    if (s.state.empty()) s.state = doc.customer_state_code;
    s.actual_state = s.state;
    if (is_export(doc)) {
        s.gstin = "URP";
        s.state = "99";
        if (s.pin.empty()) s.pin = "999999";
    }
    if (outward && address_given(doc.ship_to)) {
        const DocumentAddress& a = doc.ship_to;
        s.separate = true;
        s.address = a.address;
        s.place = a.city;
        s.pin = a.pin_code;
        if (!a.state_code.empty()) s.actual_state = a.state_code;
        s.other_gstin = a.gstin.empty() ? "URP" : trimmed_upper(a.gstin);
        s.other_name = a.name.empty() ? doc.customer_name : a.name;
    }
    return s;
}

void put_side(Json& bill, const char* p, const Side& s) {
    const auto [addr1, addr2] = address_lines(s.address);
    bill[std::string(p) + "Gstin"] = s.gstin;
    bill[std::string(p) + "TrdName"] = cut(s.name, 100);
    bill[std::string(p) + "Addr1"] = addr1;
    bill[std::string(p) + "Addr2"] = addr2;
    bill[std::string(p) + "Place"] = cut(s.place, 50);
    bill[std::string(p) + "Pincode"] = number_of(s.pin);
}

void check_side(std::vector<std::string>& problems, const char* who, const Side& s, bool export_side) {
    if (s.gstin != "URP" && !is_valid_gstin(s.gstin))
        problems.push_back(std::string(who) + " GSTIN " + s.gstin + " is not a valid GSTIN");
    if (!is_pin_code(s.pin))
        problems.push_back(std::string(who) + " PIN code " +
                           (s.pin.empty() ? "is missing" : s.pin + " is not 6 digits"));
    if (s.name.empty()) problems.push_back(std::string(who) + " name is missing");
    if (!export_side && !is_gstin_state_code(s.state))
        problems.push_back(std::string(who) + " state code " +
                           (s.state.empty() ? "is missing" : s.state + " is not one"));
    if (!is_gstin_state_code(s.actual_state) && !(export_side && s.actual_state == kExportStateCode))
        problems.push_back(std::string(who) + " actual state code " +
                           (s.actual_state.empty() ? "is missing" : s.actual_state + " is not one"));
}

struct BillTotals {
    double taxable = 0, cgst = 0, sgst = 0, igst = 0, cess = 0;
};

Json item_list(const Document& doc, BillTotals& t, std::vector<std::string>& problems) {
    Json items = Json::array();
    int n = 0;
    for (std::size_t i = 0; i < doc.items.size(); ++i) {
        const DocumentItem& l = doc.items[i];
        if (is_service_line(l)) continue;
        ++n;
        if (!is_hsn_code(l.hsn_sac))
            problems.push_back("Line " + std::to_string(i + 1) + ": HSN code \"" + l.hsn_sac +
                               "\" is not of 4, 6 or 8 digits");
        if (!(l.qty > 0)) problems.push_back("Line " + std::to_string(i + 1) + ": the quantity must be above 0");
        t.taxable += l.taxable_value;
        t.cgst += l.cgst_amount;
        t.sgst += l.sgst_amount;
        t.igst += l.igst_amount;
        t.cess += l.cess_amount;
        items.push_back({{"itemNo", n},
                         {"productName", cut(l.description, 100)},
                         {"productDesc", cut(l.description, 100)},
                         {"hsnCode", number_of(l.hsn_sac)},
                         {"quantity", l.qty},
                         {"qtyUnit", std::string(uqc_of(l.uom))},
                         {"taxableAmount", paise(l.taxable_value)},
                         {"sgstRate", l.sgst_rate},
                         {"cgstRate", l.cgst_rate},
                         {"igstRate", l.igst_rate},
                         {"cessRate", l.cess_rate},
                         {"cessNonAdvol", l.cess_per_unit}});
    }
    if (n == 0) problems.push_back("No line carries goods (an HSN code that is not a service's)");
    return items;
}

void check_transport(const Document& doc, const std::string& mode, std::string_view today, const Side& from,
                     const Side& to, std::vector<std::string>& problems) {
    const std::string vehicle = trimmed_upper(doc.vehicle_no);
    if (!vehicle.empty() && mode == "1" && !is_vehicle_number(vehicle))
        problems.push_back("Vehicle number " + vehicle + " is not in a form the portal takes (e.g. KA12AB1234)");
    if (mode == "1" && vehicle.empty() && doc.transport_id.empty())
        problems.push_back("Give the vehicle number or the transporter's id for a movement by road");
    if (mode != "1") {
        if (doc.trans_doc_no.empty() || doc.trans_doc_date.empty())
            problems.push_back("A movement by rail, air or ship needs the transport document number and date");
    }
    if (!doc.trans_doc_no.empty()) {
        bool ok = doc.trans_doc_no.size() <= 15;
        for (char c : doc.trans_doc_no)
            ok = ok &&
                 ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '/' || c == '-');
        if (!ok)
            problems.push_back("Transport document number " + doc.trans_doc_no +
                               " must be at most 15 of A-Z, a-z, 0-9, / and -");
    }
    if (!doc.trans_doc_date.empty() && is_calendar_date(doc.trans_doc_date) && doc.trans_doc_date > today)
        problems.push_back("Transport document date " + doc.trans_doc_date + " is in the future");
    const std::string transporter = trimmed_upper(doc.transport_id);
    if (!transporter.empty() && !has_gstin_form(transporter))
        problems.push_back("Transporter id " + transporter + " is not a GSTIN or TRANSIN of 15 characters");
    const double km = doc.distance_km;
    if (km < 0 || km > kMaxEwayDistance || std::floor(km) != km)
        problems.push_back("Distance must be a whole number of km from 0 to 4000 (0: the portal works it out)");
    else if (from.pin == to.pin && !from.pin.empty() && (km < 1 || km > 100))
        problems.push_back("Both ends have PIN code " + from.pin + ": give a distance from 1 to 100 km");
}

// One bill, or its problems.
Json bill_of(const Document& doc, const AppData& data, const Profile& company, std::string_view today,
             std::vector<std::string>& problems) {
    Json bill;
    const std::optional<EwayKind> kind = eway_kind_of(doc);
    if (!kind) {
        problems.push_back("A " + doc_type_name(doc.doc_type) + " moves no goods: it has no e-way bill");
        return bill;
    }
    if (doc.status != "Issued")
        problems.push_back("Only an issued document gets an e-way bill (it is " + doc.status + ")");
    if (!doc.eway_bill.number.empty()) problems.push_back("It already has e-way bill " + doc.eway_bill.number);
    if (!eway_combination_allowed(kind->supply_type, kind->sub_supply_type, kind->doc_type))
        problems.push_back("The portal takes no document type " + std::string(kind->doc_type) + " for this movement");
    if (!is_eway_doc_number(doc.invoice_number))
        problems.push_back("Document number \"" + doc.invoice_number + "\" must be 1 to 16 of A-Z, a-z, 0-9, / and -");
    if (!is_calendar_date(doc.date)) problems.push_back("The document date is not a date");
    else if (doc.date > today) problems.push_back("The document date " + doc.date + " is in the future");

    const bool outward = kind->supply_type == "O";
    const Side own = company_side(doc, company);
    Side party = party_side(doc, data, outward);
    const Side& from = outward ? own : party;
    const Side& to = outward ? party : own;
    check_side(problems, outward ? "Consignor (company)" : "Consignor (party)", from, !outward && is_export(doc));
    check_side(problems, outward ? "Consignee (party)" : "Consignee (company)", to, outward && is_export(doc));
    if (outward && is_export(doc) && !address_given(doc.ship_to))
        problems.push_back("An export needs the ship-to address (the port or place the goods leave India from)");

    // 1 regular, 2 bill-to/ship-to, 3 bill-from/dispatch-from, 4 both.
    const int transaction = outward ? 1 + (party.separate ? 1 : 0) + (own.separate ? 2 : 0) : 1;
    if ((transaction == 2 || transaction == 4) && doc.date >= kShipToGstinFrom) {
        if (party.other_gstin != "URP" && !is_valid_gstin(party.other_gstin))
            problems.push_back("Ship-to GSTIN " + party.other_gstin +
                               " is not a valid GSTIN (or leave it empty for URP)");
        if (party.other_gstin != "URP" && party.other_gstin == party.gstin)
            problems.push_back("Bill-to and ship-to are the same GSTIN " + party.gstin +
                               ": a bill-to/ship-to bill names another recipient");
    }

    const std::string mode = eway_trans_mode(doc.delivery_mode);
    check_transport(doc, mode, today, from, to, problems);

    BillTotals t;
    Json items = item_list(doc, t, problems);
    const double goods_value = t.taxable + t.cgst + t.sgst + t.igst + t.cess;
    // Under reverse charge the bill's payable leaves the tax out; the
    // consignment's value does not.
    const double invoice_value = paise(doc.reverse_charge ? doc.grand_total + doc.total_tax : doc.grand_total);
    // Services on the bill, freight and the round-off are its other value.
    const double other = paise(invoice_value - goods_value);
    double services = doc.round_off;
    for (const DocumentItem& l : doc.items)
        if (is_service_line(l))
            services += l.taxable_value + l.cgst_amount + l.sgst_amount + l.igst_amount + l.cess_amount;
    if (std::fabs(invoice_value - (goods_value + services)) > kTotalGrace)
        problems.push_back("The invoice value " + std::to_string(invoice_value) +
                           " is more than ₹2 away from its lines, taxes and charges");

    bill["userGstin"] = company.gstin;
    bill["supplyType"] = std::string(kind->supply_type);
    bill["subSupplyType"] = std::string(kind->sub_supply_type);
    bill["subSupplyDesc"] = std::string(kind->sub_supply_desc);
    bill["docType"] = std::string(kind->doc_type);
    bill["docNo"] = doc.invoice_number;
    bill["docDate"] = slash_date(doc.date);
    put_side(bill, "from", from);
    bill["actFromStateCode"] = number_of(from.actual_state);
    bill["fromStateCode"] = number_of(from.state);
    put_side(bill, "to", to);
    bill["actToStateCode"] = number_of(to.actual_state);
    bill["toStateCode"] = number_of(to.state);
    bill["transactionType"] = transaction;
    bill["dispatchFromGSTIN"] = own.separate ? own.other_gstin : "";
    bill["dispatchFromTradeName"] = own.separate ? cut(own.other_name, 100) : "";
    bill["shipToGSTIN"] = party.separate ? party.other_gstin : "";
    bill["shipToTradeName"] = party.separate ? cut(party.other_name, 100) : "";
    bill["otherValue"] = other;
    bill["totalValue"] = paise(t.taxable);
    bill["cgstValue"] = paise(t.cgst);
    bill["sgstValue"] = paise(t.sgst);
    bill["igstValue"] = paise(t.igst);
    bill["cessValue"] = paise(t.cess);
    bill["cessNonAdvolValue"] = 0.0;
    bill["totInvValue"] = invoice_value;
    bill["transporterId"] = trimmed_upper(doc.transport_id);
    bill["transporterName"] = cut(doc.dispatch_through, 100);
    bill["transDocNo"] = doc.trans_doc_no;
    bill["transMode"] = mode;
    bill["transDistance"] = std::to_string(static_cast<long long>(doc.distance_km > 0 ? doc.distance_km : 0));
    bill["transDocDate"] = doc.trans_doc_date.empty() ? "" : slash_date(doc.trans_doc_date);
    bill["vehicleNo"] = trimmed_upper(doc.vehicle_no);
    bill["vehicleType"] = eway_vehicle_type(doc.delivery_mode);
    bill["itemList"] = std::move(items);
    return bill;
}

template <class Build>
EwayBillFile build_file(const AppData& data, const std::vector<std::string>& ids, std::string_view today,
                        const char* list_key, const char* name_prefix, Build build) {
    EwayBillFile file;
    const Profile& company = company_profile(data, active_company(data));
    Json list = Json::array();
    if (ids.empty()) file.rejected.push_back({"", "", {"Choose at least one document"}});
    for (const std::string& id : ids) {
        const Document* doc = nullptr;
        for (const Document& d : data.documents)
            if (d.id == id) doc = &d;
        EwayDocProblems entry{id, doc ? doc->invoice_number : "", {}};
        if (doc == nullptr || !of_active_company(*doc, data)) {
            entry.problems.push_back("No document " + id + " of the active company");
        } else {
            Json item = build(*doc, company, entry.problems);
            if (entry.problems.empty()) list.push_back(std::move(item));
        }
        if (!entry.problems.empty()) file.rejected.push_back(std::move(entry));
    }
    if (company.eway_json_version.empty())
        file.rejected.insert(file.rejected.begin(), {"", "", {"Set the e-way bill file version in Company Setup"}});
    if (!is_valid_gstin(company.gstin))
        file.rejected.insert(file.rejected.begin(), {"", "", {"The company has no valid GSTIN"}});
    if (!file.rejected.empty()) return file;
    Json out{{"version", company.eway_json_version}, {list_key, std::move(list)}};
    file.json = out.dump();
    file.file_name = std::string(name_prefix) + company.gstin + "_" + std::string(today) + ".json";
    return file;
}

}  // namespace

EwayBillFile build_eway_bill_file(const AppData& data, const std::vector<std::string>& ids, std::string_view today) {
    return build_file(data, ids, today, "billLists", "EWB_",
                      [&](const Document& doc, const Profile& company, std::vector<std::string>& problems) {
                          return bill_of(doc, data, company, today, problems);
                      });
}

EwayBillFile build_vehicle_update_file(const AppData& data, const std::vector<std::string>& ids,
                                       std::string_view today) {
    return build_file(
        data, ids, today, "vehicleUpdtList", "EWB_VEHICLE_",
        [&](const Document& doc, const Profile&, std::vector<std::string>& problems) {
            Json entry;
            const std::string& number = doc.eway_bill.number;
            const bool numbered = number.size() == 12 && number.find_first_not_of("0123456789") == std::string::npos;
            if (!numbered) problems.push_back("It has no e-way bill number of 12 digits");
            if (doc.eway_bill.vehicle_updates.empty()) {
                problems.push_back("No vehicle change is recorded on it");
                return entry;
            }
            const VehicleUpdate& u = doc.eway_bill.vehicle_updates.back();
            const std::string mode = eway_trans_mode(doc.delivery_mode);
            if (mode == "1" && !is_vehicle_number(u.vehicle_no))
                problems.push_back("Vehicle number " + u.vehicle_no + " is not in a form the portal takes");
            if (mode != "1" && (u.trans_doc_no.empty() || u.trans_doc_date.empty()))
                problems.push_back("A movement by rail, air or ship needs the transport document number and date");
            if (u.from_place.empty()) problems.push_back("The place the vehicle changed at is missing");
            if (!is_gstin_state_code(u.from_state_code))
                problems.push_back("The state the vehicle changed in is missing");
            const std::string reason = u.reason_code.empty() ? "3" : u.reason_code;
            if (reason < "1" || reason > "4" || reason.size() != 1)
                problems.push_back("The reason code must be 1 to 4");
            if (!u.trans_doc_date.empty() && u.trans_doc_date > today)
                problems.push_back("The transport document date is in the future");
            entry = {{"ewbNo", numbered ? std::stoll(number) : 0},
                     {"vehicleNo", u.vehicle_no},
                     {"fromPlace", cut(u.from_place, 50)},
                     {"fromState", number_of(u.from_state_code)},
                     {"reasonCode", reason},
                     {"reasonRem", cut(u.reason.empty() ? "Vehicle changed" : u.reason, 50)},
                     {"transDocNo", u.trans_doc_no},
                     {"transDocDate", u.trans_doc_date.empty() ? "" : slash_date(u.trans_doc_date)},
                     {"transMode", mode}};
            return entry;
        });
}

}  // namespace cq
