// Money in whole paise for reports: every stored amount is rounded to paise,
// so summing integers keeps each table equal to the sum of its rows and the
// totals equal to the sum of the tables, to the paisa: exact decimal sums.
#pragma once

#include <cmath>
#include <cstdint>

#include "store/money_bounds.hpp"
#include "store/records.hpp"

namespace cq {

// Taxable value and the tax heads of a line, a document or a table.
struct TaxSplit {
    Paise taxable = 0, igst = 0, cgst = 0, sgst = 0, cess = 0;

    Paise tax() const { return add_paise(add_paise(igst, cgst), add_paise(sgst, cess)); }
    void add(const TaxSplit& o, int sign = 1) {
        auto step = [sign](Paise& to, Paise amount) { to = sign < 0 ? sub_paise(to, amount) : add_paise(to, amount); };
        step(taxable, o.taxable);
        step(igst, o.igst);
        step(cgst, o.cgst);
        step(sgst, o.sgst);
        step(cess, o.cess);
    }
    bool operator==(const TaxSplit&) const = default;
};

inline TaxSplit split_of(const DocumentItem& item) {
    return {to_paise(item.taxable_value), to_paise(item.igst_amount), to_paise(item.cgst_amount),
            to_paise(item.sgst_amount), to_paise(item.cess_amount)};
}

}  // namespace cq
