#include "store/store_fast_read.hpp"

#include "platform/platform.hpp"

#include <simdjson.h>

#include <array>
#include <bitset>
#include <cmath>
#include <cstdio>
#include <memory>

namespace cq {

namespace {

namespace od = simdjson::ondemand;

// Anything not read cleanly: the strict reader takes over.
struct NotClean {};

template <class T>
T take(simdjson::simdjson_result<T> r) {
    T v{};
    if (std::move(r).get(v) != simdjson::SUCCESS) throw NotClean{};
    return v;
}

void read_string(od::value& v, std::string& out) {
    // Raw control characters are not JSON (the parser does not look for them).
    // The raw token runs on over the whitespace after it.
    std::string_view raw = v.raw_json_token();
    raw = raw.substr(0, raw.find_last_not_of(" \n\r\t") + 1);
    for (char c : raw)
        if (static_cast<unsigned char>(c) < 0x20) throw NotClean{};
    const std::string_view s = take(v.get_string());
    out.assign(s.data(), s.size());
}

bool is_null(od::value& v) { return take(v.type()) == od::json_type::null && take(v.is_null()); }

void read(od::value& v, std::string& out, SecretReader) { read_string(v, out); }
void read(od::value& v, std::optional<std::string>& out, SecretReader) {
    if (is_null(v)) {
        out.reset();
        return;
    }
    out.emplace();
    read_string(v, *out);
}
void read(od::value& v, double& out, SecretReader) {
    // Numbers as the writer writes them (shortest form, at most 17 digits);
    // longer ones go to the strict reader, whose rounding is the reference.
    int digits = 0;
    for (char c : v.raw_json_token()) {
        if (c == 'e' || c == 'E') break;
        if ((c >= '1' && c <= '9') || (c == '0' && digits > 0)) ++digits;  // significant digits
    }
    if (digits > 17) throw NotClean{};
    out = take(v.get_double());
    if (!std::isfinite(out)) throw NotClean{};
}
void read(od::value& v, bool& out, SecretReader) { out = take(v.get_bool()); }
void read(od::value& v, std::uint64_t& out, SecretReader) {
    // Plain digits only, as the strict reader takes them.
    const std::string_view raw = v.raw_json_token();
    for (char c : raw)
        if ((c < '0' || c > '9') && c != ' ' && c != '\n' && c != '\r' && c != '\t') throw NotClean{};
    out = take(v.get_uint64());
}

template <Record R>
void read(od::value& v, R& out, SecretReader u);

template <class T>
void read(od::value& v, std::vector<T>& out, SecretReader u) {
    od::array list = take(v.get_array());
    out.clear();
    for (auto item : list) {
        od::value element = take(std::move(item));
        out.emplace_back();
        read(element, out.back(), u);
    }
}

// Per-kind keys and readers built once from the field list.
template <Record R>
struct FastTable {
    using Fields = std::remove_cvref_t<decltype(R::fields())>;
    static constexpr std::size_t N = std::tuple_size_v<Fields>;
    using Reader = void (*)(od::value&, R&, SecretReader);
    using Filler = bool (*)(R&);

    std::array<std::string_view, N> keys{};
    std::array<Reader, N> readers{};
    std::array<Filler, N> fillers{};

    template <std::size_t I>
    static void read_one(od::value& v, R& r, SecretReader u) {
        const auto& f = std::get<I>(R::fields());
        read(v, r.*(f.member), u);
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
    template <std::size_t... I>
    explicit FastTable(std::index_sequence<I...>) {
        ((keys[I] = std::get<I>(R::fields()).key, readers[I] = &read_one<I>, fillers[I] = &fill_one<I>), ...);
    }
    static const FastTable& get() {
        static const FastTable table(std::make_index_sequence<N>{});
        return table;
    }
};

template <Record R>
void read(od::value& v, R& out, SecretReader u) {
    using Table = FastTable<R>;
    const Table& t = Table::get();
    od::object object = take(v.get_object());
    std::bitset<Table::N> seen;
    std::size_t guess = 0;  // keys usually come in written order
    for (auto entry : object) {
        od::field field = take(std::move(entry));
        const std::string_view key = take(field.unescaped_key());
        std::size_t found = Table::N;
        for (std::size_t k = 0; k < Table::N; ++k) {
            const std::size_t i = (guess + k) % Table::N;
            if (t.keys[i] == key) {
                found = i;
                break;
            }
        }
        // An unknown key's value would be skipped unchecked; a repeated key is refused.
        if (found == Table::N || seen[found]) throw NotClean{};
        seen[found] = true;
        od::value value = field.value();
        t.readers[found](value, out, u);
        guess = found + 1;
    }
    if (seen.all()) return;
    for (std::size_t i = 0; i < Table::N; ++i)
        if (!seen[i] && !t.fillers[i](out)) throw NotClean{};
}

}  // namespace

std::optional<AppData> read_store_fast(std::string_view padded_text, SecretReader unprotect) {
    try {
        od::parser parser;
        od::document doc = take(parser.iterate(padded_text.data(), padded_text.size(),
                                               padded_text.size() + simdjson::SIMDJSON_PADDING));
        od::value top = take(doc.get_value());
        AppData data{};
        read(top, data, unprotect);
        // Nothing but whitespace may follow.
        const char* rest = nullptr;
        if (doc.current_location().get(rest) == simdjson::SUCCESS) return std::nullopt;
        return data;
    } catch (const NotClean&) {
        return std::nullopt;
    }
}

std::optional<PaddedText> read_padded_file(const char* path) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(platform::open_file(platform::path_from_utf8(path), "rb"), &std::fclose);
    if (!f) return std::nullopt;
    PaddedText out;
    std::array<char, 1 << 16> chunk;
    if (std::fseek(f.get(), 0, SEEK_END) == 0) {
        const long size = std::ftell(f.get());
        if (size > 0) out.buffer.reserve(static_cast<std::size_t>(size) + simdjson::SIMDJSON_PADDING);
        std::rewind(f.get());
    }
    for (;;) {
        const std::size_t n = std::fread(chunk.data(), 1, chunk.size(), f.get());
        out.buffer.append(chunk.data(), n);
        if (n < chunk.size()) break;
    }
    if (std::ferror(f.get())) return std::nullopt;
    out.size = out.buffer.size();
    out.buffer.append(simdjson::SIMDJSON_PADDING, '\0');
    return out;
}

}  // namespace cq
