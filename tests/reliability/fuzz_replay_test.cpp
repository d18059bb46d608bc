// The fuzz targets' seed inputs and every input that once broke one, replayed
// in the ordinary test run.
#include <gtest/gtest.h>

#include "fuzz/entries.hpp"

namespace fs = std::filesystem;

TEST(FuzzReplay, SeedsAndFormerFailuresKeepEveryProperty) {
    const std::pair<const char*, void (*)(std::string_view)> entries[] = {
        {"document_reader", &cq::fuzz::document_reader},
        {"store_reader", &cq::fuzz::store_reader},
        {"router", &cq::fuzz::router},
        {"amount_words", &cq::fuzz::amount_words},
    };
    const fs::path root = fs::path(COPPERQUILL_SOURCE_DIR) / "tests" / "fuzz";
    for (const auto& [name, entry] : entries) {
        int replayed = 0;
        for (const char* kind : {"corpus", "regressions"}) {
            const fs::path dir = root / kind / name;
            if (!fs::exists(dir)) continue;
            for (const auto& file : fs::directory_iterator(dir)) {
                EXPECT_NO_THROW(entry(cq::test::read_file(file.path()))) << file.path();
                ++replayed;
            }
        }
        EXPECT_GT(replayed, 0) << name << " has no inputs to replay";
    }
}
