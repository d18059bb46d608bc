#include "app/startup.hpp"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "api/app_state.hpp"
#include "api/http_server.hpp"
#include "api/page_access.hpp"
#include "api/routes.hpp"
#include "app/cli.hpp"
#include "app/exit_save.hpp"
#include "app/read_only_load.hpp"
#include "app/single_instance.hpp"
#include "books/store_indexes.hpp"
#include "books/store_upgrade.hpp"
#include "platform/crash_log.hpp"
#include "platform/dirs.hpp"
#include "platform/failure.hpp"
#include "platform/page_opener.hpp"
#include "platform/platform.hpp"
#include "platform/private_folder.hpp"
#include "store/save_retry.hpp"
#include "sync/sync_thread.hpp"
#include "updater/update_thread.hpp"

namespace cq {

namespace {

// The running copy's address with its token: printed in headless mode, else
// opened in the browser (or shown, when no browser opens).
int report_other_copy(bool headless, bool has_output, std::optional<int> port, const std::string& token) {
    const std::string text = already_running_text(port, token);
    if (headless) {
        // Started without a console to print in: the line goes to a box.
        if (has_output) std::fprintf(stderr, "%s\n", text.c_str());
        else platform::message_box("Copperquill", text, platform::BoxButtons::ok);
        return 1;
    }
    // The token never goes on the browser's command line.
    const auto private_dir = platform::user_cache_dir() / "Copperquill";
    if (port && !token.empty() && platform::open_address_privately(running_copy_address(*port, token), private_dir))
        return 0;
    if (port && token.empty() && platform::open_in_browser(running_copy_address(*port, token))) return 0;
    platform::message_box("Copperquill", text, platform::BoxButtons::ok);
    return 0;
}

void log_load_problem(const std::string& line) { write_crash_log(line); }

[[noreturn]] void end_process(int code) {
    std::fflush(nullptr);
    // Other threads may still be running: end without tearing anything down.
    std::_Exit(code);
}

// What ending the process involves, whichever way it is asked for: the
// background retry stops, unsaved changes get their last chance, and the
// user hears of any that are lost to the store file.
struct ExitPath {
    const Store& store;
    SaveRetry& retry;
    bool window = false;
    std::mutex once;

    void run() {
        once.lock();  // never unlocked: a second caller waits for the process to end
        retry.stop();
        ExitSave how;
        how.copy_folders =
            emergency_copy_folders(log_dir(), store.file().parent_path(), platform::temp_dir(), platform::home_dir());
        if (auto text = save_before_exit(store, how)) {
            // Said where the user will see it: the crash log may be on the full disk too.
            if (window) platform::message_box(kUnsavedTitle, *text, platform::BoxButtons::ok);
            else std::fprintf(stderr, "%s\n", text->c_str());
        }
        std::fflush(nullptr);
    }
};

}  // namespace

int run_app(int argc, char** argv, const platform::P256PublicKey& update_key) {
    install_failure_hook();
    const bool has_output = platform::connect_standard_output();

    const std::vector<std::string> args = platform::arguments(argc, argv);
    const CommandLine cl = parse_command_line(args);
    if (!cl.error.empty()) {
        std::fprintf(stderr, "Copperquill: %s\n", cl.error.c_str());
        return 2;
    }

    // A large store loads faster on a heap of huge pages, which may take a
    // restart: before any socket, lock or thread exists.
    const auto data = data_dir();
    const auto store_file = data / kStoreFileName;
    {
        std::error_code unknown;
        const std::uintmax_t size = std::filesystem::file_size(store_file, unknown);
        platform::prepare_heap_for_store(unknown ? 0 : size, argv);
    }

    // Handed to the server thread below and kept until the process ends; freed
    // (its socket closed) only when another copy is already running.
    auto server = std::make_unique<HttpServer>();
    if (auto err = bind_startup_port(*server, cl.port)) fatal_startup_error(kServerStartupErrorTitle, *err);
    const int port = server->port();
    // The page's address with the connection token this start made.
    const std::string address = page_address(port, server->access_token());

    const auto instance = claim_single_instance(data, port, platform::lock_folder, server->access_token());
    if (!instance.first)
        return report_other_copy(cl.headless, has_output, instance.running_port, instance.running_token);

    if (auto problem = unusable_store_file(store_file)) fatal_startup_error(kStorageErrorTitle, *problem);
    // A token in protected form that no longer opens (another user's key, a
    // damaged file) is dropped: the user links the account again. Only a value
    // without the marker is taken as a token kept in the clear by an older store.
    const SecretReader read_token = [](std::string_view stored, std::string& clear) {
        if (platform::unprotect_secret(stored, clear)) return true;
        if (!platform::is_protected_form(stored)) return false;
        clear.clear();
        return true;
    };
    const SecretCodec codec{platform::protect_secret, read_token};
    std::string set_aside_as;
    JournalLoad journal;
    // Without the folder's lock nothing in it is written, the load included.
    AppData loaded =
        instance.lock ? load_store(store_file, codec, log_load_problem, &set_aside_as, &journal, upgrade_store)
                      : load_store_untouched(store_file, platform::temp_dir(), codec, log_load_problem, upgrade_store);

    // Shared with every thread until the process ends, so never destroyed.
    auto* state = new AppState(store_file, std::move(loaded), codec);
    plug_store_indexes(state->store);
    state->store.set_write_guard(instance_write_guard(instance, data, log_load_problem));
    state->store.set_upgrade(upgrade_store);
    state->store.use_journal(journal);
    platform::release_free_memory();     // the load's parser buffers and passing copies
    platform::map_large_blocks_apart();  // what large answers take goes back once sent
    // A journal size at which to fold it into the store file, in bytes (tests).
    if (const char* limit = std::getenv("COPPERQUILL_JOURNAL_LIMIT"))
        state->store.set_compaction_size(std::strtoull(limit, nullptr, 10));
    state->port = port;
    state->store.set_event_log(log_load_problem);
    state->store.set_recovered_from(set_aside_as);
    // A copy without the lock says so at once (the log, the store status).
    const bool writable = state->store.check_write_guard();
    auto* retry = new SaveRetry(state->store);
    auto* exit_path = new ExitPath{state->store, *retry, !cl.headless, {}};
    platform::watch_exit_requests([exit_path] { exit_path->run(); });
    auto* updater = new UpdaterStatus(update_key);
    auto* context = new Context{*state, *updater};

    start_sync_thread(state->store, state->sync);
    start_update_thread(*updater);
    std::thread server_thread([server = server.release(), context] { run_reported([&] { server->run(*context); }); });

    if (cl.headless) {
        const std::string line = "Copperquill running in headless mode at " + address;
        std::printf("%s\n", line.c_str());
        std::fflush(stdout);
        // Nowhere to print (a GUI start without a console): the log keeps the address.
        if (!has_output) log_load_problem(line);
        if (!writable) std::fprintf(stderr, "Copperquill: %s\n", state->store.read_only_reason().c_str());
        server_thread.join();
        end_process(1);  // the server only stops when its socket fails
    }
    server_thread.detach();
    platform::run_window(address, log_dir(), [exit_path] { exit_path->run(); });
}

}  // namespace cq
