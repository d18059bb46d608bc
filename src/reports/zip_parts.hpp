// The parts of a zip archive (an .xlsx workbook is one), read and written
// again: enough for archives of stored or deflated parts without encryption,
// spanning or 64-bit sizes, as the spreadsheet library writes them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace cq {

struct ZipPart {
    std::string name;
    std::string data;  // inflated
    // Kept as the archive had them.
    std::uint16_t flags = 0, method = 8, time = 0, date = 0, version_needed = 20, internal_attributes = 0;
    std::uint32_t external_attributes = 0;
};

// The parts in archive order. Throws std::runtime_error for anything it cannot read.
std::vector<ZipPart> read_zip(const std::string& archive);

// An archive of the parts in their order, each deflated (or stored when its
// method says so), with no data descriptors.
std::string write_zip(const std::vector<ZipPart>& parts);

}  // namespace cq
