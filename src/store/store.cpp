#include "store/store.hpp"

#include "store/clock.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>

namespace cq {

namespace fs = std::filesystem;

namespace {

std::string errno_text(int err) { return std::strerror(err); }

// A file being written in chunks; fsync'd on finish. Errors are kept as errno.
class FileSink : public ChunkSink {
public:
    explicit FileSink(const fs::path& path)
        : fd_(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600)) {
        if (fd_ < 0) err_ = errno;
    }
    ~FileSink() override {
        if (fd_ >= 0) ::close(fd_);
    }
    void flush(std::string& buffer) override {
        const char* p = buffer.data();
        std::size_t left = buffer.size();
        while (err_ == 0 && left > 0) {
            const ssize_t n = ::write(fd_, p, left);
            if (n < 0) {
                if (errno != EINTR) err_ = errno;
                continue;
            }
            p += n;
            left -= static_cast<std::size_t>(n);
        }
        buffer.clear();
    }
    // Flushes the rest, syncs and closes; returns 0 or the first errno.
    int finish(std::string& rest) {
        flush(rest);
        if (err_ == 0 && ::fsync(fd_) != 0) err_ = errno;
        if (fd_ >= 0 && ::close(fd_) != 0 && err_ == 0) err_ = errno;
        fd_ = -1;
        return err_;
    }
    int error() const { return err_; }

private:
    int fd_;
    int err_ = 0;
};

// Writes `text` to `path` (create or truncate) and flushes it to disk.
// Returns 0 or the errno of the failure.
int write_file_durably(const fs::path& path, std::string text) {
    FileSink sink(path);
    return sink.finish(text);
}

// Serialises the store straight into `path`; returns 0, or the errno of a
// file failure. Throws JsonError when the store cannot be written as JSON.
int write_store_file(const fs::path& path, const AppData& data, WriteOptions opt) {
    FileSink sink(path);
    if (sink.error() != 0) return sink.error();
    opt.sink = &sink;
    std::string buffer;
    buffer.reserve(kWriteChunk + (kWriteChunk >> 2));
    write_json(buffer, data, opt, 0);
    return sink.finish(buffer);
}

void sync_directory(const fs::path& dir) {
    const int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

fs::path temp_path_for(const fs::path& file) {
    fs::path tmp = file;
    tmp.replace_extension("tmp");
    return tmp;
}

WriteOptions file_options(const SecretCodec& codec) {
    return WriteOptions{.indent = true, .secrets = SecretMode::protect, .protect = codec.protect};
}

}  // namespace

Store::Store(fs::path file, AppData data, SecretCodec codec)
    : file_(std::move(file)), codec_(codec), data_(std::move(data)) {}

std::string Store::file_text() const {
    std::shared_lock lock(mutex_);
    if (poisoned_) throw PoisonedLock();
    return to_json(data_, file_options(codec_));
}

std::optional<std::string> Store::save() const {
    std::lock_guard saving(save_mutex_);
    std::shared_lock lock(mutex_);
    if (poisoned_) return PoisonedLock().what();

    // A store that cannot be written as JSON fails before any file is touched.
    if (!all_finite(data_)) return std::string("cannot write a non-finite number");

    std::error_code ignored;
    const fs::path dir = file_.parent_path();
    if (!dir.empty()) fs::create_directories(dir, ignored);

    const fs::path tmp = temp_path_for(file_);
    try {
        if (const int err = write_store_file(tmp, data_, file_options(codec_)); err != 0)
            return errno_text(err);
        if (::rename(tmp.c_str(), file_.c_str()) == 0) {
            sync_directory(dir);
            return std::nullopt;
        }
        if (const int err = write_store_file(file_, data_, file_options(codec_)); err != 0)
            return "Save failed: " + errno_text(err);
    } catch (const JsonError& e) {
        return std::string(e.what());
    }
    fs::remove(tmp, ignored);
    return std::nullopt;
}

void tidy_loaded_store(AppData& data) {
    Profile& p = data.profile;
    if (p.company_name == "My Business Pvt Ltd") {
        for (std::string* field : {&p.company_name, &p.gstin, &p.pan, &p.business_address,
                                   &p.company_phone, &p.company_email, &p.bank_name,
                                   &p.bank_account_no, &p.bank_ifsc, &p.bank_branch, &p.upi_id})
            field->clear();
        bool replaced = false;
        for (Profile& c : data.companies) {
            if (c.id == p.id) {
                c = p;
                replaced = true;
                break;
            }
        }
        if (!replaced) data.companies.push_back(p);
        data.active_company_id = p.id;
    }

    auto drop = [](auto& list, std::initializer_list<std::string_view> reserved) {
        std::erase_if(list, [&](const auto& r) {
            for (auto id : reserved)
                if (r.id == id) return true;
            return false;
        });
    };
    drop(data.customers, {"cust-1", "cust-2", "cust-3"});
    drop(data.suppliers, {"sup-1"});
    drop(data.products, {"prod-1", "prod-2", "prod-3", "prod-4"});
    drop(data.transporters, {"tr-1", "tr-2"});
    drop(data.documents, {"doc-1", "doc-2"});

    if (data.documents.empty()) data.next_invoice_num = 1;
}

namespace {

// Keeps an unusable store file out of the way of the next save.
void set_aside(const fs::path& file, const std::string& reason, LoadLog log) {
    fs::path aside = file.parent_path() / ("data.corrupt-" + utc_file_stamp_now() + ".json");
    for (int n = 1; fs::exists(aside); ++n)
        aside = file.parent_path() /
                ("data.corrupt-" + utc_file_stamp_now() + "-" + std::to_string(n) + ".json");
    std::error_code ec;
    fs::rename(file, aside, ec);
    if (ec) {
        std::error_code copy_ec;
        fs::copy_file(file, aside, copy_ec);
        if (copy_ec) {
            if (log)
                log("Store file " + file.string() + " could not be read (" + reason +
                    ") and could not be kept aside: " + ec.message());
            return;
        }
    }
    if (log)
        log("Store file " + file.string() + " could not be read (" + reason + "); kept as " +
            aside.string() + ", starting with a new store");
}

}  // namespace

AppData load_store(const fs::path& file, const SecretCodec& codec, LoadLog log) {
    std::error_code ec;
    if (!fs::exists(file, ec) && !ec) {
        AppData fresh = new_store();
        if (!file.parent_path().empty()) fs::create_directories(file.parent_path(), ec);
        // Written straight to the file; a failure is left to the next save.
        write_file_durably(file, to_json(fresh, file_options(codec)));
        return fresh;
    }

    std::string text;
    {
        std::ifstream in(file, std::ios::binary);
        std::ostringstream buf;
        if (in) buf << in.rdbuf();
        if (!in || in.bad()) {
            set_aside(file, "cannot be opened", log);
            return new_store();
        }
        text = std::move(buf).str();
    }
    if (!valid_utf8(text)) {
        set_aside(file, "stream did not contain valid UTF-8", log);
        return new_store();
    }
    try {
        AppData data = read_json<AppData>(text, codec.unprotect);
        tidy_loaded_store(data);
        return data;
    } catch (const JsonError& e) {
        set_aside(file, e.what(), log);
        return new_store();
    }
}

std::string new_id(std::string_view prefix) {
    static std::atomic<long long> last{0};
    const long long now = std::chrono::duration_cast<std::chrono::milliseconds>(
                              std::chrono::system_clock::now().time_since_epoch())
                              .count();
    long long prev = last.load();
    long long next;
    do {
        next = now > prev ? now : prev + 1;
    } while (!last.compare_exchange_weak(prev, next));
    return std::string(prefix) + std::to_string(next);
}

}  // namespace cq
