// E-way bills as the portal's bulk-generation tool takes them: one JSON file
// of many bills, {"version": <the company's setting>, "billLists": [...]},
// each bill in the portal's field names and codes (supply and sub-supply
// type, document type, dd/mm/yyyy dates, GSTINs or "URP", the consignor's
// and consignee's names, addresses, places, PIN and state codes, the
// transaction type, the item list, the totals, the transport). Every
// document is checked against the portal's rules first, and the file is
// written only when none of the chosen documents has a problem.
//
// And the portal's bulk vehicle-update (Part-B) file of the vehicle changes
// recorded on documents.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "store/records.hpp"

namespace cq {

// What keeps one document out of the file, each problem as a sentence.
struct EwayDocProblems {
    std::string doc_id, number;
    std::vector<std::string> problems;
};

struct EwayBillFile {
    std::vector<EwayDocProblems> rejected;  // in the order asked for; empty when the file may be written
    std::string json;                       // the file, when nothing is rejected
    std::string file_name;                  // "EWB_<gstin>_<today>.json"
};

// The file of the active company's documents `ids`, in that order, checked
// as of `today` ("YYYY-MM-DD": no document date after it). An id that names
// no document of the active company is a problem of its own.
EwayBillFile build_eway_bill_file(const AppData& data, const std::vector<std::string>& ids, std::string_view today);

// The bulk vehicle-update file: {"version": ..., "vehicleUpdtList": [...]}
// with the latest vehicle change of each of the documents `ids` (which must
// hold an e-way bill number and a change). Problems as above.
EwayBillFile build_vehicle_update_file(const AppData& data, const std::vector<std::string>& ids,
                                       std::string_view today);

}  // namespace cq
