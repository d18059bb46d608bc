// Template part of the record writer (included by json_write.hpp).
#pragma once

#include <cmath>
#include <cstdint>
#include <optional>

namespace cq::json_detail {

inline void newline(std::string& out, const WriteOptions& opt, int level) {
    if (!opt.indent) return;
    out += '\n';
    out.append(static_cast<std::size_t>(level) * 2, ' ');
}

void write_u64(std::string& out, std::uint64_t v);
void write_secret(std::string& out, const std::string& clear, const WriteOptions& opt);

inline void write_value(std::string& out, const std::string& v, const WriteOptions&, int) {
    write_json_string(out, v);
}
inline void write_value(std::string& out, const std::optional<std::string>& v, const WriteOptions&,
                        int) {
    if (v) write_json_string(out, *v);
    else out += "null";
}
inline void write_value(std::string& out, double v, const WriteOptions&, int) {
    write_json_number(out, v);
}
inline void write_value(std::string& out, bool v, const WriteOptions&, int) {
    out += v ? "true" : "false";
}
inline void write_value(std::string& out, std::uint64_t v, const WriteOptions&, int) {
    write_u64(out, v);
}

template <Record R>
void write_value(std::string& out, const R& r, const WriteOptions& opt, int level) {
    write_json(out, r, opt, level);
}

template <class T>
void write_value(std::string& out, const std::vector<T>& list, const WriteOptions& opt, int level) {
    if (list.empty()) {
        out += "[]";
        return;
    }
    out += '[';
    bool first = true;
    for (const auto& item : list) {
        if (!first) out += ',';
        first = false;
        newline(out, opt, level + 1);
        write_value(out, item, opt, level + 1);
    }
    newline(out, opt, level);
    out += ']';
}

template <class T>
bool value_finite(const T& v) {
    if constexpr (std::is_same_v<T, double>) {
        return std::isfinite(v);
    } else if constexpr (Record<T>) {
        return all_finite(v);
    } else if constexpr (is_vector<T>::value) {
        for (const auto& item : v)
            if (!value_finite(item)) return false;
        return true;
    } else {
        return true;
    }
}

}  // namespace cq::json_detail

namespace cq {

template <Record R>
void write_json(std::string& out, const R& record, const WriteOptions& opt, int level) {
    out += '{';
    bool first = true;
    for_each_field<R>([&](const auto& field) {
        if (!first) out += ',';
        first = false;
        json_detail::newline(out, opt, level + 1);
        write_json_string(out, field.key);
        out += opt.indent ? ": " : ":";
        const auto& value = record.*(field.member);
        if constexpr (std::is_same_v<std::remove_cvref_t<decltype(value)>, std::string>) {
            if (field.rule == FieldRule::secret) {
                json_detail::write_secret(out, value, opt);
                return;
            }
        }
        json_detail::write_value(out, value, opt, level + 1);
    });
    json_detail::newline(out, opt, level);
    out += '}';
}

template <Record R>
std::string to_json(const std::vector<R>& list, const WriteOptions& opt) {
    std::string out;
    json_detail::write_value(out, list, opt, 0);
    return out;
}

template <Record R>
bool all_finite(const R& record) {
    bool ok = true;
    for_each_field<R>([&](const auto& field) {
        if (ok) ok = json_detail::value_finite(record.*(field.member));
    });
    return ok;
}

}  // namespace cq
