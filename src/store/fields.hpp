// Declarative field lists: each record kind names its JSON keys once, in the
// order they are written, with the member they map to and whether the key is
// required or takes a default. Reading, both written forms and equality are all
// driven from that one list (see json_read.hpp, json_write.hpp).
#pragma once

#include <deque>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

namespace cq {

enum class FieldRule : std::uint8_t {
    required,   // absent key rejects the object: missing field `key`
    defaulted,  // absent key takes `def`
    secret,     // defaulted string held protected in the file, never shown (auth_token)
};

template <class R, class T>
struct Field {
    std::string_view key;
    T R::*member;
    FieldRule rule;
    T def;
};

template <class R, class T>
Field<R, T> req(std::string_view key, T R::*member) {
    return {key, member, FieldRule::required, T{}};
}

template <class R, class T, class D = T>
Field<R, T> opt(std::string_view key, T R::*member, D def = D{}) {
    return {key, member, FieldRule::defaulted, T(std::move(def))};
}

template <class R>
Field<R, std::string> secret(std::string_view key, std::string R::*member) {
    return {key, member, FieldRule::secret, std::string{}};
}

// A record kind is any type with a static `fields()` returning a tuple of Field.
template <class R>
concept Record = requires {
    R::fields();
};

// A list member, a JSON array: a vector, or a deque where entries go in
// front (the stock ledger, newest first, takes each new one at its own cost).
template <class T>
struct is_list : std::false_type {};
template <class T>
struct is_list<std::vector<T>> : std::true_type {
    using element = T;
};
template <class T>
struct is_list<std::deque<T>> : std::true_type {
    using element = T;
};
template <class T>
concept List = is_list<T>::value;

template <class R, class F>
void for_each_field(F&& f) {
    std::apply([&](const auto&... field) { (f(field), ...); }, R::fields());
}

// Field-wise equality of two records of one kind.
template <Record R>
bool records_equal(const R& a, const R& b) {
    bool same = true;
    for_each_field<R>([&](const auto& field) {
        if (!same) return;
        const auto& x = a.*(field.member);
        const auto& y = b.*(field.member);
        using T = std::remove_cvref_t<decltype(x)>;
        if constexpr (Record<T>) {
            same = records_equal(x, y);
        } else if constexpr (is_list<T>::value) {
            if (x.size() != y.size()) {
                same = false;
                return;
            }
            for (std::size_t i = 0; i < x.size() && same; ++i) same = records_equal(x[i], y[i]);
        } else {
            same = (x == y);
        }
    });
    return same;
}

// Builds a record with every defaulted key at its default (required keys
// value-initialised). Used for new records and for the default store.
template <Record R>
R record_defaults() {
    R r{};
    for_each_field<R>([&](const auto& field) {
        if (field.rule != FieldRule::required) r.*(field.member) = field.def;
    });
    return r;
}

}  // namespace cq
