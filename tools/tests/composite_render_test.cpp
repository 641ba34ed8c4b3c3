// Factory patches with modules grouped into a composite, and grouped then
// taken apart again, render the same audio through the render tool as the
// patches themselves. The patches chosen hold no kinds that draw random
// numbers (those are seeded by their place in the graph).

#include "rovivev/composite/editing.hpp"
#include "rovivev/patch/patch.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using namespace rovivev;
using composite::Endpoint;
using composite::Jack;
using composite::Pick;
using patch::Patch;

std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class CompositeRender : public ::testing::Test {
protected:
    std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                ("kel_composite_render_" +
                                 std::to_string(::testing::UnitTest::GetInstance()->random_seed()));

    void SetUp() override { std::filesystem::create_directories(dir); }
    void TearDown() override { std::filesystem::remove_all(dir); }

    // The samples the render tool writes for a patch (written to a file first).
    std::string render(const Patch& p, const std::string& name) {
        const std::filesystem::path json = dir / (name + ".json");
        const std::filesystem::path wav = dir / (name + ".wav");
        std::ofstream(json, std::ios::binary) << p.to_json();
        const std::string command = std::string(KEL_RENDER_TOOL) + " \"" + json.string() +
                                    "\" -o \"" + wav.string() + "\" --seconds 1.5 2>/dev/null";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        return read_file(wav);
    }
};

// Every jack and knob the rest of the patch reaches shows.
std::vector<Pick> boundary_picks(const Patch& p, const std::vector<std::uint32_t>& sel) {
    composite::Boundary b = p.boundary(sel);
    std::vector<Pick> picks;
    for (const Jack& j : b.inputs)
        picks.push_back({{Endpoint::Kind::Input, j.module, j.port}, {}});
    for (const Jack& j : b.outputs)
        picks.push_back({{Endpoint::Kind::Output, j.module, j.port}, {}});
    for (const Jack& j : b.knobs)
        picks.push_back({{Endpoint::Kind::Knob, j.module, j.port}, {}});
    return picks;
}

} // namespace

TEST_F(CompositeRender, GroupedAndTakenApartSoundTheSame) {
    for (const char* file : {"default_voice.json", "pwm_lead.json", "ring_bells.json",
                             "legacy_keys_kelvane_voice.json"}) {
        auto loaded =
            Patch::from_json(read_file(std::filesystem::path(KEL_FACTORY_PATCHES) / file));
        ASSERT_TRUE(loaded) << file;
        const Patch& original = *loaded;
        const std::string sound = render(original, "original");
        ASSERT_GT(sound.size(), 1000u) << file;
        ASSERT_TRUE(std::any_of(sound.begin() + 100, sound.end(), [](char c) { return c != 0; }))
            << file << " is silent";

        // Runs of three neighbours of one area, and a whole area.
        std::vector<std::vector<std::uint32_t>> selections;
        for (std::size_t at = 0; at + 3 <= original.modules.size(); at += 3) {
            std::vector<std::uint32_t> sel;
            for (std::size_t i = at; i < at + 3; ++i)
                if (original.modules[i].area == original.modules[at].area)
                    sel.push_back(original.modules[i].id);
            selections.push_back(sel);
        }
        selections.emplace_back();
        for (const patch::ModuleInst& m : original.modules)
            if (m.area == patch::Area::voice)
                selections.back().push_back(m.id);

        for (std::size_t s = 0; s < selections.size(); ++s) {
            const std::vector<std::uint32_t>& sel = selections[s];
            Patch grouped = original;
            auto id = grouped.group(grouped.define_named("Part", "custom", sel,
                                                         boundary_picks(grouped, sel),
                                                         grouped.active_variation),
                                    sel);
            ASSERT_TRUE(id) << file << " " << s << ": " << id.error();
            Patch apart = grouped;
            ASSERT_TRUE(apart.take_apart(*id)) << file << " " << s;
            EXPECT_EQ(render(grouped, "grouped"), sound) << file << " selection " << s;
            EXPECT_EQ(render(apart, "apart"), sound) << file << " selection " << s;
        }
    }
}
