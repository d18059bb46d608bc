#include "store/corrupt_copies.hpp"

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

constexpr std::string_view kPrefix = "data.corrupt-", kSuffix = ".json";

// (stamp, number) of a copy's name: the number is 0 for the first copy of a
// second and n for "-<n>"; nullopt for any other name.
std::optional<std::pair<std::string, unsigned long>> copy_order(std::string_view name) {
    if (!name.starts_with(kPrefix) || !name.ends_with(kSuffix)) return std::nullopt;
    name.remove_prefix(kPrefix.size());
    name.remove_suffix(kSuffix.size());
    const std::size_t dash = name.find('-');
    if (dash == std::string_view::npos) return std::pair{std::string(name), 0UL};
    const std::string_view number = name.substr(dash + 1);
    if (number.empty() || number.size() > 9 || number.find_first_not_of("0123456789") != std::string_view::npos)
        return std::nullopt;
    return std::pair{std::string(name.substr(0, dash)), std::stoul(std::string(number))};
}

}  // namespace

void prune_corrupt_copies(const fs::path& folder, std::size_t keep) {
    std::vector<std::pair<std::pair<std::string, unsigned long>, fs::path>> copies;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (auto order = copy_order(it->path().filename().string()))
            copies.emplace_back(std::move(*order), it->path());
    }
    if (copies.size() <= keep) return;
    std::sort(copies.begin(), copies.end());
    for (std::size_t i = 0; i + keep < copies.size(); ++i) fs::remove(copies[i].second, ec);
}

}  // namespace cq
