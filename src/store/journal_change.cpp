#include "store/journal_change.hpp"

#include <algorithm>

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

}  // namespace

void ChangeRecorder::reset(const AppData& data) {
    for_each_store_field([&](std::size_t, const auto& field) {
        using T = std::remove_cvref_t<decltype(data.*(field.member))>;
        if constexpr (!is_documents<T> && !is_ledger<T>) shadow_.*(field.member) = data.*(field.member);
    });
    sets_.clear();
    splices_.clear();
}

std::string ChangeRecorder::diff(const AppData& now, const ChangeNotes& notes,
                                 const DocumentWrite::Lookup& position, const WriteOptions& opt) {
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
                splice_part += "]]";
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
            while (back < common - front && value_equal(was[was.size() - 1 - back], is[is.size() - 1 - back]))
                ++back;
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
            const auto it = std::find_if(now.documents.begin(), now.documents.end(),
                                         [&](const Document& d) { return d.id == id; });
            at = it == now.documents.end() ? std::nullopt : std::optional<std::size_t>(it - now.documents.begin());
        }
        if (at) present.push_back(*at);
        else gone.push_back(id);
    }
    std::sort(present.begin(), present.end());
    std::string drop_part, put_part;
    for (std::string_view id : gone) {
        if (!drop_part.empty()) drop_part += ',';
        write_json_string(drop_part, id);
    }
    for (std::size_t i : present) {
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
                was.insert(was.begin() + at, is.begin() + at, is.begin() + at + static_cast<std::ptrdiff_t>(s.inserted));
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

// Reads a key of the store's top level and hands its field to f; an unknown key fails.
template <class F>
void with_store_field(Cursor& c, const std::string& key, F&& f) {
    bool found = false;
    for_each_store_field([&](std::size_t, const auto& field) {
        if (!found && field.key == key) {
            found = true;
            f(field);
        }
    });
    if (!found) c.fail("unknown store field `" + key + "`");
}

void apply_sets(Cursor& c, AppData& data, SecretReader unprotect) {
    c.expect('{');
    if (c.consume('}')) return;
    std::string key;
    do {
        if (c.peek() != '"') c.fail("key must be a string");
        c.read_string(key);
        c.expect(':');
        with_store_field(c, key, [&](const auto& field) {
            json_detail::read_value(c, data.*(field.member), unprotect);
        });
    } while (c.consume(','));
    c.expect('}');
}

void apply_splices(Cursor& c, AppData& data, DocumentPositions& positions, SecretReader unprotect) {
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
        with_store_field(c, key, [&](const auto& field) {
            auto& list = data.*(field.member);
            using T = std::remove_cvref_t<decltype(list)>;
            if constexpr (is_list<T>::value) {
                T inserted;
                json_detail::read_value(c, inserted, unprotect);
                if (at > list.size() || removed > list.size() - at)
                    c.fail_at("items " + std::to_string(at) + " to " + std::to_string(at + removed) +
                                  " of `" + key + "` are not there",
                              where);
                const auto first = list.begin() + static_cast<std::ptrdiff_t>(at);
                list.erase(first, first + static_cast<std::ptrdiff_t>(removed));
                list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), std::make_move_iterator(inserted.begin()),
                            std::make_move_iterator(inserted.end()));
                if constexpr (is_documents<T>) positions.moved();
            } else {
                c.fail_at("`" + key + "` is not a list", where);
            }
        });
        c.expect(']');
    } while (c.consume(','));
    c.expect(']');
}

void apply_drops(Cursor& c, AppData& data, DocumentPositions& positions) {
    c.expect('[');
    if (c.consume(']')) return;
    std::string id;
    do {
        if (c.peek() != '"') c.fail_type("a string");
        c.read_string(id);
        const std::size_t at = positions.find(data.documents, id);
        if (at == data.documents.size()) continue;  // never stored, or already gone
        data.documents.erase(data.documents.begin() + static_cast<std::ptrdiff_t>(at));
        positions.moved();
    } while (c.consume(','));
    c.expect(']');
}

void apply_puts(Cursor& c, AppData& data, DocumentPositions& positions, SecretReader unprotect) {
    c.expect('[');
    if (c.consume(']')) return;
    do {
        c.expect('[');
        const std::uint64_t at = c.read_u64();
        c.expect(',');
        Document doc{};
        json_detail::read_record(c, doc, unprotect);
        c.expect(']');
        std::vector<Document>& docs = data.documents;
        const std::size_t found = positions.find(docs, doc.id);
        if (found != docs.size()) {
            docs[found] = std::move(doc);
        } else if (at >= docs.size()) {
            docs.push_back(std::move(doc));
            positions.appended(docs.back(), docs.size() - 1);
        } else {
            docs.insert(docs.begin() + static_cast<std::ptrdiff_t>(at), std::move(doc));
            positions.moved();
        }
    } while (c.consume(','));
    c.expect(']');
}

}  // namespace

void apply_change(std::string_view payload, AppData& data, DocumentPositions& positions, SecretReader unprotect) {
    Cursor c(payload);
    c.expect('{');
    std::string key;
    if (!c.consume('}')) {
        do {
            if (c.peek() != '"') c.fail("key must be a string");
            c.read_string(key);
            c.expect(':');
            if (key == "set") apply_sets(c, data, unprotect);
            else if (key == "splice") apply_splices(c, data, positions, unprotect);
            else if (key == "drop") apply_drops(c, data, positions);
            else if (key == "put") apply_puts(c, data, positions, unprotect);
            else c.fail("unknown part `" + key + "` of a journal record");
        } while (c.consume(','));
        c.expect('}');
    }
    c.expect_end();
}

}  // namespace cq
