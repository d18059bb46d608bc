// Template part of the record writer (included by json_write.hpp).
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <optional>

namespace cq::json_detail {

inline void newline(std::string& out, const WriteOptions& opt, int level) {
    if (!opt.indent) return;
    static constexpr std::string_view kBreak = "\n                                                                ";
    const std::size_t width = 1 + static_cast<std::size_t>(level) * 2;
    if (width <= kBreak.size()) {
        out.append(kBreak.data(), width);
    } else {
        out += '\n';
        out.append(width - 1, ' ');
    }
}

// Each kind's keys as written, with what goes before them: the comma after
// the previous field and, in the indented form, the line break and indent
// of their level. One append per field.
template <Record R>
struct WrittenKeys {
    using Fields = std::remove_cvref_t<decltype(R::fields())>;
    static constexpr std::size_t N = std::tuple_size_v<Fields>;
    static constexpr int kLevels = 8;                          // deeper records build the prefix as they go
    std::array<std::string, N> compact;                        // ",\"key\":"
    std::array<std::array<std::string, N>, kLevels> indented;  // ",\n    \"key\": "

    WrittenKeys() {
        std::size_t i = 0;
        for_each_field<R>([&](const auto& field) {
            std::string key;
            write_json_string(key, field.key);
            compact[i] = (i == 0 ? "" : ",") + key + ':';
            for (int level = 0; level < kLevels; ++level) {
                std::string& prefix = indented[static_cast<std::size_t>(level)][i];
                prefix = compact[i].substr(0, compact[i].size() - key.size() - 1);
                prefix += '\n';
                prefix.append(static_cast<std::size_t>(level + 1) * 2, ' ');
                prefix += key + ": ";
            }
            ++i;
        });
    }
    static const WrittenKeys& get() {
        static const WrittenKeys keys;
        return keys;
    }
    // The text before field `i`'s value.
    void put(std::string& out, std::size_t i, const WriteOptions& opt, int level) const {
        if (!opt.indent) {
            out += compact[i];
        } else if (level < kLevels) {
            out += indented[static_cast<std::size_t>(level)][i];
        } else {
            if (i != 0) out += ',';
            newline(out, opt, level + 1);
            out.append(compact[i], i == 0 ? 0 : 1);
            out += ' ';
        }
    }
};

void write_u64(std::string& out, std::uint64_t v);
void write_secret(std::string& out, const std::string& clear, const WriteOptions& opt);

inline void write_value(std::string& out, const std::string& v, const WriteOptions&, int) { write_json_string(out, v); }
inline void write_value(std::string& out, const std::optional<std::string>& v, const WriteOptions&, int) {
    if (v) write_json_string(out, *v);
    else out += "null";
}
inline void write_value(std::string& out, double v, const WriteOptions&, int) { write_json_number(out, v); }
inline void write_value(std::string& out, bool v, const WriteOptions&, int) { out += v ? "true" : "false"; }
inline void write_value(std::string& out, std::uint64_t v, const WriteOptions&, int) { write_u64(out, v); }

template <Record R>
void write_value(std::string& out, const R& r, const WriteOptions& opt, int level) {
    write_json(out, r, opt, level);
}

// Writes items [begin, end) of a list, each after its separator.
template <List L>
void write_items(std::string& out, const L& list, std::size_t begin, std::size_t end, const WriteOptions& opt,
                 int level) {
    for (std::size_t i = begin; i < end; ++i) {
        if (i != 0) out += ',';
        newline(out, opt, level + 1);
        write_value(out, list[i], opt, level + 1);
        if (opt.sink != nullptr && out.size() >= kWriteChunk) opt.sink->flush(out);
    }
}

// Lists this long are written by two threads when streaming to a sink.
inline constexpr std::size_t kParallelBlock = 256;

// Writes the items in blocks of kParallelBlock, every other block rendered
// ahead on a helper thread; the text and its order are those of write_items.
// `render` writes a range of items as write_items does, with the options it
// is given (the helper's have no sink: its text goes to the sink in order,
// through this thread).
using RenderRange = std::function<void(std::string& out, std::size_t begin, std::size_t end, const WriteOptions& opt)>;
void write_blocks_in_parallel(std::string& out, std::size_t count, const RenderRange& render, const WriteOptions& opt);

template <List L>
void write_value(std::string& out, const L& list, const WriteOptions& opt, int level) {
    if (list.empty()) {
        out += "[]";
        return;
    }
    out += '[';
    if (opt.sink != nullptr && list.size() >= 4 * kParallelBlock) {
        write_blocks_in_parallel(
            out, list.size(),
            [&](std::string& text, std::size_t begin, std::size_t end, const WriteOptions& o) {
                write_items(text, list, begin, end, o, level);
            },
            opt);
    } else {
        write_items(out, list, 0, list.size(), opt, level);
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
    } else if constexpr (is_list<T>::value) {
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
    const auto& keys = json_detail::WrittenKeys<R>::get();
    out += '{';
    std::size_t i = 0;
    for_each_field<R>([&](const auto& field) {
        keys.put(out, i, opt, level);
        ++i;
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
