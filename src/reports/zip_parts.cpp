#include "reports/zip_parts.hpp"

#include <zlib.h>

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace cq {
namespace {

constexpr std::uint32_t kLocalHeader = 0x04034b50, kCentralHeader = 0x02014b50, kEndOfDirectory = 0x06054b50;
constexpr std::uint16_t kEncrypted = 0x0001, kDataDescriptor = 0x0008;

[[noreturn]] void fail(const std::string& what) { throw std::runtime_error("zip archive: " + what); }

std::uint32_t u16(const std::string& b, std::size_t at) {
    if (at + 2 > b.size()) fail("cut short");
    return static_cast<unsigned char>(b[at]) | static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8;
}
std::uint32_t u32(const std::string& b, std::size_t at) { return u16(b, at) | u16(b, at + 2) << 16; }

void put16(std::string& out, std::uint32_t v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
}
void put32(std::string& out, std::uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

std::uint32_t crc_of(const std::string& data) {
    uLong crc = crc32(0L, Z_NULL, 0);
    const auto* p = reinterpret_cast<const Bytef*>(data.data());
    for (std::size_t left = data.size(); left > 0;) {
        const uInt chunk = static_cast<uInt>(std::min<std::size_t>(left, std::numeric_limits<uInt>::max()));
        crc = crc32(crc, p, chunk);
        p += chunk;
        left -= chunk;
    }
    return static_cast<std::uint32_t>(crc);
}

std::string inflated(const std::string& packed, std::uint32_t size) {
    std::string out(size, '\0');
    z_stream z{};
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK) fail("inflateInit2");
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
    z.avail_in = static_cast<uInt>(packed.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    const int rc = inflate(&z, Z_FINISH);
    const bool whole = rc == Z_STREAM_END && z.total_out == size;
    inflateEnd(&z);
    if (!whole) fail("a part does not inflate");
    return out;
}

std::string deflated(const std::string& data) {
    z_stream z{};
    if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        fail("deflateInit2");
    std::string out(deflateBound(&z, static_cast<uLong>(data.size())), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    const int rc = deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    if (rc != Z_STREAM_END) fail("a part does not deflate");
    return out;
}

std::uint32_t size32(std::size_t n) {
    if (n >= 0xFFFFFFFFu) fail("a part of 4 GB or more");
    return static_cast<std::uint32_t>(n);
}

}  // namespace

std::vector<ZipPart> read_zip(const std::string& archive) {
    if (archive.size() < 22) fail("too short");
    // The end record sits at the end, before a comment of at most 64 KB.
    std::size_t end = archive.size() - 22;
    const std::size_t lowest = end > 0xFFFF ? end - 0xFFFF : 0;
    while (end > lowest && u32(archive, end) != kEndOfDirectory) --end;
    if (u32(archive, end) != kEndOfDirectory) fail("no end of central directory");
    const std::uint32_t count = u16(archive, end + 10);
    std::size_t at = u32(archive, end + 16);
    std::vector<ZipPart> parts;
    parts.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        if (u32(archive, at) != kCentralHeader) fail("bad central directory");
        ZipPart p;
        p.version_needed = static_cast<std::uint16_t>(u16(archive, at + 6));
        p.flags = static_cast<std::uint16_t>(u16(archive, at + 8));
        p.method = static_cast<std::uint16_t>(u16(archive, at + 10));
        p.time = static_cast<std::uint16_t>(u16(archive, at + 12));
        p.date = static_cast<std::uint16_t>(u16(archive, at + 14));
        const std::uint32_t crc = u32(archive, at + 16), packed = u32(archive, at + 20), size = u32(archive, at + 24);
        const std::uint32_t name_length = u16(archive, at + 28), extra_length = u16(archive, at + 30),
                            comment_length = u16(archive, at + 32);
        p.internal_attributes = static_cast<std::uint16_t>(u16(archive, at + 36));
        p.external_attributes = u32(archive, at + 38);
        const std::size_t local = u32(archive, at + 42);
        if (at + 46 + name_length > archive.size()) fail("cut short");
        p.name = archive.substr(at + 46, name_length);
        if ((p.flags & kEncrypted) != 0) fail(p.name + " is encrypted");
        if (packed == 0xFFFFFFFFu || size == 0xFFFFFFFFu || local == 0xFFFFFFFFu) fail(p.name + " has 64-bit sizes");
        if (p.method != 0 && p.method != 8) fail(p.name + " uses compression method " + std::to_string(p.method));
        if (u32(archive, local) != kLocalHeader) fail("bad local header of " + p.name);
        const std::size_t data = local + 30 + u16(archive, local + 26) + u16(archive, local + 28);
        if (data + packed > archive.size()) fail("cut short");
        const std::string bytes = archive.substr(data, packed);
        p.data = p.method == 8 ? inflated(bytes, size) : bytes;
        if (p.data.size() != size || crc_of(p.data) != crc) fail(p.name + " does not match its checksum");
        parts.push_back(std::move(p));
        at += 46 + name_length + extra_length + comment_length;
    }
    return parts;
}

std::string write_zip(const std::vector<ZipPart>& parts) {
    std::string out, directory;
    for (const ZipPart& p : parts) {
        const std::string packed = p.method == 8 ? deflated(p.data) : p.data;
        const std::uint32_t crc = crc_of(p.data), offset = size32(out.size());
        const std::uint16_t flags = static_cast<std::uint16_t>(p.flags & ~kDataDescriptor);
        auto common = [&](std::string& to) {
            put16(to, p.version_needed);
            put16(to, flags);
            put16(to, p.method);
            put16(to, p.time);
            put16(to, p.date);
            put32(to, crc);
            put32(to, size32(packed.size()));
            put32(to, size32(p.data.size()));
            put16(to, size32(p.name.size()) & 0xFFFF);
            put16(to, 0);  // no extra field
        };
        put32(out, kLocalHeader);
        common(out);
        out += p.name;
        out += packed;

        put32(directory, kCentralHeader);
        put16(directory, p.version_needed);  // made by: the same version, MS-DOS attributes
        common(directory);
        put16(directory, 0);  // no comment
        put16(directory, 0);  // disk 0
        put16(directory, p.internal_attributes);
        put32(directory, p.external_attributes);
        put32(directory, offset);
        directory += p.name;
    }
    if (parts.size() > 0xFFFF) fail("more than 65535 parts");
    const std::uint32_t directory_at = size32(out.size());
    out += directory;
    put32(out, kEndOfDirectory);
    put16(out, 0);
    put16(out, 0);
    put16(out, static_cast<std::uint32_t>(parts.size()));
    put16(out, static_cast<std::uint32_t>(parts.size()));
    put32(out, size32(directory.size()));
    put32(out, directory_at);
    put16(out, 0);
    return out;
}

}  // namespace cq
