#include "store/store_fast_read.hpp"

#include "platform/platform.hpp"

#include <simdjson.h>

#include <array>
#include <bitset>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

namespace cq {

static_assert(kJsonPadding >= simdjson::SIMDJSON_PADDING);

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
    bool plain = raw.size() >= 2 && raw.front() == '"' && raw.back() == '"';
    for (char c : raw) {
        if (static_cast<unsigned char>(c) < 0x20) throw NotClean{};
        if (c == '\\') plain = false;
    }
    // Most strings hold no escapes: their text is taken as it stands (the
    // value, left unread, is stepped over by the next field).
    if (plain) {
        out.assign(raw.data() + 1, raw.size() - 2);
        return;
    }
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

template <List L>
void read(od::value& v, L& out, SecretReader u) {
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
        // Keys are plain names: one with an escape is left to the strict reader.
        const char* const key_start = field.key().raw();
        const char* key_end = key_start;
        while (*key_end != '"') {
            if (*key_end == '\\') throw NotClean{};
            ++key_end;
        }
        const std::string_view key(key_start, static_cast<std::size_t>(key_end - key_start));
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
        od::document doc = take(
            parser.iterate(padded_text.data(), padded_text.size(), padded_text.size() + simdjson::SIMDJSON_PADDING));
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
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(platform::open_file(platform::path_from_utf8(path), "rb"),
                                                      &std::fclose);
    if (!f) return std::nullopt;
    // One read straight into a buffer of the file's size (left unfilled
    // until then: the file is large and every byte gets written anyway);
    // the buffer grows only if the file grew since its size was taken.
    std::size_t capacity = 0;
    if (std::fseek(f.get(), 0, SEEK_END) == 0) {
        const long size = std::ftell(f.get());
        if (size > 0) capacity = static_cast<std::size_t>(size);
        std::rewind(f.get());
    }
    PaddedText out;
    out.buffer.reset(new char[capacity + simdjson::SIMDJSON_PADDING]);
    for (;;) {
        out.size += std::fread(out.buffer.get() + out.size, 1, capacity - out.size, f.get());
        if (std::ferror(f.get())) return std::nullopt;
        if (out.size < capacity) break;  // the end came first
        const int next = std::fgetc(f.get());
        if (next == EOF) {
            if (std::ferror(f.get())) return std::nullopt;
            break;
        }
        capacity = capacity * 2 + (1 << 16);
        std::unique_ptr<char[]> larger(new char[capacity + simdjson::SIMDJSON_PADDING]);
        std::memcpy(larger.get(), out.buffer.get(), out.size);
        larger[out.size++] = static_cast<char>(next);
        out.buffer = std::move(larger);
    }
    std::memset(out.buffer.get() + out.size, 0, simdjson::SIMDJSON_PADDING);
    return out;
}

}  // namespace cq
