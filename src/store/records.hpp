// The records of the store. Every kind lists its JSON keys once, in file order,
// in its `fields()`; members carry no defaults of their own: use
// record_defaults<R>() for a record with every default applied.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "store/fields.hpp"

namespace cq {

using OptString = std::optional<std::string>;

// From the build's COPPERQUILL_CLOUD_DATA_URL cache variable, the one place it is set.
inline constexpr const char* kDefaultCloudDataUrl = COPPERQUILL_CLOUD_DATA_URL;
// The e-mail shown for the local identity when nothing better is known.
inline constexpr const char* kOfflineEmail = "offline@localhost";

struct UserAccount {
    std::string id, email, full_name, role, auth_token, cloud_api_url;
    // The cloud address that issued `auth_token`: the token goes nowhere else.
    std::string auth_token_url;
    bool sync_enabled, auto_sync;
    OptString last_synced_at;
    bool is_logged_in;

    static const auto& fields() {
        using R = UserAccount;
        static const auto f = std::make_tuple(
            opt("id", &R::id, "usr_local"), opt("email", &R::email), opt("full_name", &R::full_name, "Offline User"),
            opt("role", &R::role, "owner"), secret("auth_token", &R::auth_token),
            opt("cloud_api_url", &R::cloud_api_url, kDefaultCloudDataUrl), opt("sync_enabled", &R::sync_enabled, true),
            opt("auto_sync", &R::auto_sync, true), opt("last_synced_at", &R::last_synced_at),
            opt("is_logged_in", &R::is_logged_in, false), opt("auth_token_url", &R::auth_token_url));
        return f;
    }
};

// The version string of the e-way bill portal's bulk-generation JSON that a
// new company starts with.
inline constexpr const char* kEwayJsonVersion = "1.0.0621";

struct Profile {
    std::string id, company_name, gstin, pan, business_address, state_name, state_code, company_phone, company_email,
        bank_name, bank_account_no, bank_ifsc, bank_branch, upi_id, invoice_prefix, default_terms, default_notes, logo,
        signature;
    double default_credit_days;  // a bill falls due this many days on when its party names no days of its own
    // The business address's PIN code (6 digits or empty: gst_engine/address.hpp) and town.
    std::string pin_code, city;
    // The version the e-way bill portal's bulk-generation tool names in the
    // files it takes; the portal retires old versions, so it is a setting.
    std::string eway_json_version;
    // E-invoicing: whether the company must report its B2B documents to the
    // invoice registration portal, and whether it may not report one older
    // than 30 days (aggregate turnover of ₹10 crore or more).
    bool einvoice_applies, einvoice_30_day_limit;
    // What Ctrl+P prints a bill on: "a4", or a thermal roll "80mm" or "58mm".
    std::string receipt_format;
    OptString user_id;
    bool synced;
    std::uint64_t revision;  // raised by 1 on each save (0: stored before revisions)

    static const auto& fields() {
        using R = Profile;
        static const auto f = std::make_tuple(
            req("id", &R::id), req("company_name", &R::company_name), req("gstin", &R::gstin), req("pan", &R::pan),
            req("business_address", &R::business_address), req("state_name", &R::state_name),
            req("state_code", &R::state_code), req("company_phone", &R::company_phone),
            req("company_email", &R::company_email), req("bank_name", &R::bank_name),
            req("bank_account_no", &R::bank_account_no), req("bank_ifsc", &R::bank_ifsc),
            req("bank_branch", &R::bank_branch), req("upi_id", &R::upi_id), req("invoice_prefix", &R::invoice_prefix),
            req("default_terms", &R::default_terms), req("default_notes", &R::default_notes), opt("logo", &R::logo),
            opt("signature", &R::signature), opt("default_credit_days", &R::default_credit_days, 0.0),
            opt("pin_code", &R::pin_code), opt("city", &R::city),
            opt("eway_json_version", &R::eway_json_version, kEwayJsonVersion),
            opt("einvoice_applies", &R::einvoice_applies, false),
            opt("einvoice_30_day_limit", &R::einvoice_30_day_limit, false),
            opt("receipt_format", &R::receipt_format, "a4"), opt("user_id", &R::user_id),
            opt("synced", &R::synced, false), opt("revision", &R::revision, std::uint64_t{0}));
        return f;
    }
};

// Customers and suppliers share one shape; only the list that holds them differs.
struct Party {
    std::string id, name, gstin, pan, email, phone, address, state_name, state_code;
    double opening_balance;  // what they owed us (customer) or we them (supplier) when the books started
    double credit_days;      // days a bill to or from them falls due after its date
    // What kind of buyer a customer is for GST: "" a regular one, "sez" an SEZ
    // unit or developer, "deemed_export" a buyer whose purchases are deemed
    // exports (an EOU, an advance-authorisation holder). Documents copy it
    // into `customer_kind`.
    std::string buyer_kind;
    std::string pin_code, city;  // of `address`: PIN code (6 digits) and town
    // The prices a customer buys at: "retail" (a product's `price`) or
    // "wholesale" (its `wholesale_price` where set).
    std::string price_list;
    OptString user_id;
    bool synced;
    std::uint64_t revision;  // raised by 1 on each save (0: stored before revisions)

    static const auto& fields() {
        using R = Party;
        static const auto f =
            std::make_tuple(req("id", &R::id), req("name", &R::name), req("gstin", &R::gstin), req("pan", &R::pan),
                            req("email", &R::email), req("phone", &R::phone), req("address", &R::address),
                            req("state_name", &R::state_name), req("state_code", &R::state_code),
                            opt("opening_balance", &R::opening_balance, 0.0), opt("credit_days", &R::credit_days, 0.0),
                            opt("buyer_kind", &R::buyer_kind), opt("pin_code", &R::pin_code), opt("city", &R::city),
                            opt("price_list", &R::price_list, "retail"), opt("user_id", &R::user_id),
                            opt("synced", &R::synced, false), opt("revision", &R::revision, std::uint64_t{0}));
        return f;
    }
};
using Customer = Party;
using Supplier = Party;

// A quantity of one product: a company's stock of it, or what a document moved.
struct ProductQty {
    std::string product_id;
    double qty;

    static const auto& fields() {
        using R = ProductQty;
        static const auto f = std::make_tuple(req("product_id", &R::product_id), req("qty", &R::qty));
        return f;
    }
};

// One company's stock of a product.
struct CompanyStock {
    std::string company_id;
    double current_stock;

    static const auto& fields() {
        using R = CompanyStock;
        static const auto f =
            std::make_tuple(req("company_id", &R::company_id), req("current_stock", &R::current_stock));
        return f;
    }
};

struct Product {
    std::string id, name, sku, hsn_sac, uom;
    double price, purchase_price, tax_rate;
    std::string description;
    double current_stock, low_stock_threshold;  // current_stock: the active company's stock
    std::string item_type;
    std::string supply_kind;  // "taxable", "nil", "exempt", "non_gst"; "" decides by the rate
    // Compensation cess: a percentage of the taxable value and an amount in
    // rupees per unit of `uom`, either or both as the cess schedule sets them.
    double cess_rate, cess_per_unit;
    // The code on the pack (EAN-13, EAN-8, UPC-A or any other symbology's
    // text), unique in the list; "" none. gst_engine/barcode.hpp.
    std::string barcode;
    // The price of the wholesale list and the maximum retail price printed
    // on the pack; 0 = not set.
    double wholesale_price, mrp;
    OptString user_id;
    bool synced;
    std::vector<CompanyStock> company_stock;  // every company's stock; the record of it
    std::uint64_t revision;                   // raised by 1 on each save (0: stored before revisions)

    static const auto& fields() {
        using R = Product;
        static const auto f = std::make_tuple(
            req("id", &R::id), req("name", &R::name), req("sku", &R::sku), req("hsn_sac", &R::hsn_sac),
            req("uom", &R::uom), req("price", &R::price), opt("purchase_price", &R::purchase_price, 0.0),
            req("tax_rate", &R::tax_rate), req("description", &R::description),
            opt("current_stock", &R::current_stock, 0.0), opt("low_stock_threshold", &R::low_stock_threshold, 5.0),
            opt("item_type", &R::item_type, "goods"), opt("supply_kind", &R::supply_kind),
            opt("cess_rate", &R::cess_rate, 0.0), opt("cess_per_unit", &R::cess_per_unit, 0.0),
            opt("barcode", &R::barcode), opt("wholesale_price", &R::wholesale_price, 0.0), opt("mrp", &R::mrp, 0.0),
            opt("user_id", &R::user_id), opt("synced", &R::synced, false), opt("company_stock", &R::company_stock),
            opt("revision", &R::revision, std::uint64_t{0}));
        return f;
    }
};

struct Transporter {
    std::string id, name, transport_id, vehicle_no, phone;
    std::uint64_t revision;  // raised by 1 on each save (0: stored before revisions)

    static const auto& fields() {
        using R = Transporter;
        static const auto f = std::make_tuple(req("id", &R::id), req("name", &R::name),
                                              req("transport_id", &R::transport_id), req("vehicle_no", &R::vehicle_no),
                                              req("phone", &R::phone), opt("revision", &R::revision, std::uint64_t{0}));
        return f;
    }
};

struct StockAdjustment {
    std::string id, product_id, product_name;
    double qty_change;
    std::string reason, date;
    double remaining_stock;  // the company's stock right after the movement
    std::string company_id;  // whose stock moved

    static const auto& fields() {
        using R = StockAdjustment;
        static const auto f =
            std::make_tuple(req("id", &R::id), req("product_id", &R::product_id), req("product_name", &R::product_name),
                            req("qty_change", &R::qty_change), req("reason", &R::reason), req("date", &R::date),
                            req("remaining_stock", &R::remaining_stock), opt("company_id", &R::company_id));
        return f;
    }
};

struct DocumentItem {
    std::string id, description, hsn_sac;
    double qty;
    std::string uom;
    double price, discount;
    std::string discount_type;
    double tax_rate, taxable_value, cgst_rate, cgst_amount, sgst_rate, sgst_amount, igst_rate, igst_amount, total;
    std::string supply_kind;  // as on Product; copied from it when the line is picked
    // Compensation cess as on Product (copied from it when the line is
    // picked), and the cess the line bears, computed.
    double cess_rate, cess_per_unit, cess_amount;
    // On a purchase: input tax credit not allowed on this line (CGST Act
    // s. 17(5): food, motor vehicles, works contracts for immovable property
    // ...); the tax is paid to the supplier but not taken as credit.
    bool credit_blocked;
    double mrp;  // the product's MRP when the line was picked, printed where set

    static const auto& fields() {
        using R = DocumentItem;
        static const auto f = std::make_tuple(
            req("id", &R::id), req("description", &R::description), req("hsn_sac", &R::hsn_sac), req("qty", &R::qty),
            req("uom", &R::uom), req("price", &R::price), req("discount", &R::discount),
            req("discount_type", &R::discount_type), req("tax_rate", &R::tax_rate),
            req("taxable_value", &R::taxable_value), opt("cgst_rate", &R::cgst_rate, 0.0),
            opt("cgst_amount", &R::cgst_amount, 0.0), opt("sgst_rate", &R::sgst_rate, 0.0),
            opt("sgst_amount", &R::sgst_amount, 0.0), opt("igst_rate", &R::igst_rate, 0.0),
            opt("igst_amount", &R::igst_amount, 0.0), req("total", &R::total), opt("supply_kind", &R::supply_kind),
            opt("cess_rate", &R::cess_rate, 0.0), opt("cess_per_unit", &R::cess_per_unit, 0.0),
            opt("cess_amount", &R::cess_amount, 0.0), opt("credit_blocked", &R::credit_blocked, false),

            opt("mrp", &R::mrp, 0.0));
        return f;
    }
};

// The part of a receipt or payment that settles one bill.
struct Settlement {
    std::string document_id;
    double amount;

    static const auto& fields() {
        using R = Settlement;
        static const auto f = std::make_tuple(req("document_id", &R::document_id), req("amount", &R::amount));
        return f;
    }
};

// An address a document names besides its party's: where the goods are
// delivered (ship_to, with the party that receives them) or sent from
// (dispatch_from, whose `gstin` stays empty). Every field empty: the same as
// the buyer's (ship_to) or the company's (dispatch_from) address.
struct DocumentAddress {
    std::string name, gstin, address, city, pin_code, state_code;

    static const auto& fields() {
        using R = DocumentAddress;
        static const auto f =
            std::make_tuple(opt("name", &R::name), opt("gstin", &R::gstin), opt("address", &R::address),
                            opt("city", &R::city), opt("pin_code", &R::pin_code), opt("state_code", &R::state_code));
        return f;
    }
};

// A change of the vehicle that carries the goods (the e-way bill's Part B).
struct VehicleUpdate {
    std::string vehicle_no, from_place, from_state_code;
    std::string reason_code;  // the portal's: "1" breakdown, "2" transhipment, "3" others, "4" first time
    std::string reason;       // remarks
    std::string trans_doc_no, trans_doc_date;
    std::string recorded_at;  // when it was recorded, RFC 3339 in UTC

    static const auto& fields() {
        using R = VehicleUpdate;
        static const auto f =
            std::make_tuple(req("vehicle_no", &R::vehicle_no), opt("from_place", &R::from_place),
                            opt("from_state_code", &R::from_state_code), opt("reason_code", &R::reason_code),
                            opt("reason", &R::reason), opt("trans_doc_no", &R::trans_doc_no),
                            opt("trans_doc_date", &R::trans_doc_date), opt("recorded_at", &R::recorded_at));
        return f;
    }
};

// The e-way bill the portal generated for a document: its number (12
// digits), when it was generated ("YYYY-MM-DD HH:MM", local time) and the
// end of its validity (the same form), and the vehicle changes since.
struct EwayBill {
    std::string number, date, valid_until;
    std::vector<VehicleUpdate> vehicle_updates;

    static const auto& fields() {
        using R = EwayBill;
        static const auto f =
            std::make_tuple(opt("number", &R::number), opt("date", &R::date), opt("valid_until", &R::valid_until),
                            opt("vehicle_updates", &R::vehicle_updates));
        return f;
    }
};

// What the invoice registration portal answered for a document: the IRN,
// the acknowledgement number and date, the signed QR code text (a JWT, kept
// as returned), and whether the IRN stands ("active") or was cancelled.
struct Einvoice {
    std::string irn, ack_no, ack_date, signed_qr, status, cancelled_at, cancel_reason;
    std::string cancel_remarks;
    std::string ewb_no, ewb_date, ewb_valid_until;  // an e-way bill made with the IRN

    static const auto& fields() {
        using R = Einvoice;
        static const auto f = std::make_tuple(
            opt("irn", &R::irn), opt("ack_no", &R::ack_no), opt("ack_date", &R::ack_date),
            opt("signed_qr", &R::signed_qr), opt("status", &R::status), opt("cancelled_at", &R::cancelled_at),
            opt("cancel_reason", &R::cancel_reason), opt("cancel_remarks", &R::cancel_remarks),
            opt("ewb_no", &R::ewb_no), opt("ewb_date", &R::ewb_date), opt("ewb_valid_until", &R::ewb_valid_until));
        return f;
    }
};

// A document of a month whose GSTR-1 was filed, as it stood before a change
// made later (an amendment): what the return of its month holds, and what
// the amendment tables of the month the change was made in name as original.
struct Amendment {
    std::string made_in;  // "YYYY-MM": the month the change was made in
    std::string made_at;  // when, RFC 3339 in UTC
    std::string invoice_number, date, customer_name, customer_gstin, customer_state_code, place_of_supply,
        customer_kind, export_type, ref_doc_no, ref_doc_date;
    bool reverse_charge;
    std::vector<DocumentItem> items;
    double total_taxable, total_cgst, total_sgst, total_igst, total_cess, total_tax, round_off, grand_total;

    static const auto& fields() {
        using R = Amendment;
        static const auto f = std::make_tuple(
            req("made_in", &R::made_in), opt("made_at", &R::made_at), req("invoice_number", &R::invoice_number),
            req("date", &R::date), opt("customer_name", &R::customer_name), opt("customer_gstin", &R::customer_gstin),
            opt("customer_state_code", &R::customer_state_code), opt("place_of_supply", &R::place_of_supply),
            opt("customer_kind", &R::customer_kind), opt("export_type", &R::export_type),
            opt("ref_doc_no", &R::ref_doc_no), opt("ref_doc_date", &R::ref_doc_date),
            opt("reverse_charge", &R::reverse_charge, false), opt("items", &R::items),
            opt("total_taxable", &R::total_taxable, 0.0), opt("total_cgst", &R::total_cgst, 0.0),
            opt("total_sgst", &R::total_sgst, 0.0), opt("total_igst", &R::total_igst, 0.0),
            opt("total_cess", &R::total_cess, 0.0), opt("total_tax", &R::total_tax, 0.0),
            opt("round_off", &R::round_off, 0.0), opt("grand_total", &R::grand_total, 0.0));
        return f;
    }
};

// Money paid on a sale invoice itself, in one mode: "cash", "upi", "card",
// "bank" or "cheque", with the transaction or cheque number when there is one.
struct BillPayment {
    std::string mode;
    double amount;
    std::string reference;

    static const auto& fields() {
        using R = BillPayment;
        static const auto f =
            std::make_tuple(req("mode", &R::mode), req("amount", &R::amount), opt("reference", &R::reference));
        return f;
    }
};

struct Document {
    std::string id, doc_type, invoice_number, date, due_date;
    std::string company_id;  // the company that issued it; empty only in stores written before
    OptString customer_id;
    std::string customer_name, customer_address, customer_phone, customer_gstin, customer_state, customer_state_code,
        place_of_supply;
    // The buyer's kind, as on Party::buyer_kind: a sale to an SEZ unit or
    // developer is an inter-state zero-rated supply ("WPAY" in export_type
    // with IGST, "WOPAY" under letter of undertaking); a deemed export is
    // taxed as any sale and filed as one.
    std::string customer_kind;
    // On a purchase: "intra" or "inter" when the supplier charged CGST and
    // SGST, or IGST, otherwise than its state and the place of supply make
    // it (a hotel stay in the supplier's state); "" follows that rule.
    std::string tax_type_override;
    bool reverse_charge;
    std::string delivery_mode, dispatch_through, transport_id, vehicle_no, trans_doc_no, trans_doc_date;
    double distance_km;
    std::string bank_details, terms_conditions, notes, payment_type;
    double payment_received;
    std::string ref_doc_no, ref_doc_date, reason, payment_mode, cheque_utr_no, status;
    // An export (place of supply "Other Countries ( 96 )"): "WPAY" with IGST
    // paid, "WOPAY" under bond or letter of undertaking; the shipping bill.
    std::string export_type, shipping_bill_no, shipping_bill_date, port_code;
    // ... its country of destination, and the invoice value in the buyer's
    // currency (ISO 4217 code, "USD") where one was agreed; 0: none given.
    std::string export_country, export_currency;
    double foreign_value;
    DocumentAddress ship_to, dispatch_from;
    std::vector<Settlement> settlements;  // receipts and payments: the bills they settle
    // A sale paid at the counter: how it was paid (none: on credit), and the
    // cash handed over, from which the change is given.
    std::vector<BillPayment> payments;
    double amount_tendered;
    std::vector<DocumentItem> items;
    double total_taxable, total_cgst, total_sgst, total_igst, total_tax, round_off, grand_total;
    double total_cess;  // within total_tax
    // On a purchase: the supplier's own tax per head as its bill shows it,
    // kept beside the computed totals when `billed_tax` is set (it may differ
    // from them by rounding, at most ₹1 a head: gst_engine/tax.hpp). The grand
    // total and the returns then take these.
    bool billed_tax;
    double billed_igst, billed_cgst, billed_sgst, billed_cess;
    std::string amount_in_words, created_at, updated_at;
    OptString user_id;
    bool synced;
    // The cloud holds this document (its first send was accepted): later
    // sends change it rather than add it again.
    bool cloud_inserted;
    std::vector<ProductQty> stock_moves;  // what it moved in its company's stock, set by the server
    EwayBill eway_bill;
    Einvoice einvoice;
    // A reverse-charge purchase from an unregistered supplier: the
    // self-invoice and payment voucher made for it; and on those two, the
    // purchase they were made for. Set by the server.
    std::string self_invoice_id, payment_voucher_id, source_document_id;
    // Changes made after its month's GSTR-1 was filed, oldest first.
    std::vector<Amendment> amendments;
    // Raised by 1 on each save (0: stored before revisions); a save names the
    // revision it was made from, so a stale copy cannot undo a later change.
    std::uint64_t revision;

    static const auto& fields() {
        using R = Document;
        static const auto f = std::make_tuple(
            req("id", &R::id), req("doc_type", &R::doc_type), opt("company_id", &R::company_id),
            req("invoice_number", &R::invoice_number), req("date", &R::date), req("due_date", &R::due_date),
            opt("customer_id", &R::customer_id), req("customer_name", &R::customer_name),
            req("customer_address", &R::customer_address), req("customer_phone", &R::customer_phone),
            req("customer_gstin", &R::customer_gstin), req("customer_state", &R::customer_state),
            req("customer_state_code", &R::customer_state_code), req("place_of_supply", &R::place_of_supply),
            opt("customer_kind", &R::customer_kind), opt("tax_type_override", &R::tax_type_override),
            req("reverse_charge", &R::reverse_charge), req("delivery_mode", &R::delivery_mode),
            req("dispatch_through", &R::dispatch_through), req("transport_id", &R::transport_id),
            req("vehicle_no", &R::vehicle_no), req("trans_doc_no", &R::trans_doc_no),
            req("trans_doc_date", &R::trans_doc_date), req("distance_km", &R::distance_km),
            req("bank_details", &R::bank_details), req("terms_conditions", &R::terms_conditions),
            req("notes", &R::notes), req("payment_type", &R::payment_type),
            req("payment_received", &R::payment_received), opt("ref_doc_no", &R::ref_doc_no),
            opt("ref_doc_date", &R::ref_doc_date), opt("reason", &R::reason), opt("payment_mode", &R::payment_mode),
            opt("cheque_utr_no", &R::cheque_utr_no), req("status", &R::status), opt("export_type", &R::export_type),
            opt("shipping_bill_no", &R::shipping_bill_no), opt("shipping_bill_date", &R::shipping_bill_date),
            opt("port_code", &R::port_code), opt("export_country", &R::export_country),
            opt("export_currency", &R::export_currency), opt("foreign_value", &R::foreign_value, 0.0),
            opt("ship_to", &R::ship_to), opt("dispatch_from", &R::dispatch_from), opt("settlements", &R::settlements),
            opt("payments", &R::payments), opt("amount_tendered", &R::amount_tendered, 0.0), req("items", &R::items),
            req("total_taxable", &R::total_taxable), req("total_cgst", &R::total_cgst),
            req("total_sgst", &R::total_sgst), req("total_igst", &R::total_igst),
            opt("total_cess", &R::total_cess, 0.0), req("total_tax", &R::total_tax), req("round_off", &R::round_off),
            req("grand_total", &R::grand_total), opt("billed_tax", &R::billed_tax, false),
            opt("billed_igst", &R::billed_igst, 0.0), opt("billed_cgst", &R::billed_cgst, 0.0),
            opt("billed_sgst", &R::billed_sgst, 0.0), opt("billed_cess", &R::billed_cess, 0.0),
            req("amount_in_words", &R::amount_in_words), req("created_at", &R::created_at),
            req("updated_at", &R::updated_at), opt("user_id", &R::user_id), opt("synced", &R::synced, false),
            opt("cloud_inserted", &R::cloud_inserted, false), opt("stock_moves", &R::stock_moves),
            opt("eway_bill", &R::eway_bill, record_defaults<EwayBill>()),
            opt("einvoice", &R::einvoice, record_defaults<Einvoice>()), opt("self_invoice_id", &R::self_invoice_id),
            opt("payment_voucher_id", &R::payment_voucher_id), opt("source_document_id", &R::source_document_id),
            opt("amendments", &R::amendments), opt("revision", &R::revision, std::uint64_t{0}));
        return f;
    }
};

// A bill put on hold at the counter: the form as it stood, without a
// number, until it is brought back and saved or discarded.
struct HeldBill {
    std::string id, company_id, held_at;
    Document document;

    static const auto& fields() {
        using R = HeldBill;
        static const auto f = std::make_tuple(req("id", &R::id), req("company_id", &R::company_id),
                                              req("held_at", &R::held_at), req("document", &R::document));
        return f;
    }
};

// Where one number series stands: the next counter value of a document type
// of one company in one financial year ("2026-27").
struct NumberSeries {
    std::string company_id, doc_type, financial_year;
    std::uint64_t next;

    static const auto& fields() {
        using R = NumberSeries;
        static const auto f = std::make_tuple(req("company_id", &R::company_id), req("doc_type", &R::doc_type),
                                              req("financial_year", &R::financial_year), req("next", &R::next));
        return f;
    }
};

// One document of a month's GSTR-2B as the portal's JSON lists it: an
// invoice (b2b), an amended one (b2ba), a supplier's credit or debit note
// (cdnr, cdnra), an input service distributor's document (isd) or a bill of
// entry of imported goods (impg). Amounts in rupees; the date "YYYY-MM-DD".
struct Gstr2bEntry {
    std::string section, supplier_gstin, supplier_name, number, note_type, date;
    std::string original_number;  // amendments: the document amended
    double value, taxable, igst, cgst, sgst, cess;
    std::string itc_available;  // "Y", "N" or "T" as 2B writes it
    std::string reason;         // why 2B gives no credit, when it says so

    static const auto& fields() {
        using R = Gstr2bEntry;
        static const auto f = std::make_tuple(
            req("section", &R::section), req("supplier_gstin", &R::supplier_gstin),
            opt("supplier_name", &R::supplier_name), req("number", &R::number), opt("note_type", &R::note_type),
            req("date", &R::date), opt("original_number", &R::original_number), opt("value", &R::value, 0.0),
            opt("taxable", &R::taxable, 0.0), opt("igst", &R::igst, 0.0), opt("cgst", &R::cgst, 0.0),
            opt("sgst", &R::sgst, 0.0), opt("cess", &R::cess, 0.0), opt("itc_available", &R::itc_available),
            opt("reason", &R::reason));
        return f;
    }
};

// A pairing the user decided: the 2B entry (its key, see gstr2b_entry_key)
// with the bill, or with none ("" keeps it apart from every bill).
struct Gstr2bPairing {
    std::string entry, document_id;

    static const auto& fields() {
        using R = Gstr2bPairing;
        static const auto f = std::make_tuple(req("entry", &R::entry), req("document_id", &R::document_id));
        return f;
    }
};

// One portal file taken into a statement, known by its digest.
struct Gstr2bSource {
    std::string digest;

    static const auto& fields() {
        using R = Gstr2bSource;
        static const auto f = std::make_tuple(req("digest", &R::digest));
        return f;
    }
};

// A company's GSTR-2B of one month, from one or more files of the portal.
struct Gstr2bStatement {
    std::string company_id, period;   // period "2026-04"
    std::string gstin, generated;     // the receiver's GSTIN, the date 2B was generated
    std::vector<Gstr2bSource> files;  // each file taken in
    std::vector<Gstr2bEntry> entries;
    std::vector<Gstr2bPairing> pairings;

    static const auto& fields() {
        using R = Gstr2bStatement;
        static const auto f =
            std::make_tuple(req("company_id", &R::company_id), req("period", &R::period), opt("gstin", &R::gstin),
                            opt("generated", &R::generated), opt("files", &R::files), opt("entries", &R::entries),
                            opt("pairings", &R::pairings));
        return f;
    }
};

// A month's return marked as filed on the portal by the user, per company.
// Unmarking keeps the entry, with when and why.
struct FiledReturn {
    std::string company_id;
    std::string return_type;  // "GSTR-1" or "GSTR-3B"
    std::string period;       // "YYYY-MM"
    std::string ack_no;       // the portal's acknowledgement (ARN), when given
    std::string filed_on;     // the date it was filed, when given ("YYYY-MM-DD")
    std::string marked_at, unmarked_at, unmark_reason;

    static const auto& fields() {
        using R = FiledReturn;
        static const auto f = std::make_tuple(
            req("company_id", &R::company_id), req("return_type", &R::return_type), req("period", &R::period),
            opt("ack_no", &R::ack_no), opt("filed_on", &R::filed_on), opt("marked_at", &R::marked_at),
            opt("unmarked_at", &R::unmarked_at), opt("unmark_reason", &R::unmark_reason));
        return f;
    }
};

// The books_version of stores this program writes.
inline constexpr std::uint64_t kBooksVersion = 1;

struct AppData {
    UserAccount user_account;
    Profile profile;
    std::vector<Profile> companies;
    std::string active_company_id;
    std::vector<Customer> customers;
    std::vector<Supplier> suppliers;
    std::vector<Product> products;
    std::deque<StockAdjustment> stock_adjustments;  // newest first
    std::vector<Transporter> transporters;
    std::vector<Document> documents;
    std::uint64_t next_invoice_num;  // kept for older readers; numbering uses number_series
    std::vector<NumberSeries> number_series;
    // 1 once stock is kept per company and documents carry their moves; 0 in
    // stores written before, which are brought up to it when loaded.
    std::uint64_t books_version;
    std::vector<FiledReturn> filed_returns;  // in the order they were marked
    std::vector<Gstr2bStatement> gstr2b_statements;
    std::vector<HeldBill> held_bills;  // bills on hold, oldest first

    static const auto& fields() {
        using R = AppData;
        static const auto f = std::make_tuple(
            opt("user_account", &R::user_account, record_defaults<UserAccount>()), req("profile", &R::profile),
            opt("companies", &R::companies), opt("active_company_id", &R::active_company_id),
            req("customers", &R::customers), req("suppliers", &R::suppliers), req("products", &R::products),
            opt("stock_adjustments", &R::stock_adjustments), req("transporters", &R::transporters),
            req("documents", &R::documents), req("next_invoice_num", &R::next_invoice_num),
            opt("number_series", &R::number_series), opt("books_version", &R::books_version, std::uint64_t{0}),
            opt("filed_returns", &R::filed_returns), opt("gstr2b_statements", &R::gstr2b_statements),

            opt("held_bills", &R::held_bills));
        return f;
    }
};

template <Record R>
bool operator==(const R& a, const R& b) {
    return records_equal(a, b);
}

// The store of a first start: the default account, company "comp-1" with the
// prefix "INV-" (flagged synced, since profiles are never pushed), no records,
// numbering from 1.
AppData new_store();

}  // namespace cq
