// The fuzzed entry points and the properties they must keep for every input.
// libFuzzer drives them (fuzz_main.cpp); the reliability suite replays the
// seed inputs and every input that once broke a property (fuzz_replay_test).
// A broken property throws PropertyViolation, which libFuzzer reports as a
// crash and saves the input.
#pragma once

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

#include "api/app_state.hpp"
#include "gst_engine/amount_words.hpp"
#include "api/routes.hpp"
#include "books/store_indexes.hpp"
#include "store/store.hpp"
#include "unit/store_fixtures.hpp"
#include "updater/update_key.hpp"

namespace cq::fuzz {

struct PropertyViolation : std::logic_error {
    using std::logic_error::logic_error;
};

inline void require(bool ok, const std::string& what) {
    if (!ok) throw PropertyViolation(what);
}

// A stand-in for the platform's secret protection, reversible and visible.
inline std::string test_protect(std::string_view clear) { return "enc:" + std::string(clear); }
inline bool test_unprotect(std::string_view stored, std::string& clear) {
    if (!stored.starts_with("enc:")) return false;
    clear = stored.substr(4);
    return true;
}

// Reading: any text either fails with JsonError or yields a record with only
// finite numbers, whose compact and indented texts read back to the same
// record and are written again byte for byte the same.
template <Record R>
void reader_round_trip(std::string_view input) {
    R record;
    try {
        record = read_json<R>(input, &test_unprotect);
    } catch (const JsonError&) {
        return;
    }
    require(all_finite(record), "a non-finite number was read");
    for (bool indent : {false, true}) {
        const WriteOptions opt{.indent = indent, .secrets = SecretMode::protect, .protect = &test_protect};
        const std::string text = to_json(record, opt);
        R back;
        try {
            back = read_json<R>(text, &test_unprotect);
        } catch (const JsonError& e) {
            throw PropertyViolation(std::string("written text does not read back: ") + e.what());
        }
        require(back == record, "the record changed on its way through the text");
        require(to_json(back, opt) == text, "writing is not stable");
    }
}

inline void document_reader(std::string_view input) { reader_round_trip<Document>(input); }
inline void store_reader(std::string_view input) { reader_round_trip<AppData>(input); }

// Routes that go out to the network (cloud, update server) are left out.
inline bool reaches_network(std::string_view path) {
    return path == "/api/sync/trigger" || path == "/api/account/login" || path == "/api/updater/check" ||
           path == "/api/updater/download" || path == "/api/updater/install";
}

// A folder for the store file and the crash log, made once per process.
struct RouterWorld {
    std::filesystem::path dir, file;
    AppData seed;
    FileOps ops = system_file_ops();

    RouterWorld() {
        char pattern[] = "/tmp/cq-fuzz-XXXXXX";
        dir = ::mkdtemp(pattern);
        file = dir / "data.json";
        ::setenv("APPDATA", dir.c_str(), 1);
        ::setenv("LOCALAPPDATA", dir.c_str(), 1);
        ops.fsync = [](int) { return 0; };  // durability is not what is fuzzed here
        seed = new_store();
        seed.profile.company_name = "Acme";
        seed.profile.state_code = "27";
        seed.companies = {seed.profile};
        seed.products.push_back(read_json<Product>(test::kProductJson));
        seed.documents.push_back(read_json<Document>(test::document_json()));
        seed.customers.push_back(
            read_json<Customer>(R"({"id":"cust-100","name":"Ravi","gstin":"","pan":"","email":"","phone":"",)"
                                R"("address":"","state_name":"Maharashtra","state_code":"27"})"));
        seed.transporters.push_back({"tr-100", "Blue Dart", "", "", ""});
        seed.next_invoice_num = 2;
    }
    ~RouterWorld() {
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }
    static RouterWorld& get() {
        static RouterWorld world;
        return world;
    }
};

// Routing: the first byte picks the method, the text up to the first newline
// is the target, the rest the body. Every request is answered without an
// internal failure; JSON answers are valid JSON; the store stays consistent
// (lock not broken, numbers finite) and, when the request saved, the file
// holds exactly the store.
inline void router(std::string_view input) {
    static const char* const kMethods[] = {"GET", "POST", "DELETE", "PUT", "HEAD"};
    if (input.empty()) return;
    Request req;
    req.method = kMethods[static_cast<unsigned char>(input[0]) % 5];
    input.remove_prefix(1);
    const std::size_t nl = input.find('\n');
    req.target = std::string(input.substr(0, nl));
    if (nl != std::string_view::npos) req.body = std::string(input.substr(nl + 1));
    const std::size_t q = req.target.find('?');
    req.path = req.target.substr(0, q);
    if (q != std::string::npos) req.query = req.target.substr(q + 1);
    if (reaches_network(req.path)) return;

    RouterWorld& world = RouterWorld::get();
    std::error_code ignored;
    std::filesystem::remove(world.file, ignored);
    AppState state(world.file, world.seed, SecretCodec{&test_protect, &test_unprotect});
    plug_store_indexes(state.store);
    state.store.set_file_ops(world.ops);
    UpdaterStatus updater{release_update_key()};
    Context ctx{state, updater};

    const Response res = dispatch(ctx, req);
    const std::string where = req.method + " " + req.path;
    require(res.status != 500, where + " failed inside: " + res.body);
    require(!res.headers.empty(), where + " answered without headers");
    if (res.headers[0].second.starts_with("application/json"))
        require(nlohmann::json::accept(res.body), where + " answered invalid JSON: " + res.body);
    require(!state.store.poisoned(), where + " broke the store lock");
    require(state.store.read([](const AppData& d) { return all_finite(d); }), where + " stored a non-finite number");
    if (std::filesystem::exists(world.file))
        require(test::read_file(world.file) == state.store.file_text(),
                where + " left a file that differs from the store");
}

// The number that Indian-English words name, read back without the writer's
// help; nullopt for a word it does not know.
inline std::optional<std::uint64_t> words_value(const std::vector<std::string_view>& words) {
    static const char* const kSmall[] = {
        "",    "One",    "Two",    "Three",    "Four",     "Five",    "Six",     "Seven",     "Eight",    "Nine",
        "Ten", "Eleven", "Twelve", "Thirteen", "Fourteen", "Fifteen", "Sixteen", "Seventeen", "Eighteen", "Nineteen"};
    static const char* const kTens[] = {"Twenty", "Thirty", "Forty", "Fifty", "Sixty", "Seventy", "Eighty", "Ninety"};
    // The last "Crore" splits the words into the crores and the rest.
    for (std::size_t i = words.size(); i-- > 0;) {
        if (words[i] != "Crore") continue;
        const auto crores = words_value({words.begin(), words.begin() + static_cast<long>(i)});
        const auto rest = words_value({words.begin() + static_cast<long>(i) + 1, words.end()});
        if (!crores || !rest) return std::nullopt;
        return *crores * 10'000'000 + *rest;
    }
    std::uint64_t total = 0, group = 0;
    for (std::string_view w : words) {
        std::uint64_t value = 0;
        for (unsigned n = 1; n < 20; ++n)
            if (w == kSmall[n]) value = n;
        for (unsigned n = 0; n < 8; ++n)
            if (w == kTens[n]) value = 20 + 10 * n;
        if (value != 0) group += value;
        else if (w == "Hundred") total += group * 100, group = 0;
        else if (w == "Thousand") total += group * 1'000, group = 0;
        else if (w == "Lakh") total += group * 100'000, group = 0;
        else return std::nullopt;
    }
    return total + group;
}

inline std::vector<std::string_view> split_words(std::string_view text) {
    std::vector<std::string_view> out;
    std::size_t at = 0;
    while (at <= text.size()) {
        const std::size_t space = std::min(text.find(' ', at), text.size());
        out.push_back(text.substr(at, space - at));
        at = space + 1;
    }
    return out;
}

// Words: letters and single spaces only, and they read back as `expected`.
inline void require_words(std::string_view text, std::uint64_t expected, const std::string& what) {
    for (char c : text)
        require(c == ' ' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'), what + ": stray character");
    require(!text.empty() && text.front() != ' ' && text.back() != ' ' && text.find("  ") == std::string_view::npos,
            what + ": spacing");
    require(words_value(split_words(text)) == expected, what + ": names another number");
}

// Amount in words: the input's first eight bytes as a double (any bit pattern)
// and as an unsigned integer. The text has the fixed frame and names exactly
// the rupees and paise of the amount rounded to paise.
inline void amount_words(std::string_view input) {
    char bytes[8] = {};
    std::memcpy(bytes, input.data(), std::min<std::size_t>(input.size(), 8));
    double amount;
    std::uint64_t n;
    std::memcpy(&amount, bytes, 8);
    std::memcpy(&n, bytes, 8);

    if (n != 0) {
        std::string words = rupee_words(n);
        while (!words.empty() && words.back() == ' ') words.pop_back();
        require_words(words, n, "rupee words of " + std::to_string(n));
    }

    const std::string text = amount_in_words(amount);
    if (!(amount > 0)) {
        require(text == "Rupees Zero Only", "an amount not above zero");
        return;
    }
    const double rounded = std::round(amount * 100);
    const std::uint64_t paise_total =
        rounded >= 18446744073709551616.0 ? UINT64_MAX : static_cast<std::uint64_t>(rounded);
    const std::uint64_t rupees = paise_total / 100, paise = paise_total % 100;
    const std::string what = "amount " + std::to_string(amount) + " as \"" + text + "\"";
    require(text.starts_with("Rupees ") && text.ends_with(" Only"), what + ": frame");
    std::string_view body = std::string_view(text).substr(7, text.size() - 12);
    const std::size_t and_at = body.find(" and ");
    require((and_at != std::string_view::npos) == (paise != 0), what + ": paise part");
    if (paise != 0) {
        std::string_view paise_text = body.substr(and_at + 5);
        require(paise_text.ends_with(" Paise"), what + ": paise word");
        require_words(paise_text.substr(0, paise_text.size() - 6), paise, what);
        body = body.substr(0, and_at);
    }
    if (rupees == 0) require(body == "Zero", what + ": zero rupees");
    else require_words(body, rupees, what);
}

}  // namespace cq::fuzz
