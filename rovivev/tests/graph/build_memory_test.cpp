#include "rovivev/graph/build.hpp"
#include "rovivev/patch/patch.hpp"

#include "support/fixtures.hpp"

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

namespace {

// A run-time kind whose factory makes no module and says why in its words,
// or says nothing.
class Refusing : public external::Factory {
public:
    Refusing(const spec::Spec& spec, std::string why) : spec_(spec), why_(std::move(why)) {}
    const spec::Spec& spec() const override { return spec_; }
    module::Box create(const Context&) const override { return nullptr; }
    Result<module::Box, std::string> try_create(const Context&) const override {
        return fail(why_);
    }

private:
    const spec::Spec& spec_;
    std::string why_;
};

} // namespace

// The note of a run-time kind that made no module gives its factory's
// reason; only a factory that gives none counts as short of memory.
TEST(BuildArea, AKindThatMakesNoModuleIsSkippedWithItsOwnReason) {
    const struct {
        const char* why;
        const char* name;
        patch::Area area;
        const char* note;
    } cases[] = {
        {"stopped while starting: integer division by zero", "", patch::Area::voice,
         "test/Refusing: stopped while starting: integer division by zero — skipped"},
        {"stopped while starting: integer division by zero", "Div", patch::Area::fx,
         "FX area: Div: stopped while starting: integer division by zero — skipped"},
        {"", "", patch::Area::voice, "test/Refusing: not enough memory for this module — skipped"},
        {"", "", patch::Area::fx,
         "FX area: test/Refusing: not enough memory for this module — skipped"},
    };
    for (const auto& c : cases) {
        testkit::Registered kind(
            std::make_shared<Refusing>(testkit::FixtureSpec("test/Refusing", 1, 1).keep(), c.why));
        patch::Patch p;
        patch::ModuleInst refusing{.kind = "test/Refusing", .id = 1};
        refusing.name = c.name;
        refusing.area = c.area;
        patch::ModuleInst phaser{.kind = "kel/Phaser", .id = 2};
        phaser.area = c.area;
        p.modules = {refusing, phaser};
        std::vector<std::string> warnings;
        graph::Graph g = graph::build_area(p, c.area, warnings, 48000.0f);
        EXPECT_EQ(warnings, std::vector<std::string>{c.note}) << c.why;
        EXPECT_EQ(g.size(), 1u) << c.why;
    }
}
