/*
 * Parses the JSON specs of two modules into interfaces and checks that each one names its module,
 * reports no problem and holds the expected number of params.
 */
#include "Chaos/chaos.hpp"
#include "Multiband/multiband.hpp"

#include "ruvazidiv/interface.hpp"

#include <gtest/gtest.h>

namespace {

TEST(ScreenModules, SpecsReadAsServableInterfaces) {
    struct Case {
        const char* kind;
        const char* json;
        std::size_t knobs;
    };
    const Case cases[] = {{"native/Kelvane/Multiband", multiband::kelvane_module_spec(), 40},
                          {"native/Kelvane/Chaos", chaos::kelvane_module_spec(), 4}};
    for (const Case& c : cases) {
        auto read = ruvazidiv::Interface::from_json(c.json);
        // The checks below dereference read, so a failed parse has to end the test here.
        ASSERT_TRUE(read) << c.kind << ": " << read.error();
        EXPECT_EQ(read->module, c.kind);
        EXPECT_EQ(read->problem(), std::nullopt) << c.kind;
        EXPECT_EQ(read->params.size(), c.knobs);
    }
}

} // namespace
