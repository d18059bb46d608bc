// Template part of the record reader (included by json_read.hpp).
#pragma once

#include <array>
#include <bitset>
#include <utility>

#include "store/json_cursor.hpp"

namespace cq::json_detail {

template <class T>
void read_value(Cursor& c, T& out, SecretReader unprotect);

inline void read_value(Cursor& c, std::string& out, SecretReader) {
    if (c.peek() != '"') c.fail_type("a string");
    c.read_string(out);
}

inline void read_value(Cursor& c, std::optional<std::string>& out, SecretReader u) {
    if (c.consume_null()) {
        out.reset();
        return;
    }
    if (c.peek() != '"') c.fail_type("a string or null");
    out.emplace();
    read_value(c, *out, u);
}

// Optional switches of request bodies (absent or null: not given).
inline void read_value(Cursor& c, std::optional<bool>& out, SecretReader) {
    if (c.consume_null()) {
        out.reset();
        return;
    }
    out = c.read_bool();
}

inline void read_value(Cursor& c, double& out, SecretReader) { out = c.read_number(); }
inline void read_value(Cursor& c, bool& out, SecretReader) { out = c.read_bool(); }
inline void read_value(Cursor& c, std::uint64_t& out, SecretReader) { out = c.read_u64(); }

template <Record R>
void read_record(Cursor& c, R& out, SecretReader unprotect);

template <List L>
void read_value(Cursor& c, L& out, SecretReader u) {
    if (c.peek() != '[') c.fail_type("a sequence");
    c.expect('[');
    out.clear();
    if (c.consume(']')) return;
    do {
        out.emplace_back();
        read_value(c, out.back(), u);
    } while (c.consume(','));
    c.expect(']');
}

template <class T>
void read_value(Cursor& c, T& out, SecretReader u) {
    static_assert(Record<T>, "no JSON reader for this member type");
    read_record(c, out, u);
}

// Per-kind tables built once from the field list: key texts, and for each
// field a reader and a default-filler.
template <Record R>
struct FieldTable {
    using Fields = std::remove_cvref_t<decltype(R::fields())>;
    static constexpr std::size_t N = std::tuple_size_v<Fields>;
    using Reader = void (*)(Cursor&, R&, SecretReader);
    using Filler = bool (*)(R&);  // false when the field is required

    std::array<std::string_view, N> keys{};
    std::array<Reader, N> readers{};
    std::array<Filler, N> fillers{};

    template <std::size_t I>
    static void read_one(Cursor& c, R& r, SecretReader u) {
        const auto& f = std::get<I>(R::fields());
        read_value(c, r.*(f.member), u);
        if constexpr (std::is_same_v<std::remove_cvref_t<decltype(r.*(f.member))>, std::string>) {
            if (f.rule == FieldRule::secret && u != nullptr) {
                std::string clear;
                if (u(r.*(f.member), clear)) r.*(f.member) = std::move(clear);
            }
        }
    }
    template <std::size_t I>
    static bool fill_one(R& r) {
        const auto& f = std::get<I>(R::fields());
        if (f.rule == FieldRule::required) return false;
        r.*(f.member) = f.def;
        return true;
    }

    FieldTable() { init(std::make_index_sequence<N>{}); }
    template <std::size_t... I>
    void init(std::index_sequence<I...>) {
        ((keys[I] = std::get<I>(R::fields()).key, readers[I] = &read_one<I>, fillers[I] = &fill_one<I>), ...);
    }

    static const FieldTable& get() {
        static const FieldTable table;
        return table;
    }
};

template <Record R>
void read_record(Cursor& c, R& out, SecretReader unprotect) {
    using Table = FieldTable<R>;
    const Table& t = Table::get();
    if (c.peek() != '{') c.fail_type("a map");
    c.expect('{');
    std::bitset<Table::N> seen;
    std::size_t guess = 0;  // keys usually arrive in written order
    std::string key;
    if (!c.consume('}')) {
        do {
            if (c.peek() != '"') c.fail("key must be a string");
            c.read_string(key);
            c.expect(':');
            std::size_t found = Table::N;
            for (std::size_t k = 0; k < Table::N; ++k) {
                std::size_t i = (guess + k) % Table::N;
                if (t.keys[i] == key) {
                    found = i;
                    break;
                }
            }
            if (found == Table::N) {
                c.skip_value();
            } else {
                if (seen[found]) c.fail("duplicate field `" + key + "`");
                seen[found] = true;
                t.readers[found](c, out, unprotect);
                guess = found + 1;
            }
        } while (c.consume(','));
        c.expect('}');
    }
    if (seen.all()) return;
    for (std::size_t i = 0; i < Table::N; ++i) {
        if (!seen[i] && !t.fillers[i](out)) c.fail("missing field `" + std::string(t.keys[i]) + "`");
    }
}

}  // namespace cq::json_detail

namespace cq {

template <Record R>
R read_json(std::string_view text, SecretReader unprotect) {
    json_detail::Cursor c(text);
    R out{};
    json_detail::read_record(c, out, unprotect);
    c.expect_end();
    return out;
}

}  // namespace cq
