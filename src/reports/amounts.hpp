// Money in whole paise for reports: every stored amount is already rounded to
// paise, so summing integers keeps each table equal to the sum of its rows and
// the totals equal to the sum of the tables, to the paisa.
#pragma once

#include <cmath>
#include <cstdint>

#include "store/records.hpp"

namespace cq {

using Paise = std::int64_t;

// Nearest paisa, halves away from zero; non-finite amounts count as 0.
inline Paise to_paise(double rupees) {
    return std::isfinite(rupees) ? static_cast<Paise>(std::llround(rupees * 100)) : 0;
}
inline double to_rupees(Paise p) { return static_cast<double>(p) / 100; }

// Taxable value and the tax heads of a line, a document or a table.
struct TaxSplit {
    Paise taxable = 0, igst = 0, cgst = 0, sgst = 0, cess = 0;

    Paise tax() const { return igst + cgst + sgst + cess; }
    void add(const TaxSplit& o, int sign = 1) {
        taxable += sign * o.taxable;
        igst += sign * o.igst;
        cgst += sign * o.cgst;
        sgst += sign * o.sgst;
        cess += sign * o.cess;
    }
    bool operator==(const TaxSplit&) const = default;
};

inline TaxSplit split_of(const DocumentItem& item) {
    return {to_paise(item.taxable_value), to_paise(item.igst_amount), to_paise(item.cgst_amount),
            to_paise(item.sgst_amount), 0};
}

}  // namespace cq
