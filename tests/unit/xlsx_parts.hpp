// The parts of an .xlsx workbook for tests: the file is a zip archive whose
// central directory names each part; stored parts are copied, deflated ones
// inflated with zlib. Enough for the workbooks the program writes.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>

namespace cq::test {

inline std::uint32_t zip_u16(const std::string& b, std::size_t at) {
    return static_cast<unsigned char>(b.at(at)) | static_cast<unsigned char>(b.at(at + 1)) << 8;
}
inline std::uint32_t zip_u32(const std::string& b, std::size_t at) { return zip_u16(b, at) | zip_u16(b, at + 2) << 16; }

inline std::string inflate_raw(const std::string& data, std::size_t size) {
    std::string out(size, '\0');
    z_stream z{};
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK) throw std::runtime_error("inflateInit2");
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    const int rc = inflate(&z, Z_FINISH);
    inflateEnd(&z);
    if (rc != Z_STREAM_END) throw std::runtime_error("a part does not inflate");
    return out;
}

// part name -> its text, e.g. "xl/worksheets/sheet1.xml".
inline std::map<std::string, std::string> xlsx_parts(const std::string& zip) {
    std::size_t end = zip.size() - 22;
    while (end > 0 && zip_u32(zip, end) != 0x06054b50) --end;
    if (zip_u32(zip, end) != 0x06054b50) throw std::runtime_error("not a zip archive");
    const std::uint32_t count = zip_u16(zip, end + 10);
    std::size_t at = zip_u32(zip, end + 16);
    std::map<std::string, std::string> parts;
    for (std::uint32_t i = 0; i < count; ++i) {
        if (zip_u32(zip, at) != 0x02014b50) throw std::runtime_error("bad central directory");
        const std::uint32_t method = zip_u16(zip, at + 10), packed = zip_u32(zip, at + 20),
                            size = zip_u32(zip, at + 24), name_length = zip_u16(zip, at + 28);
        const std::size_t local = zip_u32(zip, at + 42);
        const std::string name = zip.substr(at + 46, name_length);
        const std::size_t data = local + 30 + zip_u16(zip, local + 26) + zip_u16(zip, local + 28);
        const std::string bytes = zip.substr(data, packed);
        parts[name] = method == 8 ? inflate_raw(bytes, size) : bytes;
        at += 46 + name_length + zip_u16(zip, at + 30) + zip_u16(zip, at + 32);
    }
    return parts;
}

}  // namespace cq::test
