#include "app/read_only_load.hpp"

#include <random>
#include <string>

#include "store/journal_file.hpp"

namespace cq {

namespace fs = std::filesystem;

AppData load_store_untouched(const fs::path& store_file, const fs::path& work, const SecretCodec& codec, LoadLog log,
                             StoreUpgrade upgrade) {
    std::random_device random;
    std::error_code ec;
    fs::path folder;
    for (int attempt = 0; attempt < 10; ++attempt) {
        folder = work / ("copperquill-read-only-" + std::to_string(random()) + std::to_string(random()));
        if (fs::create_directory(folder, ec)) break;
        folder.clear();
    }
    if (folder.empty()) {
        if (log) log("No private folder could be made in " + work.string() + " to read the store; starting empty.");
        return new_store();
    }
    // Only this user reads the copies (they hold the whole store).
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace, ec);
    fs::path tmp = store_file;
    tmp.replace_extension("tmp");
    const fs::path copy = folder / store_file.filename();
    fs::path copy_tmp = copy;
    copy_tmp.replace_extension("tmp");
    // Every file a start reads: the store, its journal, the journal a fold
    // cut short left, the complete copy a failed in-place save left.
    const fs::path journal = journal_path_for(store_file), copy_journal = journal_path_for(copy);
    for (const auto& [from, to] :
         {std::pair{store_file, copy}, std::pair{journal, copy_journal},
          std::pair{prepared_journal_path(journal), prepared_journal_path(copy_journal)}, std::pair{tmp, copy_tmp}}) {
        if (fs::exists(from, ec)) fs::copy_file(from, to, ec);
    }
    std::string ignored_aside;
    JournalLoad ignored_journal;
    AppData data = load_store(copy, codec, log, &ignored_aside, &ignored_journal, upgrade);
    fs::remove_all(folder, ec);
    return data;
}

}  // namespace cq
