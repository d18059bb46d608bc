#include "store/gzip_file.hpp"

#include <zlib.h>

#include <cerrno>
#include <fstream>
#include <vector>

#include "store/file_sink.hpp"

namespace cq {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kChunk = std::size_t{1} << 20;
constexpr int kGzipWindow = MAX_WBITS + 16;       // deflate with a gzip header and trailer
constexpr int kAnyHeaderWindow = MAX_WBITS + 32;  // inflate gzip (or zlib) data

}  // namespace

int gzip_file(const fs::path& from, const fs::path& to) {
    std::ifstream in(from, std::ios::binary);
    if (!in) return ENOENT;
    z_stream z{};
    // Level 6 (zlib's default): JSON shrinks about tenfold at tens of MB a second.
    if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, kGzipWindow, 8, Z_DEFAULT_STRATEGY) != Z_OK) return EIO;
    FileSink sink(system_file_ops(), to, FileSink::Mode::replace);
    std::vector<char> input(kChunk);
    std::string output;
    int err = 0;
    bool done = false;
    while (!done && err == 0) {
        in.read(input.data(), static_cast<std::streamsize>(input.size()));
        const auto got = static_cast<std::size_t>(in.gcount());
        if (in.bad()) {
            err = EIO;
            break;
        }
        const bool last = got < input.size();
        z.next_in = reinterpret_cast<Bytef*>(input.data());
        z.avail_in = static_cast<uInt>(got);
        do {
            output.resize(kChunk);
            z.next_out = reinterpret_cast<Bytef*>(output.data());
            z.avail_out = static_cast<uInt>(output.size());
            const int rc = deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
            if (rc == Z_STREAM_ERROR) {
                err = EIO;
                break;
            }
            output.resize(output.size() - z.avail_out);
            if (!output.empty()) sink.flush(output);
            err = sink.error();
            if (rc == Z_STREAM_END) done = true;
        } while (err == 0 && (z.avail_out == 0 || (last && !done)));
    }
    deflateEnd(&z);
    std::string rest;
    const int finished = sink.finish(rest);
    return err != 0 ? err : finished;
}

std::optional<std::string> read_gzip_file(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    z_stream z{};
    if (inflateInit2(&z, kAnyHeaderWindow) != Z_OK) return std::nullopt;
    std::vector<char> input(kChunk);
    std::string out;
    int rc = Z_OK;
    while (rc != Z_STREAM_END) {
        in.read(input.data(), static_cast<std::streamsize>(input.size()));
        const auto got = static_cast<std::size_t>(in.gcount());
        if (in.bad() || got == 0) break;
        z.next_in = reinterpret_cast<Bytef*>(input.data());
        z.avail_in = static_cast<uInt>(got);
        while (z.avail_in > 0 && rc != Z_STREAM_END) {
            const std::size_t at = out.size();
            out.resize(at + kChunk);
            z.next_out = reinterpret_cast<Bytef*>(out.data() + at);
            z.avail_out = static_cast<uInt>(kChunk);
            rc = inflate(&z, Z_NO_FLUSH);
            out.resize(at + kChunk - z.avail_out);
            if (rc != Z_OK && rc != Z_STREAM_END) {
                inflateEnd(&z);
                return std::nullopt;
            }
        }
    }
    inflateEnd(&z);
    if (rc != Z_STREAM_END) return std::nullopt;  // cut short
    return out;
}

}  // namespace cq
