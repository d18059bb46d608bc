#include "store/journal_change.hpp"

#include <algorithm>
#include <optional>

#include "store/json_read.hpp"

namespace cq {

namespace {

using json_detail::Cursor;

template <class T>
bool value_equal(const T& a, const T& b) {
    if constexpr (Record<T>) {
        return records_equal(a, b);
    } else if constexpr (is_list<T>::value) {
        if (a.size() != b.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (!value_equal(a[i], b[i])) return false;
        return true;
    } else {
        return a == b;
    }
}

template <class T>
constexpr bool is_documents = std::is_same_v<T, std::vector<Document>>;
template <class T>
constexpr bool is_ledger = std::is_same_v<T, decltype(AppData::stock_adjustments)>;

// Calls f(index, field) for each top-level field of the store.
template <class F>
void for_each_store_field(F&& f) {
    std::size_t i = 0;
    for_each_field<AppData>([&](const auto& field) { f(i++, field); });
}

void write_key(std::string& out, std::string_view key) {
    write_json_string(out, key);
    out += ':';
}

// The key of a list's item: its id; a number series has none and is known by
// its company, type and year, a filed-return mark by its company, return,
// month and when it was made.
template <class T>
std::string item_key(const T& item) {
    if constexpr (std::is_same_v<T, NumberSeries>)
        return item.company_id + "|" + item.doc_type + "|" + item.financial_year;
    else if constexpr (std::is_same_v<T, FiledReturn>)
        return item.company_id + "|" + item.return_type + "|" + item.period + "|" + item.marked_at;
    else return item.id;
}

}  // namespace

void ChangeRecorder::reset(const AppData& data) {
    for_each_store_field([&](std::size_t, const auto& field) {
        using T = std::remove_cvref_t<decltype(data.*(field.member))>;
        if constexpr (!is_documents<T> && !is_ledger<T>) shadow_.*(field.member) = data.*(field.member);
    });
    sets_.clear();
    splices_.clear();
}

std::string ChangeRecorder::diff(const AppData& now, const ChangeNotes& notes, const DocumentWrite::Lookup& position,
                                 const WriteOptions& opt) {
    sets_.clear();
    splices_.clear();
    std::string set_part, splice_part;
    for_each_store_field([&](std::size_t index, const auto& field) {
        const auto& was = shadow_.*(field.member);
        const auto& is = now.*(field.member);
        using T = std::remove_cvref_t<decltype(is)>;
        if constexpr (is_documents<T>) {
            return;
        } else if constexpr (is_list<T>::value) {
            if (!is_ledger<T> && !notes.touched.test(index)) return;
            auto splice = [&](const Splice& s) {
                splices_.push_back(s);
                splice_part += splice_part.empty() ? "[" : ",[";
                write_json_string(splice_part, field.key);
                splice_part += ',' + std::to_string(s.at) + ',' + std::to_string(s.removed) + ",[";
                for (std::size_t i = 0; i < s.inserted; ++i) {
                    if (i != 0) splice_part += ',';
                    json_detail::write_value(splice_part, is[s.at + i], opt, 0);
                }
                splice_part += ']';
                if (s.removed != 0) {
                    // What the items removed were, so that a replay can tell they are the same.
                    splice_part += ",[";
                    for (std::size_t i = 0; i < s.removed; ++i) {
                        if (i != 0) splice_part += ',';
                        write_json_string(splice_part, item_key(was[s.at + i]));
                    }
                    splice_part += ']';
                }
                splice_part += ']';
            };
            if constexpr (is_ledger<T>) {
                // New entries only ever go in front, and the writes count them.
                if (notes.ledger_added != 0) splice(Splice{index, 0, 0, std::min(notes.ledger_added, is.size())});
                return;
            }
            if (was.size() == is.size()) {
                // Items changed where they stand (the stock of a few products):
                // each run of changed items is replaced on its own.
                for (std::size_t i = 0; i < is.size();) {
                    if (value_equal(was[i], is[i])) {
                        ++i;
                        continue;
                    }
                    std::size_t end = i + 1;
                    while (end < is.size() && !value_equal(was[end], is[end])) ++end;
                    splice(Splice{index, i, end - i, end - i});
                    i = end;
                }
                return;
            }
            const std::size_t common = std::min(was.size(), is.size());
            std::size_t front = 0;
            while (front < common && value_equal(was[front], is[front])) ++front;
            std::size_t back = 0;
            while (back < common - front && value_equal(was[was.size() - 1 - back], is[is.size() - 1 - back])) ++back;
            splice(Splice{index, front, was.size() - front - back, is.size() - front - back});
        } else {
            if (!notes.touched.test(index) || value_equal(was, is)) return;
            sets_.push_back(index);
            if (!set_part.empty()) set_part += ',';
            write_key(set_part, field.key);
            json_detail::write_value(set_part, is, opt, 0);
        }
    });

    // The named documents where they stand now, in order; the rest are gone.
    std::vector<std::size_t> present;
    std::vector<std::string_view> gone;
    for (const std::string& id : notes.documents) {
        std::optional<std::size_t> at = position(id);
        if (at && (*at >= now.documents.size() || now.documents[*at].id != id)) {
            const auto it =
                std::find_if(now.documents.begin(), now.documents.end(), [&](const Document& d) { return d.id == id; });
            at = it == now.documents.end() ? std::nullopt : std::optional<std::size_t>(it - now.documents.begin());
        }
        if (at) present.push_back(*at);
        else gone.push_back(id);
    }
    std::sort(present.begin(), present.end());
    std::string drop_part, new_part, put_part;
    for (std::string_view id : gone) {
        if (!drop_part.empty()) drop_part += ',';
        write_json_string(drop_part, id);
    }
    for (std::size_t i : present) {
        if (notes.created.contains(now.documents[i].id)) {
            if (!new_part.empty()) new_part += ',';
            write_json_string(new_part, now.documents[i].id);
        }
        if (!put_part.empty()) put_part += ',';
        put_part += '[' + std::to_string(i) + ',';
        write_json(put_part, now.documents[i], opt, 0);
        put_part += ']';
    }

    if (set_part.empty() && splice_part.empty() && drop_part.empty() && put_part.empty()) return {};
    std::string out = "{";
    auto part = [&](std::string_view key, const std::string& body, char open, char close) {
        if (body.empty()) return;
        if (out.size() > 1) out += ',';
        write_key(out, key);
        out += open;
        out += body;
        out += close;
    };
    part("set", set_part, '{', '}');
    part("splice", splice_part, '[', ']');
    part("drop", drop_part, '[', ']');
    part("new", new_part, '[', ']');
    part("put", put_part, '[', ']');
    out += '}';
    return out;
}

void ChangeRecorder::commit(const AppData& now) {
    for_each_store_field([&](std::size_t index, const auto& field) {
        auto& was = shadow_.*(field.member);
        const auto& is = now.*(field.member);
        using T = std::remove_cvref_t<decltype(is)>;
        if constexpr (is_documents<T> || is_ledger<T>) {
            return;
        } else if constexpr (is_list<T>::value) {
            for (const Splice& s : splices_) {
                if (s.field != index) continue;
                const auto at = static_cast<std::ptrdiff_t>(s.at);
                was.erase(was.begin() + at, was.begin() + at + static_cast<std::ptrdiff_t>(s.removed));
                was.insert(was.begin() + at, is.begin() + at,
                           is.begin() + at + static_cast<std::ptrdiff_t>(s.inserted));
            }
        } else {
            if (std::find(sets_.begin(), sets_.end(), index) != sets_.end()) was = is;
        }
    });
    sets_.clear();
    splices_.clear();
}

std::size_t DocumentPositions::find(const std::vector<Document>& docs, std::string_view id) {
    if (stale_) {
        at_.clear();
        at_.reserve(docs.size());
        for (std::size_t i = 0; i < docs.size(); ++i) at_.emplace(docs[i].id, i);
        stale_ = false;
    }
    const auto it = at_.find(std::string(id));
    return it == at_.end() ? docs.size() : it->second;
}

namespace {

// Where a record is applied: positions of documents, and for a checked replay its state.
struct Target {
    AppData& data;
    DocumentPositions& positions;
    CheckedReplay* checked;                    // nullptr: a replay on the store file the records were written on
    std::set<std::string, std::less<>> added;  // documents the record names as new
};

std::string quoted(std::string_view text) {
    std::string out;
    write_json_string(out, text);
    return out;
}

// Reads a key of the store's top level and hands its field and its index to f; an unknown key fails.
template <class F>
void with_store_field(Cursor& c, const std::string& key, F&& f) {
    bool found = false;
    for_each_store_field([&](std::size_t index, const auto& field) {
        if (!found && field.key == key) {
            found = true;
            f(index, field);
        }
    });
    if (!found) c.fail("unknown store field `" + key + "`");
}

void read_strings(Cursor& c, std::vector<std::string>& out) {
    c.expect('[');
    if (c.consume(']')) return;
    do {
        if (c.peek() != '"') c.fail_type("a string");
        c.read_string(out.emplace_back());
    } while (c.consume(','));
    c.expect(']');
}

void apply_sets(Cursor& c, Target& t, SecretReader unprotect) {
    c.expect('{');
    if (c.consume('}')) return;
    std::string key;
    do {
        if (c.peek() != '"') c.fail("key must be a string");
        c.read_string(key);
        c.expect(':');
        with_store_field(c, key, [&](std::size_t, const auto& field) {
            json_detail::read_value(c, t.data.*(field.member), unprotect);
        });
    } while (c.consume(','));
    c.expect('}');
}

// Checks that the items [at, at+removed) of `list` are the ones the record
// removes: by the keys it names, or (an earlier version's record, in a checked
// replay) by the items put in their place under the same keys.
template <class L>
void check_removed(const std::string& key, const L& list, std::size_t at, std::size_t removed, const L& inserted,
                   const std::optional<std::vector<std::string>>& removed_keys, bool checked) {
    if (removed_keys) {
        if (removed_keys->size() != removed)
            throw ChangeConflict("`" + key + "`: " + std::to_string(removed) + " item(s) removed but " +
                                 std::to_string(removed_keys->size()) + " named");
        for (std::size_t i = 0; i < removed; ++i)
            if (item_key(list[at + i]) != (*removed_keys)[i])
                throw ChangeConflict("`" + key + "`: " + quoted((*removed_keys)[i]) + " is not at position " +
                                     std::to_string(at + i) + " (" + quoted(item_key(list[at + i])) + " is there)");
        return;
    }
    if (!checked || removed == 0) return;
    if (inserted.size() != removed)
        throw ChangeConflict("`" + key + "`: a record of an earlier version removes items it does not name");
    for (std::size_t i = 0; i < removed; ++i)
        if (item_key(list[at + i]) != item_key(inserted[i]))
            throw ChangeConflict("`" + key + "`: " + quoted(item_key(inserted[i])) + " is not at position " +
                                 std::to_string(at + i) + " (" + quoted(item_key(list[at + i])) + " is there)");
}

// In a checked replay: the keys the list holds after the splice; no key may
// be held twice where the splice added it.
template <class L>
void count_keys(CheckedReplay& replay, std::size_t field, const std::string& key, const L& before, std::size_t at,
                std::size_t removed, const L& inserted) {
    std::unordered_map<std::string, std::size_t>* counts = replay.counts(field);
    if (!counts) {
        counts = &replay.start_counts(field);
        for (const auto& item : before) ++(*counts)[item_key(item)];
    }
    std::unordered_map<std::string, long long> change;
    for (std::size_t i = 0; i < removed; ++i) --change[item_key(before[at + i])];
    for (const auto& item : inserted) ++change[item_key(item)];
    for (const auto& [k, by] : change) {
        std::size_t& n = (*counts)[k];
        n = static_cast<std::size_t>(static_cast<long long>(n) + by);
        if (by > 0 && n > 1) throw ChangeConflict("`" + key + "`: " + quoted(k) + " is there already");
    }
}

void apply_splices(Cursor& c, Target& t, SecretReader unprotect) {
    c.expect('[');
    if (c.consume(']')) return;
    std::string key;
    do {
        c.expect('[');
        if (c.peek() != '"') c.fail_type("a string");
        c.read_string(key);
        c.expect(',');
        const std::uint64_t at = c.read_u64();
        c.expect(',');
        const std::uint64_t removed = c.read_u64();
        c.expect(',');
        const std::size_t where = c.pos();
        with_store_field(c, key, [&](std::size_t index, const auto& field) {
            auto& list = t.data.*(field.member);
            using T = std::remove_cvref_t<decltype(list)>;
            if constexpr (is_list<T>::value) {
                T inserted;
                json_detail::read_value(c, inserted, unprotect);
                std::optional<std::vector<std::string>> removed_keys;
                if (c.consume(',')) read_strings(c, removed_keys.emplace());
                if (at > list.size() || removed > list.size() - at)
                    throw ChangeConflict("`" + key + "`: items " + std::to_string(at) + " to " +
                                         std::to_string(at + removed) + " are not there (it holds " +
                                         std::to_string(list.size()) + ")");
                check_removed(key, list, at, removed, inserted, removed_keys, t.checked != nullptr);
                if (t.checked) count_keys(*t.checked, index, key, list, at, removed, inserted);
                const auto first = list.begin() + static_cast<std::ptrdiff_t>(at);
                list.erase(first, first + static_cast<std::ptrdiff_t>(removed));
                list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), std::make_move_iterator(inserted.begin()),
                            std::make_move_iterator(inserted.end()));
                if constexpr (is_documents<T>) t.positions.moved();
            } else {
                c.fail_at("`" + key + "` is not a list", where);
            }
        });
        c.expect(']');
    } while (c.consume(','));
    c.expect(']');
}

void apply_drops(Cursor& c, Target& t) {
    c.expect('[');
    if (c.consume(']')) return;
    std::string id;
    do {
        if (c.peek() != '"') c.fail_type("a string");
        c.read_string(id);
        const std::size_t at = t.positions.find(t.data.documents, id);
        if (at == t.data.documents.size()) continue;  // never stored, or already gone
        t.data.documents.erase(t.data.documents.begin() + static_cast<std::ptrdiff_t>(at));
        t.positions.moved();
    } while (c.consume(','));
    c.expect(']');
}

// The documents the record adds; in a checked replay none may be stored yet.
void read_new(Cursor& c, Target& t) {
    std::vector<std::string> ids;
    read_strings(c, ids);
    for (std::string& id : ids) {
        if (t.checked && t.positions.find(t.data.documents, id) != t.data.documents.size())
            throw ChangeConflict("document " + quoted(id) + " is there already");
        t.added.insert(std::move(id));
    }
}

void apply_puts(Cursor& c, Target& t, SecretReader unprotect) {
    c.expect('[');
    if (c.consume(']')) return;
    do {
        c.expect('[');
        const std::uint64_t at = c.read_u64();
        c.expect(',');
        Document doc{};
        json_detail::read_record(c, doc, unprotect);
        c.expect(']');
        std::vector<Document>& docs = t.data.documents;
        const std::size_t found = t.positions.find(docs, doc.id);
        if (t.checked && t.checked->names_new() && found == docs.size() && !t.added.contains(doc.id))
            throw ChangeConflict("document " + quoted(doc.id) + " is not there");
        if (found != docs.size()) {
            docs[found] = std::move(doc);
        } else if (at >= docs.size()) {
            docs.push_back(std::move(doc));
            t.positions.appended(docs.back(), docs.size() - 1);
        } else {
            docs.insert(docs.begin() + static_cast<std::ptrdiff_t>(at), std::move(doc));
            t.positions.moved();
        }
    } while (c.consume(','));
    c.expect(']');
}

void apply(std::string_view payload, Target& t, SecretReader unprotect) {
    Cursor c(payload);
    c.expect('{');
    std::string key;
    if (!c.consume('}')) {
        do {
            if (c.peek() != '"') c.fail("key must be a string");
            c.read_string(key);
            c.expect(':');
            if (key == "set") apply_sets(c, t, unprotect);
            else if (key == "splice") apply_splices(c, t, unprotect);
            else if (key == "drop") apply_drops(c, t);
            else if (key == "new") read_new(c, t);
            else if (key == "put") apply_puts(c, t, unprotect);
            else c.fail("unknown part `" + key + "` of a journal record");
        } while (c.consume(','));
        c.expect('}');
    }
    c.expect_end();
}

}  // namespace

void apply_change(std::string_view payload, AppData& data, DocumentPositions& positions, SecretReader unprotect) {
    Target t{data, positions, nullptr, {}};
    apply(payload, t, unprotect);
}

void apply_change_checked(std::string_view payload, AppData& data, CheckedReplay& replay, SecretReader unprotect) {
    Target t{data, replay.positions(), &replay, {}};
    apply(payload, t, unprotect);
}

}  // namespace cq
