// Patch files saved by the instrument's own editor.

#include "rovivev/graph/build.hpp"
#include "rovivev/modules/create.hpp"
#include "rovivev/pch2/pch2.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

using namespace rovivev;
namespace fs = std::filesystem;

namespace {

fs::path folder() {
    // KEL_REPO_DIR comes from the build. The path is tidied as text, without touching the disk, so
    // it can also name a folder that does not exist.
    return (fs::path(KEL_REPO_DIR) / ".." / "shared" / "fixtures" / "pch2").lexically_normal();
}

std::vector<std::uint8_t> bytes_of(const fs::path& p) {
    // Binary mode keeps line-end bytes as they are; a file that cannot be opened gives an empty
    // list.
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every file of the folder by its stem.
std::map<std::string, std::vector<std::uint8_t>> files() {
    // The map sorts by stem, so tests see the files in the same order whatever order the directory
    // lists them in.
    std::map<std::string, std::vector<std::uint8_t>> all;
    for (const auto& e : fs::directory_iterator(folder()))
        if (e.is_regular_file() && e.path().extension() == ".pch2")
            all[e.path().stem().string()] = bytes_of(e.path());
    return all;
}

pch2::Converted import(const std::map<std::string, std::vector<std::uint8_t>>& all,
                       const std::string& stem) {
    // at() throws for a stem that is not in the folder, which fails the test; a parse error is
    // reported and yields an empty Converted.
    auto r = patch::parse_pch2(all.at(stem), stem);
    EXPECT_TRUE(r.ok()) << stem << ": " << (r.ok() ? "" : r.error().text);
    return r.ok() ? std::move(r).value() : pch2::Converted{};
}

class RealFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // This must come before files(), as iterating a missing directory throws. Skipping in
        // SetUp also keeps the test body from running.
        if (!fs::is_directory(folder()))
            GTEST_SKIP() << "no fixture folder at " << folder();
        all = files();
    }
    std::map<std::string, std::vector<std::uint8_t>> all;
};

} // namespace

// Whether a graph warning is only about kinds the factory does not make yet.
bool about_unbuilt_kinds(std::string w) {
    // The FX area's warnings can carry a prefix; cutting it lets one set of checks serve both
    // areas.
    const std::string fx = "FX area: ";
    if (w.starts_with(fx))
        w.erase(0, fx.size());
    if (w.ends_with(" cables to skipped modules dropped"))
        return true;
    const std::string head = "not implemented, skipped: ";
    if (!w.starts_with(head))
        return false;
    // "Kind ×count, Kind ×count"
    std::size_t at = head.size();
    // Takes one "Kind ×count" per round: for "A ×2, B ×1" it tries "A", then jumps past ", " to
    // "B". An entry without the cross makes the warning an unexpected one.
    while (at < w.size()) {
        const std::size_t cross = w.find(" \u00d7", at);
        if (cross == std::string::npos)
            return false;
        // A kind that the factory can make has no business in this list, so such a warning counts
        // as a failure.
        if (modules::create(w.substr(at, cross - at), Context{}))
            return false;
        const std::size_t next = w.find(", ", cross);
        at = next == std::string::npos ? w.size() : next + 2;
    }
    return true;
}

TEST_F(RealFiles, EveryFileImportsAndBuildsBothAreas) {
    // Without this an empty folder would pass, as the loop would have nothing to check.
    ASSERT_FALSE(all.empty());
    for (const auto& [stem, bytes] : all) {
        pch2::Converted c = import(all, stem);
        // The text after << is evaluated on failure alone, so front() is not reached with an empty
        // list.
        EXPECT_TRUE(c.warnings.empty()) << stem << ": " << c.warnings.front();
        EXPECT_FALSE(c.patch.modules.empty()) << stem;
        for (patch::Area area : {patch::Area::voice, patch::Area::fx}) {
            std::vector<std::string> warnings;
            graph::build_area(c.patch, area, warnings, 48000.0f);
            for (const std::string& w : warnings) {
                // This file joins the two inputs of its output module and
                // feeds neither.
                if (stem == "Gleb2" && w == "1 in-to-in cables have no output feeding them "
                                            "\u2014 ignored")
                    continue;
                // The exception above needs both that stem and that exact text; the same warning
                // from another file ends up here and fails.
                EXPECT_TRUE(about_unbuilt_kinds(w)) << stem << ": " << w;
            }
        }
    }
}

TEST_F(RealFiles, ModulesValuesAndNames) {
    pch2::Converted c = import(all, "test_3osc");
    const patch::Patch& p = c.patch;
    ASSERT_EQ(p.modules.size(), 11u);
    EXPECT_EQ(p.modules[5].kind, "FltLP");
    EXPECT_EQ(p.modules[5].id, 5u);
    EXPECT_EQ(p.modules[5].modes, std::vector<std::uint8_t>{3});
    EXPECT_EQ(p.modules[5].name, "FltLP1");
    EXPECT_EQ(p.modules[8].kind, "FxIn");
    // The voice module at position 5 has id 5, but this FX module at position 8 has id 257, above
    // what an eight-bit index can hold, so do not take ids for list positions.
    EXPECT_EQ(p.modules[8].id, 257u);
    EXPECT_EQ(p.modules[8].area, patch::Area::fx);
    EXPECT_EQ(p.variations.size(), 9u);
    EXPECT_EQ(p.voices, std::optional<std::uint8_t>(2));
    EXPECT_EQ(p.voice_mode, std::optional<patch::VoiceMode>(patch::VoiceMode::mono));
    EXPECT_EQ(p.cables.size(), 12u);
    // The effects area's last cable runs from input to input.
    EXPECT_TRUE(p.cables.back().from_input);
    EXPECT_EQ(p.cables.back().from, 259u);

    pch2::Converted modes = import(all, "test_modes_LfoC");
    for (std::size_t k = 0; k < 8; ++k)
        EXPECT_EQ(modes.patch.modules[k].modes, std::vector<std::uint8_t>{std::uint8_t(k)});
}

TEST_F(RealFiles, InputToInputCables) {
    pch2::Converted c = import(all, "test_in2in");
    const auto& cables = c.patch.cables;
    ASSERT_EQ(cables.size(), 6u);
    EXPECT_FALSE(cables[0].from_input);
    EXPECT_EQ(std::count_if(cables.begin(), cables.end(),
                            [](const patch::CableSpec& k) { return k.from_input; }),
              5);
}

TEST_F(RealFiles, LabelsNamesAndTextModules) {
    pch2::Converted text = import(all, "test_text");
    const auto& m = text.patch.modules;
    ASSERT_EQ(m.size(), 5u);
    EXPECT_EQ(m[2].kind, "Name");
    EXPECT_EQ(m[2].name, "0123456789");
    EXPECT_EQ(m[3].name, "ABCDEFGHIJKLMNOP");
    EXPECT_EQ(m[4].name, "QRSTUVWXYZ");

    pch2::Converted mix = import(all, "test_poly_mix2");
    const auto& labels = mix.patch.labels;
    ASSERT_EQ(labels.size(), 12u);
    // Settings and module parameters share one label list: entry 0 names a setting, entries 8 and
    // 11 module parameters.
    EXPECT_EQ(labels[0].target, patch::ParamRef::setting(1, 8));
    EXPECT_EQ(labels[0].names, std::vector<std::string>{"Wheel"});
    EXPECT_EQ(labels[8].target, patch::ParamRef::module(2, 1));
    EXPECT_EQ(labels[8].names, std::vector<std::string>{"Ch 1"});
    EXPECT_EQ(labels[11].target, patch::ParamRef::module(3, 3));
    EXPECT_EQ(labels[11].names, std::vector<std::string>{"Ch 2"});
    EXPECT_EQ(mix.patch.controllers.size(), 2u);
    EXPECT_EQ(mix.patch.controllers[0].cc, 7);
    EXPECT_EQ(mix.patch.controllers[0].target, patch::ParamRef::setting(2, 0));
}
