// The memory of Faust instances with the machine's libfaust, which crashes
// instead of failing when an allocation fails while it makes an instance:
// each instance is made in a block had before libfaust is asked for
// anything, so a want of memory is a note; and the Faust modules of a patch
// stay within the total together, those past it left out with a note.

#include "faust_fixture.hpp"
#include "temp_folder.hpp"

#include "faust_host/script.hpp"

#include "rovivev/manifest.hpp"
#include "rovivev/synth.hpp"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>

namespace {

using namespace faust_host;
using faust_host::testing::real_faust;
namespace patch = rovivev::patch;

// A script whose instance holds a delay line of about 4 MiB.
rovivev::Result<libfaust::Program, compiler::Problem> heavy_program() {
    return real_faust()->compile("Heavy",
                                 "declare name \"Heavy\";\n"
                                 "process = _ @ 1000000 : *(hslider(\"Gain\", 1, 0, 1, 0.1));\n",
                                 "/nonexistent");
}

std::shared_ptr<script::Script> heavy() {
    auto program = heavy_program();
    if (!program)
        return nullptr;
    auto made = script::Script::make(real_faust(), std::move(*program), "Heavy");
    return made ? made.value() : nullptr;
}

std::uint64_t address_space() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("VmSize:"))
            return std::stoull(line.substr(7)) * 1024;
    return 0;
}

TEST(InstanceMemory, AnInstanceWithoutItsMemoryIsANote) {
    if (!real_faust())
        GTEST_SKIP() << "no libfaust here";
    auto program = heavy_program();
    ASSERT_TRUE(program) << program.error().text;
    EXPECT_GE(program->memory, 4000000u);
    // What no machine has.
    program->memory = std::uint64_t{1} << 50;
    auto script = script::Script::make(real_faust(), std::move(*program), "Heavy");
    ASSERT_TRUE(script) << script.error();
    EXPECT_FALSE((*script)->create(rovivev::Context(48000.0f)));
    EXPECT_EQ((*script)->trouble(),
              "an instance couldn't be made: there wasn't 1073741824 MiB of memory for an "
              "instance");
}

// Instances made until the process's address space runs out: each that
// can't be made is a note, and the process lives on. In a process of its
// own, whose address space it limits.
TEST(InstanceMemoryDeathTest, InstancesShortOfMemoryNeverCrashTheHost) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers reserve far more address space than they use";
#endif
    if (!real_faust())
        GTEST_SKIP() << "no libfaust here";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto script = heavy();
    ASSERT_TRUE(script);
    const auto until_short = [&] {
        std::vector<rovivev::module::Box> made;
        made.reserve(1000);
        const rlimit limit{static_cast<rlim_t>(address_space() + (std::uint64_t{200} << 20)),
                           RLIM_INFINITY};
        if (::setrlimit(RLIMIT_AS, &limit) != 0)
            std::_Exit(2);
        while (made.size() < 1000) {
            auto module = script->create(rovivev::Context(48000.0f));
            if (!module)
                break;
            made.push_back(std::move(module));
        }
        const auto trouble = script->trouble();
        std::_Exit(made.size() < 1000 && trouble &&
                           trouble->starts_with("an instance couldn't be made: ")
                       ? 0
                       : 1);
    };
    EXPECT_EXIT(until_short(), ::testing::ExitedWithCode(0), "");
}

std::set<std::uint32_t> ids_of(const rovivev::graph::Graph& g) {
    std::set<std::uint32_t> out;
    for (const auto& [id, index] : g.ids)
        out.insert(id);
    return out;
}

TEST(InstanceMemory, AScriptPastThePatchsTotalIsLeftOutWithANote) {
    if (!real_faust())
        GTEST_SKIP() << "no libfaust here";
    const auto script = heavy();
    ASSERT_TRUE(script);
    rovivev::external::add(script);
    // Room for two modules of the voice area (four voices) and one of the
    // effects area.
    const std::uint64_t one = script->module_memory();
    rovivev::external::set_memory_total(9 * one);
    patch::Patch p;
    const std::pair<std::uint32_t, patch::Area> placed[] = {{1, patch::Area::voice},
                                                            {2, patch::Area::voice},
                                                            {3, patch::Area::fx},
                                                            {4, patch::Area::voice},
                                                            {5, patch::Area::fx}};
    for (const auto& [id, area] : placed) {
        patch::ModuleInst m;
        m.id = id;
        m.kind = "faust/Heavy";
        m.area = area;
        p.modules.push_back(m);
    }
    auto synth = rovivev::Synth::build(p, 4, 64, 48000.0f);
    rovivev::external::set_memory_total(std::nullopt);
    rovivev::external::remove("faust/Heavy");
    ASSERT_TRUE(synth) << synth.error();
    for (const rovivev::Voice& v : synth->voices)
        EXPECT_EQ(ids_of(v.graph), (std::set<std::uint32_t>{1, 2}));
    ASSERT_TRUE(synth->fx);
    EXPECT_EQ(ids_of(*synth->fx), (std::set<std::uint32_t>{3}));
    const auto left_out =
        std::count_if(synth->warnings.begin(), synth->warnings.end(), [](const std::string& w) {
            return w.find("faust/Heavy: left out: it would take ") == 0 ||
                   w.find("FX area: faust/Heavy: left out: ") == 0;
        });
    EXPECT_EQ(left_out, 2) << ::testing::PrintToString(synth->warnings);
}

} // namespace
