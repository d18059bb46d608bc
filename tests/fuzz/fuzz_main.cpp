// One libFuzzer target; COPPERQUILL_FUZZ_ENTRY names the entry of entries.hpp.
#include "fuzz/entries.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    cq::fuzz::COPPERQUILL_FUZZ_ENTRY(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
