// Writing records as JSON, driven by their field lists: the compact form for
// API answers and the indented form (two spaces per level) for the store file.
// Numbers use the shortest text that reads back exactly, with ".0" on whole
// numbers; a non-finite number cannot be written (JsonError) so a store that
// would not read back is never produced. Strings escape only '"', '\\' and
// control characters; other UTF-8 passes through.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "store/json_read.hpp"
#include "store/records.hpp"

namespace cq {

enum class SecretMode {
    omit_value,  // written as "" (API answers, backups)
    protect,     // written in protected form (store file)
};

// Turns a secret into its protected text form (see platform secret protection).
using SecretProtector = std::string (*)(std::string_view clear);

// Receives the text written so far in chunks, so a large store is never held
// whole in memory; `flush` consumes the buffer and leaves it empty.
struct ChunkSink {
    virtual void flush(std::string& buffer) = 0;
    virtual ~ChunkSink() = default;
};

struct WriteOptions {
    bool indent = false;
    SecretMode secrets = SecretMode::omit_value;
    SecretProtector protect = nullptr;  // required with SecretMode::protect
    ChunkSink* sink = nullptr;          // when set, flushed between list elements
};

inline constexpr std::size_t kWriteChunk = 1 << 20;

// Appends JSON text for a string / number.
void write_json_string(std::string& out, std::string_view s);
void write_json_number(std::string& out, double v);

template <Record R>
void write_json(std::string& out, const R& record, const WriteOptions& opt = {}, int level = 0);

template <Record R>
std::string to_json(const R& record, const WriteOptions& opt = {}) {
    std::string out;
    write_json(out, record, opt, 0);
    return out;
}

template <Record R>
std::string to_json(const std::vector<R>& list, const WriteOptions& opt = {});

// True when every number of the record (and of its nested records) is finite.
template <Record R>
bool all_finite(const R& record);

}  // namespace cq

#include "store/json_write_impl.hpp"
