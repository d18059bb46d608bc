#include "store_generator.hpp"

#include "gst_engine/barcode.hpp"

#include "gst_engine/gstin.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <string>

#include "store/clock.hpp"

namespace cq::bench {

namespace {

const char* kStates[][2] = {{"Maharashtra", "27"}, {"Karnataka", "29"}, {"Gujarat", "24"},
                            {"Tamil Nadu", "33"},  {"Delhi", "07"},     {"Kerala", "32"}};
const double kRates[] = {0, 5, 12, 18, 28};

// A busy shop: 300 documents a day from the first of April 2025 on, so that
// 100,000 documents span about eleven months.
constexpr std::size_t kDocumentsPerDay = 300;

std::string day_text(std::size_t day) {
    using namespace std::chrono;
    const year_month_day ymd{sys_days{year{2025} / April / 1} + days{static_cast<int>(day)}};
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(ymd.year()), static_cast<unsigned>(ymd.month()),
                  static_cast<unsigned>(ymd.day()));
    return text;
}

Party make_party(const std::string& id, std::size_t i, std::mt19937& rng) {
    Party p = record_defaults<Party>();
    auto& st = kStates[rng() % 6];
    p.id = id;
    p.name = "Party " + std::to_string(i) + " Traders";
    if (i % 3 != 0) {
        p.gstin = std::string(st[1]) + "ABCDE" + std::to_string(1000 + i % 9000) + "F1Z";
        p.gstin += gstin_check_character(p.gstin);
    }
    p.email = "party" + std::to_string(i) + "@example.in";
    p.phone = "98" + std::to_string(10000000 + i);
    p.address = std::to_string(i) + ", Market Road\nNear Station";
    p.state_name = st[0];
    p.state_code = st[1];
    p.user_id = "usr_local";
    return p;
}

DocumentItem make_line(const Product& p, std::size_t n, std::mt19937& rng) {
    DocumentItem it = record_defaults<DocumentItem>();
    it.id = "item-" + std::to_string(1700000000000ULL + rng() % 100000) + "-" + std::to_string(n);
    it.description = p.name;
    it.hsn_sac = p.hsn_sac;
    it.qty = 1 + rng() % 20;
    it.uom = p.uom;
    it.price = p.price;
    it.discount = (rng() % 4 == 0) ? 5 : 0;
    it.discount_type = "percentage";
    it.tax_rate = p.tax_rate;
    return it;
}

}  // namespace

std::string product_barcode(std::size_t i) {
    std::string body = std::to_string(i);
    body = "890" + std::string(9 - std::min<std::size_t>(9, body.size()), '0') + body;
    return body + gtin_check_digit(body);
}

AppData generate_store(std::size_t documents, unsigned seed, std::size_t products) {
    std::mt19937 rng(seed);
    AppData d = new_store();
    d.profile.company_name = "Benchmark Stores Pvt Ltd";
    d.profile.gstin = "27AAACB1234C1Z";
    d.profile.gstin += gstin_check_character(d.profile.gstin);
    d.profile.state_name = "Maharashtra";
    d.profile.state_code = "27";
    d.companies = {d.profile};
    const std::size_t customers = 200 + documents / 100;
    for (std::size_t i = 0; i < customers; ++i)
        d.customers.push_back(make_party("cust-" + std::to_string(1600000000000ULL + i), i, rng));
    for (std::size_t i = 0; i < 50; ++i)
        d.suppliers.push_back(make_party("sup-" + std::to_string(1600000000000ULL + i), i, rng));
    for (std::size_t i = 0; i < products; ++i) {
        Product p = record_defaults<Product>();
        p.id = "prod-" + std::to_string(1600000000000ULL + i);
        p.name = "Product " + std::to_string(i);
        p.sku = "SKU" + std::to_string(i);
        p.barcode = product_barcode(i);
        p.hsn_sac = std::to_string(8400 + i % 100);
        p.uom = "PCS";
        p.price = 10 + (rng() % 500000) / 100.0;
        p.purchase_price = p.price * 0.8;
        p.tax_rate = kRates[rng() % 5];
        p.description = "Benchmark item";
        p.current_stock = 1000;
        p.user_id = "usr_local";
        d.products.push_back(p);
    }
    for (std::size_t i = 0; i < documents; ++i) {
        Document doc = sample_invoice(d, 3, static_cast<unsigned>(rng()));
        doc.id = "doc-" + std::to_string(1650000000000ULL + i);
        doc.invoice_number = "INV-" + std::to_string(i + 1);
        doc.date = day_text(i / kDocumentsPerDay);
        if (i % 20 == 7) doc.doc_type = "purchase_invoice";
        if (i % 50 == 3) doc.status = "Cancelled";
        doc.created_at = doc.updated_at = "2026-03-05T08:37:12.120+00:00";
        doc.user_id = "usr_local";
        d.documents.push_back(std::move(doc));
        if (i % 2 == 0) {
            StockAdjustment a{"adj-" + std::to_string(1650000000000ULL + i),
                              d.products[i % products].id,
                              d.products[i % products].name,
                              -3,
                              "Sale Invoice INV-" + std::to_string(i + 1),
                              "2026-03-05 14:07",
                              997};
            d.stock_adjustments.push_back(a);
        }
    }
    d.next_invoice_num = documents + 1;
    return d;
}

Document sample_invoice(const AppData& store, std::size_t lines, unsigned seed) {
    std::mt19937 rng(seed);
    Document doc = record_defaults<Document>();
    const Party& c = store.customers[rng() % store.customers.size()];
    doc.doc_type = "sale_invoice";
    doc.date = "2026-03-05";
    doc.customer_id = c.id;
    doc.customer_name = c.name;
    doc.customer_address = c.address;
    doc.customer_phone = c.phone;
    doc.customer_gstin = c.gstin;
    doc.customer_state = c.state_name;
    doc.customer_state_code = c.state_code;
    doc.place_of_supply = c.state_name + " ( " + c.state_code + " )";
    doc.delivery_mode = "Road";
    doc.bank_details = "State Bank of India, A/c 1234567890, IFSC SBIN0001234";
    doc.terms_conditions = "Goods once sold will not be taken back.";
    doc.payment_type = "Credit";
    doc.status = "Issued";
    for (std::size_t n = 0; n < lines; ++n)
        doc.items.push_back(make_line(store.products[rng() % store.products.size()], n, rng));
    doc.amount_in_words = "Rupees Only";
    return doc;
}

}  // namespace cq::bench
