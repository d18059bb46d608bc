#include "sync/sync_engine.hpp"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "store/clock.hpp"
#include "sync/cloud_payloads.hpp"

namespace cq {
namespace {

using cloud::Json;

bool blank(const std::string& s) {
    return std::all_of(s.begin(), s.end(), [](unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); });
}

template <class R>
std::size_t count_unsynced(const std::vector<R>& list) {
    return static_cast<std::size_t>(std::count_if(list.begin(), list.end(), [](const R& r) { return !r.synced; }));
}

template <class R>
std::vector<R> copy_unsynced(const std::vector<R>& list) {
    std::vector<R> out;
    for (const R& r : list)
        if (!r.synced) out.push_back(r);
    return out;
}

// What a run works on, copied under the read lock.
struct Snapshot {
    // The token is empty when it was not issued by cloud_url, and the run then stops before
    // sending anything.
    std::string cloud_url, account_id, token;
    // These lists must not change once pushing starts: the Accepted maps hold pointers to their
    // elements until the marking is done.
    std::vector<Customer> customers;
    std::vector<Supplier> suppliers;
    std::vector<Product> products;
    std::vector<Document> documents;

    std::size_t size() const { return customers.size() + suppliers.size() + products.size() + documents.size(); }
};

// The copies whose push the cloud accepted, by record id.
template <class R>
using Accepted = std::unordered_map<std::string, std::vector<const R*>>;

struct Pusher {
    const SyncSettings& settings;
    const Snapshot& snap;
    net::Headers headers;

    bool post(std::string_view table, Json data, std::string_view action = "insert") const {
        // All tables go to the same address; the message itself names the table.
        const std::string body = cloud::dump(cloud::push_message(table, std::move(data), action));
        return net::post_json(snap.cloud_url, body, headers, settings.push_timeout_ms).ok();
    }

    // Sends each record with `send`, which says whether the cloud took all of it.
    template <class R, class Send>
    int push_all(const std::vector<R>& records, Send&& send, Accepted<R>& accepted, int& pushed) const {
        int count = 0;
        for (const R& r : records) {
            // Counted before sending, so pushed holds attempts, refused ones included. The caller
            // passes the same counter for all four lists, giving one total for the run.
            ++pushed;
            // A refused record is skipped without ending the loop, so it does not hold back those
            // after it.
            if (!send(r)) continue;
            // A list per id, because two records may carry the same id and each accepted copy must
            // remain available for comparison.
            accepted[r.id].push_back(&r);
            ++count;
        }
        return count;
    }

    template <class R, class Map>
    int push_all(std::string_view table, const std::vector<R>& records, Map&& to_data, Accepted<R>& accepted,
                 int& pushed) const {
        return push_all(
            records, [&](const R& r) { return post(table, to_data(r, snap.account_id)); }, accepted, pushed);
    }

    // A document and then its lines; it counts as sent only when both were taken,
    // so a document whose lines were refused stays pending and goes again, then
    // as an update of the document the cloud already holds (ids in `inserted`).
    // The lines go with the document's action: an update sets them anew.
    bool post_document(const Document& doc, std::unordered_set<std::string>& inserted) const {
        const char* action = doc.cloud_inserted ? "update" : "insert";
        if (!post("invoices", cloud::invoice_data(doc, snap.account_id), action)) return false;
        // Noted before the lines are sent. If they are refused, the function returns false but the
        // id is kept, and the next run sends an "update" instead of a second "insert".
        if (!doc.cloud_inserted) inserted.insert(doc.id);
        // A document without lines is complete once its invoice was taken, and no empty list is
        // sent.
        return doc.items.empty() || post("invoice_items", cloud::invoice_items_data(doc), action);
    }
};

// Marks the store records still exactly as they were sent and accepted. A
// record edited since the copy differs from it and stays pending.
template <class R>
void mark_accepted(std::vector<R>& list, const Accepted<R>& accepted) {
    if (accepted.empty()) return;
    for (R& r : list) {
        if (r.synced) continue;
        const auto it = accepted.find(r.id);
        if (it == accepted.end()) continue;
        // Matching any one accepted copy is enough. A record renamed while its copy was on the way
        // matches none and goes again in the next run.
        for (const R* sent : it->second) {
            if (records_equal(r, *sent)) {
                r.synced = true;
                break;
            }
        }
    }
}

// The documents the cloud now holds, whatever became of their lines.
void mark_inserted(std::vector<Document>& list, const std::unordered_set<std::string>& inserted) {
    // Goes by id alone, without comparing contents: a document edited during the run exists in the
    // cloud all the same, so its edit must go as an update.
    if (inserted.empty()) return;
    for (Document& d : list)
        if (inserted.count(d.id) > 0) d.cloud_inserted = true;
}

// Keeps a probe's outcome for the status, and wakes a status request waiting
// for it (`wake` serves both the background thread and those requests).
void record_probe(SyncState& sync, bool reached) {
    // The outcome is stored before the wake-up, because a woken request checks the stored state
    // again and would otherwise go back to waiting.
    sync.record_probe(reached);
    sync.wake.notify_all();
}

void set_running(SyncState& sync, bool running) {
    std::lock_guard lock(sync.mutex);
    sync.running = running;
}

SyncResult run_locked(Store& store, SyncState& sync) {
    SyncResult result;
    result.timestamp = rfc3339_utc_now();

    Snapshot snap;
    try {
        store.read([&](const AppData& d) {
            snap.cloud_url = d.user_account.cloud_api_url;
            snap.account_id = d.user_account.id;
            snap.token = token_for_address(d.user_account);
            snap.customers = copy_unsynced(d.customers);
            snap.suppliers = copy_unsynced(d.suppliers);
            snap.products = copy_unsynced(d.products);
            snap.documents = copy_unsynced(d.documents);
        });
    } catch (const PoisonedLock&) {
        result.message = kStorageLockError;
        return result;
    }

    const SyncSettings& settings = sync.settings;
    const bool reached = probe_cloud(settings, snap.cloud_url, snap.token);
    record_probe(sync, reached);
    if (!reached) {
        result.message = kRunOfflineMessage;
        return result;
    }
    result.is_online = true;
    // Without a token for this address a cloud refuses every push, and an
    // address that issued none (a restored file's, a mistyped one) is not
    // trusted with the records.
    if (snap.token.empty()) {
        result.message = kNoTokenMessage;
        return result;
    }

    const Pusher pusher{settings, snap, cloud_headers(snap.token)};
    Accepted<Customer> customers;
    Accepted<Supplier> suppliers;
    Accepted<Product> products;
    Accepted<Document> documents;
    std::unordered_set<std::string> inserted;
    result.synced_customers = pusher.push_all("customers", snap.customers, cloud::party_data, customers, result.pushed);
    result.synced_suppliers = pusher.push_all("suppliers", snap.suppliers, cloud::party_data, suppliers, result.pushed);
    result.synced_products = pusher.push_all("products", snap.products, cloud::product_data, products, result.pushed);
    result.synced_documents = pusher.push_all(
        snap.documents, [&](const Document& doc) { return pusher.post_document(doc, inserted); }, documents,
        result.pushed);

    try {
        store.write([&](AppData& d) {
            mark_accepted(d.customers, customers);
            mark_accepted(d.suppliers, suppliers);
            mark_accepted(d.products, products);
            mark_accepted(d.documents, documents);
            mark_inserted(d.documents, inserted);
            d.user_account.last_synced_at = result.timestamp;
        });
    } catch (const PoisonedLock&) {
        // Nothing marked; the counts still tell what the cloud accepted.
    } catch (const Failure& f) {
        // The store may not be written (read-only): nothing marked either.
        if (f.kind != FailureKind::unavailable) throw;
    }

    result.success = true;
    result.message = run_message(result.accepted(), snap.size() > 0, snap.account_id);
    return result;
}

}  // namespace

// Reads the lists directly, so callers run it inside a store read.
std::size_t pending_count(const AppData& d) {
    return count_unsynced(d.documents) + count_unsynced(d.customers) + count_unsynced(d.products) +
           count_unsynced(d.suppliers);
}

const std::string& token_for_address(const UserAccount& a) {
    // Static because the function returns a reference, which must stay valid after the return. The
    // other result refers into the account itself, so callers copy it while they hold the store
    // lock.
    static const std::string none;
    // An exact text comparison: an address that differs only by a trailing slash counts as another
    // one and yields no token.
    return a.auth_token_url == a.cloud_api_url ? a.auth_token : none;
}

net::Headers cloud_headers(const std::string& auth_token) {
    net::Headers h{{"Content-Type", "application/json"}};
    // With no token the header is left out altogether instead of being sent with an empty value.
    if (!auth_token.empty()) h.emplace_back("Authorization", "Bearer " + auth_token);
    return h;
}

bool probe_cloud(const SyncSettings& settings, const std::string& cloud_url, const std::string& auth_token) {
    // The token belongs to the cloud service only, never to the public address.
    const bool use_cloud = !blank(cloud_url);
    const std::string& url = use_cloud ? cloud_url : settings.probe_url;
    const net::Headers headers = cloud_headers(use_cloud ? auth_token : std::string());
    return net::get(url, headers, settings.probe_timeout_ms, false).transport_ok;
}

void probe_online(const Store& store, SyncState& sync) {
    std::string url, token;
    try {
        store.read([&](const AppData& d) {
            url = d.user_account.cloud_api_url;
            token = token_for_address(d.user_account);
        });
    } catch (const PoisonedLock&) {
        record_probe(sync, false);
        return;
    }
    record_probe(sync, probe_cloud(sync.settings, url, token));
}

SyncResult run_sync(Store& store, SyncState& sync) {
    std::lock_guard run(sync.run_mutex);
    set_running(sync, true);
    SyncResult result;
    try {
        result = run_locked(store, sync);
    } catch (...) {
        set_running(sync, false);
        throw;
    }
    std::lock_guard lock(sync.mutex);
    sync.running = false;
    sync.last_result = result;
    if (result.accepted() > 0) sync.failed_background_runs = 0;
    return result;
}

std::string run_message(int accepted, bool copied_any, const std::string& account_id) {
    if (accepted > 0)
        return "Successfully synced " + std::to_string(accepted) + " records to cloud database for account " +
               account_id;
    if (copied_any) return "Cloud database connection established; local records remain secured.";
    return "All local data is already up-to-date with cloud database.";
}

std::string status_message(bool online, std::size_t pending) {
    if (!online) return "Working Offline. Invoices and data are saved locally on this PC.";
    if (pending > 0) return "Online. " + std::to_string(pending) + " unsynced record(s) ready to sync to cloud.";
    return "Online. All records are synced with cloud database.";
}

nlohmann::ordered_json sync_result_json(const SyncResult& r) {
    // Also used for the login answer and the status's last_result, so a key changed here changes
    // in all three answers. The number of attempted pushes is left out.
    return nlohmann::ordered_json{{"success", r.success},
                                  {"is_online", r.is_online},
                                  {"synced_documents", r.synced_documents},
                                  {"synced_customers", r.synced_customers},
                                  {"synced_products", r.synced_products},
                                  {"synced_suppliers", r.synced_suppliers},
                                  {"timestamp", r.timestamp},
                                  {"message", r.message}};
}

}  // namespace cq
