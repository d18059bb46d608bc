// Saving and deleting master records (customers, suppliers, products,
// transporters), each one operation on the store with the rules that decide
// it. A refusal is a Failure (store/failure_kind.hpp), thrown before anything
// changes. The store keeps one list of each kind, shared by every company.
#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "store/record_ids.hpp"
#include "store/reserved_ids.hpp"
#include "store/store.hpp"

namespace cq {

// One kind of master record: the list that holds it, the prefix of the
// identifiers made for it and the identifiers of the sample records that no
// record may take. Whether the kind carries `user_id` and `synced` follows
// from the record type (OwnedRecord, store/record_edits.hpp).
template <class R>
struct MasterList {
    std::vector<R> AppData::*list;
    std::string_view id_prefix;
    std::span<const std::string_view> reserved;
    std::string_view noun;  // "customer": what one record is called in messages
};

inline constexpr MasterList<Customer> kCustomerList{&AppData::customers, kCustomerIdPrefix, kReservedCustomerIds,
                                                    "customer"};
inline constexpr MasterList<Supplier> kSupplierList{&AppData::suppliers, kSupplierIdPrefix, kReservedSupplierIds,
                                                    "supplier"};
inline constexpr MasterList<Product> kProductList{&AppData::products, kProductIdPrefix, kReservedProductIds, "product"};
inline constexpr MasterList<Transporter> kTransporterList{&AppData::transporters, kTransporterIdPrefix,
                                                          kReservedTransporterIds, "transporter"};

// Creates (empty id) or replaces by id one record, then saves the store.
// Records that carry the cloud flag are marked unsynced and given the local
// account as owner when they name none. A product's stock moves only through
// the ledger: a new product's stock is its opening stock in the active
// company, recorded as the first movement; a product saved again keeps the
// stock it holds, whatever was sent. Refused: a reserved id, an id the list
// does not hold that breaks the id rule (store/record_ids.hpp), a product a
// document line could not name, an amount or quantity beyond the bounds of
// the books (gst_engine/amount_limits.hpp: a party's opening balance, a
// product's prices, cess per unit, threshold and, when new, its opening
// stock), a party's GSTIN that is neither valid nor the one stored, a party's
// buyer_kind other than "", "sez" and "deemed_export". Conflict: a record
// saved from a copy older than the stored one (its `revision` names another
// than the stored revision; a save naming none replaces the record as it
// always did: books/revisions.hpp). The stored revision is raised by 1.
// Answers the record as stored.
template <class R>
R save_master(Store& store, const MasterList<R>& kind, R record);

// Removes every record with this id, then saves the store; when none has it,
// nothing is touched or saved.
template <class R>
void delete_master(Store& store, const MasterList<R>& kind, std::string_view id);

}  // namespace cq
