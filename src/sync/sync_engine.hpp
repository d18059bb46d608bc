// The sync engine: pushes the records not yet in the cloud (customers,
// suppliers, products, documents and their lines) to the account's cloud data
// address, one record per request, and marks the ones the cloud accepted (a
// document only when the cloud accepted both it and its lines).
//
// A run copies under the read lock, talks to the cloud with no lock held, and
// marks under the write lock only the records whose push was accepted and
// that are still exactly as sent; a record refused, unanswered or changed
// meanwhile stays pending for a later run. Runs are serialised.
#pragma once

#include <cstddef>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/http_client.hpp"
#include "store/store.hpp"
#include "sync/sync_state.hpp"

namespace cq {

// Documents, customers, products and suppliers whose `synced` is false.
std::size_t pending_count(const AppData& data);

// The account's token when it was issued for the account's present cloud
// address, else empty text: a token is only ever sent where it came from.
const std::string& token_for_address(const UserAccount& account);

// Headers of every cloud request: Content-Type, and Authorization only when
// the token is not empty.
net::Headers cloud_headers(const std::string& auth_token);

// True when any HTTP answer arrives from `cloud_url` (any status), or from the
// public probe address when `cloud_url` is blank (no token is sent there).
bool probe_cloud(const SyncSettings& settings, const std::string& cloud_url, const std::string& auth_token);

// Probes the account's cloud (as probe_cloud) and keeps the outcome as the
// online state the status shows. The background thread calls it.
void probe_online(const Store& store, SyncState& sync);

// One sync run; waits for a run already going. Does not save: callers save
// the store when the result's `success` is true.
SyncResult run_sync(Store& store, SyncState& sync);

// Texts of the run result and of the status.
inline constexpr const char* kStorageLockError = "Storage lock error";
inline constexpr const char* kNoTokenMessage =
    "Not logged in to this cloud address: nothing was sent. Log in on the Sync screen to send "
    "your records; they stay saved on this PC.";
inline constexpr const char* kRunOfflineMessage =
    "Working offline. Changes are saved locally on this PC and will sync automatically when "
    "connected to internet.";
std::string run_message(int accepted, bool copied_any, const std::string& account_id);
std::string status_message(bool online, std::size_t pending);

nlohmann::ordered_json sync_result_json(const SyncResult& result);

}  // namespace cq
