#include "api/gstr3b_source.hpp"

#include "books/gstr2b.hpp"

namespace cq {

Gstr3bReport gstr3b_for_request(const AppData& data, const Request& req, const DateRange& range,
                                const DocumentIndex* index) {
    Gstr3bReport r = build_gstr3b(data, range.from, range.to, index);
    const std::string itc = optional_param(req, "itc");
    if (itc.empty() || itc == "books") return r;
    if (itc != "2b") throw Failure(FailureKind::refused, "itc must be books or 2b");
    const std::string month = range.from.substr(0, 7);
    if (range.from != month + "-01" || range.to.substr(0, 7) != month)
        throw Failure(FailureKind::refused, "input tax by GSTR-2B is taken for one month");
    const Gstr2bReconciliation recon = reconcile_gstr2b(data, month);
    take_credit_from_2b(r, {recon.credit.igst, recon.credit.cgst, recon.credit.sgst, recon.credit.cess});
    return r;
}

}  // namespace cq
