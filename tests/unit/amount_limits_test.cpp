#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "gst_engine/amount_limits.hpp"

namespace cq {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(AmountBounds, MoneyAndQuantitiesAreBoundedInSizeEitherWay) {
    struct Case {
        double value;
        bool money_within, quantity_within;
    };
    const Case cases[] = {
        {0, true, true},
        {1e9, true, true},
        {-1e9, true, true},
        {std::nextafter(1e9, kInf), true, false},
        {-1e9 - 1, true, false},
        {1e13, true, false},
        {-1e13, true, false},
        {std::nextafter(1e13, kInf), false, false},
        {-1e13 - 0.01, false, false},
        {1e308, false, false},
        {-1e308, false, false},
        {kInf, false, false},
        {std::nan(""), false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(!money_problem("opening_balance", c.value), c.money_within);
        EXPECT_EQ(!quantity_problem("qty_change", c.value), c.quantity_within);
    }
    EXPECT_EQ(money_problem("opening_balance", 2e13),
              "opening_balance must not be more than ₹10,00,00,00,00,00,000 (ten lakh crore)");
    EXPECT_EQ(quantity_problem("qty_change", 2e9), "qty_change must not be more than 1000000000");
}

TEST(AmountBounds, MasterRecordsNameTheFieldBeyondTheBound) {
    Party party = record_defaults<Party>();
    EXPECT_EQ(party_amount_problem(party), std::nullopt);
    party.opening_balance = -1e308;
    ASSERT_TRUE(party_amount_problem(party));
    EXPECT_EQ(party_amount_problem(party)->rfind("opening_balance ", 0), 0u);

    struct Case {
        const char* field;
        void (*set)(Product&);
    };
    const Case cases[] = {
        {"price", [](Product& p) { p.price = 1e14; }},
        {"purchase_price", [](Product& p) { p.purchase_price = 1e14; }},
        {"cess_per_unit", [](Product& p) { p.cess_per_unit = 1e14; }},
        {"low_stock_threshold", [](Product& p) { p.low_stock_threshold = 1e10; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        Product p = record_defaults<Product>();
        ASSERT_EQ(product_amount_problem(p), std::nullopt);
        c.set(p);
        ASSERT_TRUE(product_amount_problem(p));
        EXPECT_EQ(product_amount_problem(p)->rfind(std::string(c.field) + " must not be more than", 0), 0u);
    }
    // The stock a product is sent with counts only as an opening stock.
    Product p = record_defaults<Product>();
    p.current_stock = 1e308;
    EXPECT_EQ(product_amount_problem(p), std::nullopt);
    EXPECT_EQ(opening_stock_problem(p), "current_stock must not be more than 1000000000");
}

}  // namespace
}  // namespace cq
