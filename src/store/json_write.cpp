#include "store/json_write.hpp"

#include <charconv>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <cmath>
#include <cstring>

namespace cq {

void write_json_string(std::string& out, std::string_view s) {
    static constexpr char kHex[] = "0123456789abcdef";
    out += '"';
    std::size_t run = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        // Skip eight plain bytes at a time (no control character, quote or backslash).
        while (i + 8 <= s.size()) {
            std::uint64_t w;
            std::memcpy(&w, s.data() + i, 8);
            constexpr std::uint64_t ones = 0x0101010101010101ULL, highs = 0x8080808080808080ULL;
            const std::uint64_t control = (w - ones * 0x20) & ~w;
            const std::uint64_t quote = ((w ^ (ones * '"')) - ones) & ~(w ^ (ones * '"'));
            const std::uint64_t slash = ((w ^ (ones * '\\')) - ones) & ~(w ^ (ones * '\\'));
            if ((control | quote | slash) & highs) break;
            i += 8;
        }
        if (i >= s.size()) break;
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c >= 0x20 && c != '"' && c != '\\') continue;
        out.append(s.data() + run, i - run);
        run = i + 1;
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            default:
                out += "\\u00";
                out += kHex[c >> 4];
                out += kHex[c & 0xF];
        }
    }
    out.append(s.data() + run, s.size() - run);
    out += '"';
}

void write_json_number(std::string& out, double v) {
    if (!std::isfinite(v)) throw JsonError("cannot write a non-finite number");
    char buf[64];
    const double mag = std::fabs(v);
    if (v == 0 || (mag >= 1e-5 && mag < 1e16)) {
        // Plain decimal, shortest round-trip digits; whole numbers keep ".0".
        auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
        (void)ec;
        std::string_view text(buf, static_cast<std::size_t>(end - buf));
        out += text;
        if (text.find('.') == std::string_view::npos) out += ".0";
        return;
    }
    // Very large or small magnitudes: shortest scientific form, "1e21", "1.5e-7".
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
    (void)ec;
    std::string_view text(buf, static_cast<std::size_t>(end - buf));
    const std::size_t e = text.find('e');
    out += text.substr(0, e);
    out += 'e';
    std::string_view exp = text.substr(e + 1);
    if (!exp.empty() && exp[0] == '+') exp.remove_prefix(1);
    const bool negative = !exp.empty() && exp[0] == '-';
    if (negative) exp.remove_prefix(1);
    while (exp.size() > 1 && exp[0] == '0') exp.remove_prefix(1);
    if (negative) out += '-';
    out += exp;
}

namespace json_detail {

void write_u64(std::string& out, std::uint64_t v) {
    char buf[24];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    (void)ec;
    out.append(buf, end);
}

void write_secret(std::string& out, const std::string& clear, const WriteOptions& opt) {
    if (opt.secrets == SecretMode::omit_value || clear.empty()) {
        out += "\"\"";
        return;
    }
    if (opt.protect == nullptr) throw JsonError("no protection available for a secret value");
    write_json_string(out, opt.protect(clear));
}

void write_blocks_in_parallel(std::string& out, std::size_t count, const RenderRange& render, const WriteOptions& opt) {
    const std::size_t blocks = (count + kParallelBlock - 1) / kParallelBlock;
    auto range_of = [&](std::size_t block) {
        return std::pair{block * kParallelBlock, std::min(count, (block + 1) * kParallelBlock)};
    };

    // The helper renders the odd blocks into `ahead`, one at a time: it starts
    // on block b + 2 once this thread has taken block b.
    std::mutex mutex;
    std::condition_variable changed;
    std::string ahead, theirs;
    std::size_t ready = 0;  // blocks handed over so far (helper's count)
    std::size_t taken = 0;  // blocks taken so far
    bool cancelled = false;
    std::exception_ptr failure;
    WriteOptions helper_opt = opt;
    helper_opt.sink = nullptr;

    std::thread helper([&] {
        std::string text;
        for (std::size_t block = 1; block < blocks; block += 2) {
            text.clear();
            try {
                const auto [begin, end] = range_of(block);
                render(text, begin, end, helper_opt);
            } catch (...) {
                std::lock_guard lock(mutex);
                failure = std::current_exception();
                changed.notify_all();
                return;
            }
            std::unique_lock lock(mutex);
            changed.wait(lock, [&] { return cancelled || taken == ready; });
            if (cancelled) return;
            ahead.swap(text);
            ++ready;
            changed.notify_all();
        }
    });
    struct Join {
        std::thread& helper;
        std::mutex& mutex;
        std::condition_variable& changed;
        bool& cancelled;
        ~Join() {
            {
                std::lock_guard lock(mutex);
                cancelled = true;
                changed.notify_all();
            }
            helper.join();
        }
    } join{helper, mutex, changed, cancelled};

    for (std::size_t block = 0; block < blocks; block += 2) {
        const auto [begin, end] = range_of(block);
        render(out, begin, end, opt);
        if (block + 1 >= blocks) break;
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return failure != nullptr || ready > taken; });
        if (ready == taken) std::rethrow_exception(failure);
        theirs.swap(ahead);
        ++taken;
        changed.notify_all();
        lock.unlock();
        // A large block goes to the sink as it is rather than being copied.
        if (theirs.size() >= kWriteChunk / 4) {
            if (!out.empty()) opt.sink->flush(out);
            opt.sink->flush(theirs);
        } else {
            out += theirs;
        }
        if (out.size() >= kWriteChunk) opt.sink->flush(out);
    }
}

}  // namespace json_detail
}  // namespace cq
