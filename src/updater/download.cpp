#include "updater/download.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <thread>

#include "platform/http_client.hpp"
#include "platform/platform.hpp"
#include "platform/private_folder.hpp"
#include "updater/file_digest.hpp"
#include "updater/update_server.hpp"

namespace cq {

namespace fs = std::filesystem;

namespace {

constexpr long kDownloadTimeoutMs = 60'000;

// A file written in whole blocks of 8 KiB (the last one may be shorter).
class BlockFile {
public:
    static constexpr std::size_t kBlock = 8 * 1024;

    BlockFile() = default;
    BlockFile(const BlockFile&) = delete;
    BlockFile& operator=(const BlockFile&) = delete;
    ~BlockFile() {
        if (file_) std::fclose(file_);
    }

    bool open(const fs::path& path) {
        errno = 0;
        file_ = platform::open_file(path, "wb");
        if (!file_) {
            error_ = errno;
            return false;
        }
        std::setvbuf(file_, nullptr, _IONBF, 0);  // our blocks are the buffering
        return true;
    }
    bool is_open() const { return file_ != nullptr; }

    bool write(const char* data, std::size_t size) {
        while (size > 0) {
            const std::size_t take = std::min(size, kBlock - used_);
            std::memcpy(block_.data() + used_, data, take);
            used_ += take;
            data += take;
            size -= take;
            if (used_ == kBlock && !flush()) return false;
        }
        return true;
    }

    // Writes what is left (unless a write already failed) and closes.
    bool close() {
        bool ok = !failed_ && flush();
        errno = 0;
        if (std::fclose(file_) != 0 && ok) {
            error_ = errno;
            ok = false;
        }
        file_ = nullptr;
        return ok;
    }

    std::string error_text() const { return error_ != 0 ? std::generic_category().message(error_) : "write error"; }

private:
    bool flush() {
        if (used_ == 0) return true;
        errno = 0;
        if (std::fwrite(block_.data(), 1, used_, file_) != used_) {
            error_ = errno;
            failed_ = true;
            return false;
        }
        used_ = 0;
        return true;
    }

    std::FILE* file_ = nullptr;
    std::array<char, kBlock> block_{};
    std::size_t used_ = 0;
    int error_ = 0;
    bool failed_ = false;
};

std::string no_checksum_message(const std::string& version) {
    return "Update v" + version + " carries no checksum, so it was not downloaded.";
}

std::string shared_folder_message(const fs::path& dir, const std::string& problem) {
    return "Download failed: other users of this computer could change files in the update folder " +
           platform::path_to_utf8(dir) + " (" + problem + "), so nothing was downloaded.";
}

std::string mismatch_message(const std::string& version) {
    return "Download failed: the downloaded file does not match the checksum published for v" + version + ".";
}

// Applies the download's final change and frees the download slot when this
// download still holds it.
template <class F>
void finish(UpdaterStatus& status, std::uint64_t id, F&& change) {
    status.write([&](UpdaterState& s) {
        change(s);
        if (s.download_id == id) {
            s.download_id = 0;
            s.downloading_version.clear();
        }
    });
}

void fail(UpdaterStatus& status, std::uint64_t id, const std::string& message) {
    finish(status, id, [&](UpdaterState& s) {
        s.info.state = "error";
        s.info.message = message;
    });
}

fs::path temp_name(const fs::path& final_path, std::uint64_t id) {
    const auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
    return fs::path(final_path).concat("." + std::to_string(id) + "-" + std::to_string(ticks) + ".part");
}

void remove_quietly(const fs::path& path) {
    std::error_code ec;
    fs::remove(path, ec);
}

}  // namespace

std::string downloading_message(const std::string& version) {
    return "Downloading Copperquill v" + version + " update...";
}

std::string ready_message(const std::string& version) {
    return "Copperquill v" + version + " has been downloaded and is ready to install.";
}

std::uint64_t claim_download(UpdaterState& s, const std::string& version, const std::string& sha256) {
    if (sha256.empty()) {
        s.info.state = "error";
        s.info.message = no_checksum_message(version);
        return 0;
    }
    s.downloading_version = version;
    s.download_id = ++s.downloads_started;
    return s.download_id;
}

void run_download(UpdaterStatus& status, const DownloadJob& job, std::uint64_t id) {
    status.write([&](UpdaterState& s) {
        s.info.state = "downloading";
        s.info.message = downloading_message(job.version);
    });
    if (job.sha256.empty()) return fail(status, id, no_checksum_message(job.version));

    const fs::path dir = fs::absolute(download_dir());
    const platform::FolderCheck folder = platform::make_private_folder(dir);
    if (folder.outcome == platform::FolderCheck::open_to_others)
        return fail(status, id, shared_folder_message(dir, folder.problem));
    // An unusable folder shows when the file is created.
    std::error_code ec;
    const fs::path final_path = dir / installer_file_name(job.version);
    const fs::path temp_path = temp_name(final_path, id);

    enum class Failure { none, create, save } failure = Failure::none;
    BlockFile file;
    const auto sink = [&](const char* data, std::size_t size) {
        if (!file.is_open() && !file.open(temp_path)) {
            failure = Failure::create;
            return false;
        }
        if (!file.write(data, size)) {
            failure = Failure::save;
            return false;
        }
        return true;
    };
    const net::HttpResult answer = net::download(job.url, kDownloadTimeoutMs, sink);
    const bool refused = answer.status >= 400;  // an error page, whatever became of its body

    if (failure == Failure::create && !refused) return fail(status, id, "Failed to create update file: download error");

    const bool body_started = file.is_open();
    std::string save_error;
    if (body_started) {
        const bool closed = file.close();
        if (refused) save_error.clear();
        else if (failure == Failure::save || !closed) save_error = file.error_text();
        else if (!answer.transport_ok)  // the answer broke off inside the body
            save_error = answer.error.empty() ? "download error" : answer.error;
    }
    if (!save_error.empty()) {
        remove_quietly(temp_path);
        return fail(status, id, "Failed to save update: " + save_error);
    }
    if (!answer.transport_ok || refused) {
        remove_quietly(temp_path);
        return fail(status, id, "Download failed: download error");
    }
    if (!body_started) {  // an empty body still makes a file
        BlockFile empty;
        if (!empty.open(temp_path) || !empty.close())
            return fail(status, id, "Failed to create update file: download error");
    }

    const auto actual = sha256_file(temp_path);
    if (!actual || !digests_match(*actual, job.sha256)) {
        remove_quietly(temp_path);
        return fail(status, id, mismatch_message(job.version));
    }
    ec = platform::replace_file(temp_path, final_path);
    if (ec) {
        remove_quietly(temp_path);
        return fail(status, id, "Failed to save update: " + ec.message());
    }
    finish(status, id, [&](UpdaterState& s) {
        s.info.state = "ready";
        s.info.downloaded_path = platform::path_to_utf8(final_path);
        s.info.message = ready_message(job.version);
        s.ready_version = job.version;
        s.ready_digest = job.sha256;
    });
}

void start_download_thread(UpdaterStatus& status, DownloadJob job, std::uint64_t id) {
    status.download_thread_started();
    const auto body = [&status, job = std::move(job), id] {
        try {
            run_download(status, job, id);
        } catch (const std::exception& e) {
            try {
                fail(status, id, std::string("Download failed: ") + e.what());
            } catch (...) {}
        } catch (...) {}
        status.download_thread_ended();
    };
    try {
        std::thread(body).detach();
    } catch (const std::system_error& e) {
        status.download_thread_ended();
        fail(status, id, std::string("Download failed: ") + e.what());
    }
}

}  // namespace cq
