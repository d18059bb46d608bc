// Record mappings to the cloud tables.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "sync/cloud_payloads.hpp"

namespace cq {
namespace {

using cloud::Json;

DocumentItem line(std::string id, std::string discount_type, double discount) {
    DocumentItem it = record_defaults<DocumentItem>();
    it.id = std::move(id);
    it.description = "Steel rod";
    it.hsn_sac = "7214";
    it.qty = 2.5;
    it.uom = "KG";
    it.price = 100;
    it.discount = discount;
    it.discount_type = std::move(discount_type);
    it.tax_rate = 18;
    it.taxable_value = 200;
    it.cgst_rate = 9;
    it.cgst_amount = 18;
    it.sgst_rate = 9;
    it.sgst_amount = 18;
    it.total = 236;
    return it;
}

TEST(CloudPayloads, InvoiceCarriesRenamedFieldsAndNullCustomer) {
    Document d = record_defaults<Document>();
    d.id = "doc-9";
    d.doc_type = "credit_note";
    d.invoice_number = "CN-0009";
    d.date = "2026-04-02";
    d.due_date = "2026-05-02";
    d.customer_name = "Walk-in";
    d.reverse_charge = true;
    d.status = "issued";
    d.payment_received = 10;
    d.total_taxable = 200;
    d.total_cgst = 18;
    d.total_sgst = 18;
    d.total_igst = 0;
    d.total_tax = 36;
    d.round_off = 0.4;
    d.grand_total = 236;
    d.amount_in_words = "Two Hundred Thirty Six Rupees Only";
    d.created_at = "2026-04-02T10:00:00+00:00";
    d.updated_at = "2026-04-02T11:00:00+00:00";
    d.user_id = "someone-else";

    const Json j = cloud::invoice_data(d, "usr_1");
    EXPECT_EQ(j["id"], "doc-9");
    EXPECT_EQ(j["user_id"], "usr_1") << "the account's id, not the record's";
    EXPECT_EQ(j["type"], "credit_note");
    EXPECT_EQ(j["invoice_date"], "2026-04-02");
    EXPECT_EQ(j["due_date"], "2026-05-02");
    EXPECT_TRUE(j["customer_id"].is_null());
    EXPECT_EQ(j["reverse_charge"], true);
    EXPECT_EQ(j["cgst_amount"], 18.0);
    EXPECT_EQ(j["sgst_amount"], 18.0);
    EXPECT_EQ(j["igst_amount"], 0.0);
    EXPECT_EQ(j["round_off"], 0.4);
    EXPECT_EQ(j["amount_in_words"], "Two Hundred Thirty Six Rupees Only");
    for (const char* absent : {"doc_type", "date", "items", "total_cgst", "synced", "vehicle_no"})
        EXPECT_FALSE(j.contains(absent)) << absent;
    EXPECT_EQ(j.size(), 30u);

    d.customer_id = "cust-3";
    EXPECT_EQ(cloud::invoice_data(d, "usr_1")["customer_id"], "cust-3");
}

TEST(CloudPayloads, WhatWasPaidOnTheBillGoesAsItsPaymentReceived) {
    Document d = record_defaults<Document>();
    d.doc_type = "sale_invoice";
    d.grand_total = 1180;
    EXPECT_EQ(cloud::invoice_data(d, "u")["payment_received"], 0.0);
    d.payments = {{"cash", 500, ""}, {"upi", 680.5, "UTR1"}};
    EXPECT_EQ(cloud::invoice_data(d, "u")["payment_received"], 1180.5);
    d.payments.clear();
    d.payment_received = 99.99;  // a bill stored before payments were kept by mode
    EXPECT_EQ(cloud::invoice_data(d, "u")["payment_received"], 99.99);
}

TEST(CloudPayloads, PartyUsesStateNames) {
    Party p = record_defaults<Party>();
    p.id = "sup-1";
    p.state_name = "Kerala";
    p.state_code = "32";
    const Json j = cloud::party_data(p, "usr_1");
    EXPECT_EQ(j["state"], "Kerala");
    EXPECT_EQ(j["state_code"], "32");
    EXPECT_FALSE(j.contains("state_name"));
    EXPECT_EQ(j.size(), 11u);
}

TEST(CloudPayloads, PartyCreditDaysAreWholeDays) {
    const struct {
        double stored;
        long long sent;
    } cases[] = {{0, 0}, {30, 30}, {7.6, 8}, {-5, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        Party p = record_defaults<Party>();
        p.credit_days = c.stored;
        const Json j = cloud::party_data(p, "usr_1");
        ASSERT_TRUE(j["credit_days"].is_number_integer());
        EXPECT_EQ(j["credit_days"].get<long long>(), c.sent);
    }
}

TEST(CloudPayloads, LineDiscountGoesToItsKind) {
    const struct {
        const char* type;
        double percentage, amount;
    } cases[] = {{"flat", 0, 50}, {"percentage", 50, 0}, {"Flat", 0, 0}, {"", 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        Document d = record_defaults<Document>();
        d.id = "doc-1";
        d.items = {line("item-1", c.type, 50)};
        const Json j = cloud::invoice_items_data(d)[0];
        EXPECT_EQ(j["discount_percentage"], c.percentage);
        EXPECT_EQ(j["discount_amount"], c.amount);
    }
}

TEST(CloudPayloads, LineFieldsAndGeneratedIds) {
    Document d = record_defaults<Document>();
    d.id = "doc-7";
    d.items = {line("", "flat", 0), line("item-x", "flat", 0), line("", "flat", 0)};
    const Json lines = cloud::invoice_items_data(d);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0]["id"], "doc-7_item_1");
    EXPECT_EQ(lines[1]["id"], "item-x");
    EXPECT_EQ(lines[2]["id"], "doc-7_item_3");

    const Json& j = lines[0];
    EXPECT_EQ(j["invoice_id"], "doc-7");
    for (const char* k : {"item_name", "description"}) EXPECT_EQ(j[k], "Steel rod") << k;
    for (const char* k : {"hsn_code", "hsn_sac"}) EXPECT_EQ(j[k], "7214") << k;
    for (const char* k : {"unit", "uom"}) EXPECT_EQ(j[k], "KG") << k;
    for (const char* k : {"unit_price", "rate"}) EXPECT_EQ(j[k], 100.0) << k;
    for (const char* k : {"taxable_amount", "taxable_value"}) EXPECT_EQ(j[k], 200.0) << k;
    for (const char* k : {"gst_rate", "tax_rate"}) EXPECT_EQ(j[k], 18.0) << k;
    for (const char* k : {"total_amount", "total"}) EXPECT_EQ(j[k], 236.0) << k;
    EXPECT_EQ(j["quantity"], 2.5);
    EXPECT_EQ(j["cgst_amount"], 18.0);
    EXPECT_EQ(j["igst_rate"], 0.0);
    EXPECT_EQ(j.size(), 25u);
}

TEST(CloudPayloads, MessageFormAndNonFiniteNumbers) {
    Product p = record_defaults<Product>();
    p.id = "prod-1";
    p.price = std::numeric_limits<double>::infinity();
    p.current_stock = std::nan("");
    const std::string text = cloud::dump(cloud::push_message("products", cloud::product_data(p, "u")));
    EXPECT_EQ(text.rfind(R"({"action":"insert","table":"products","data":{"id":"prod-1",)", 0), 0u) << text;
    EXPECT_NE(text.find(R"("unit_price":null,"selling_price":null)"), std::string::npos) << text;
    EXPECT_NE(text.find(R"("current_stock":null)"), std::string::npos) << text;
}

}  // namespace
}  // namespace cq
