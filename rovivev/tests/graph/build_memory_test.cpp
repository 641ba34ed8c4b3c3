#include "rovivev/graph/build.hpp"
#include "rovivev/patch/patch.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace rovivev;

// A module whose memory cannot be had is left out with its own warning, not
// filed among the kinds that are not implemented; the rest still plays.
TEST(BuildArea, ModuleWithoutMemoryIsSkippedWithAWarning) {
    patch::Patch p;
    patch::ModuleInst echo{.kind = "kel/Delay", .id = 1};
    echo.name = "Echo";
    patch::ModuleInst plain{.kind = "kel/Delay", .id = 2};
    patch::ModuleInst phaser{.kind = "kel/Phaser", .id = 3};
    p.modules = {echo, plain, phaser};
    std::vector<std::string> warnings;
    // No machine has the memory for delay lines at this rate.
    graph::Graph g = graph::build_area(p, patch::Area::voice, warnings, 1e17f);
    EXPECT_EQ(warnings, (std::vector<std::string>{
                            "Echo: not enough memory for this module — skipped",
                            "kel/Delay: not enough memory for this module — skipped",
                        }));
    EXPECT_EQ(g.size(), 1u);
}
