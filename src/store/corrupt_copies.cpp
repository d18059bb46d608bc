#include "store/corrupt_copies.hpp"

#include "store/clock.hpp"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

namespace cq {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kPrefix = "data.corrupt-", kStoreSuffix = ".json", kJournalSuffix = ".journal";

// (stamp, number) of a copy's name: the number is 0 for the first copy of a
// second and n for "-<n>"; nullopt for any other name.
std::optional<std::pair<std::string, unsigned long>> copy_order(std::string_view name, std::string_view suffix) {
    if (!name.starts_with(kPrefix) || !name.ends_with(suffix)) return std::nullopt;
    name.remove_prefix(kPrefix.size());
    name.remove_suffix(suffix.size());
    const std::size_t dash = name.find('-');
    if (dash == std::string_view::npos) return std::pair{std::string(name), 0UL};
    const std::string_view number = name.substr(dash + 1);
    if (number.empty() || number.size() > 9 || number.find_first_not_of("0123456789") != std::string_view::npos)
        return std::nullopt;
    return std::pair{std::string(name.substr(0, dash)), std::stoul(std::string(number))};
}

}  // namespace

void prune_corrupt_copies(const fs::path& folder, std::size_t keep) {
    for (const std::string_view suffix : {kStoreSuffix, kJournalSuffix}) {
        std::vector<std::pair<std::pair<std::string, unsigned long>, fs::path>> copies;
        std::error_code ec;
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
            if (auto order = copy_order(it->path().filename().string(), suffix))
                copies.emplace_back(std::move(*order), it->path());
        }
        if (copies.size() <= keep) continue;
        std::sort(copies.begin(), copies.end());
        for (std::size_t i = 0; i + keep < copies.size(); ++i) fs::remove(copies[i].second, ec);
    }
}

fs::path new_corrupt_copy_path(const fs::path& folder, std::string_view suffix) {
    const std::string stamp = utc_file_stamp_now();
    fs::path path = folder / (std::string(kPrefix) + stamp + std::string(suffix));
    std::error_code ec;
    for (int n = 1; fs::exists(path, ec); ++n)
        path = folder / (std::string(kPrefix) + stamp + "-" + std::to_string(n) + std::string(suffix));
    return path;
}

bool is_corrupt_journal_name(std::string_view name) {
    const auto order = copy_order(name, kJournalSuffix);
    // The stamp as written: "YYYYMMDDTHHMMSSZ".
    return order && order->first.size() == 16 && order->first[8] == 'T' && order->first[15] == 'Z' &&
           order->first.find_first_not_of("0123456789TZ") == std::string::npos;
}

}  // namespace cq
