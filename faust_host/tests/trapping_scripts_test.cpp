// Scripts whose sound traps (a division by zero, or an index outside its
// delay line), played by the plug-in core with the machine's
// libfaust: at the start, on a knob change, when an instance starts, in the
// voice area (whose voices play on the voice threads) and in the effects
// area, also played from threads that block every signal. The script's
// module goes silent and its note says why, the rest of the patch plays on,
// and the plug-in keeps its patch and goes on playing.

#include "faust_fixture.hpp"
#include "plugin_hooks.hpp"
#include "temp_folder.hpp"

#include "faust_host/scanner.hpp"

#include "kel_testing/wait.hpp"
#include "kelplugin/kelvane.hpp"
#include "kelplugin/modules.hpp"
#include "support/patch_parts.hpp"

#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <thread>

namespace {

using namespace faust_host;
using faust_host::testing::real_faust;
using faust_host::testing::TempFolder;
using rovivev::testkit::cable;
using rovivev::testkit::module;
namespace fs = std::filesystem;
namespace patch = rovivev::patch;

struct Case {
    const char* what;
    std::string source;
    patch::Area area;
    std::optional<float> knob; // its first knob turned to this once it plays, else it traps at once
    std::string note;
    std::string skipped = {}; // the patch's note on a module left out
    // What a compiler that sees the index may leave its line says instead,
    // refusing the script (libfaust 2.83 does for log and the product).
    std::string or_refused = {};
};

const std::string by_zero = "stopped while playing: integer division by zero";
const std::string outside = "stopped while playing: delay or table index out of range";
// A delay whose length the compiler takes for bounded: from asin, log or exp
// of a knob, or an integer product.
std::string delayed(const std::string& length) {
    return "import(\"stdfaust.lib\"); process = os.osc(440) @ " + length + " : *(0.5);";
}

const Case cases[] = {
    {"a remainder by zero from the start, in the effects area",
     "import(\"stdfaust.lib\"); process = ba.time % int(hslider(\"div\",0,0,16,1)) : float : "
     "*(0.001);",
     patch::Area::fx, std::nullopt, by_zero},
    {"a pulse whose period is turned to 0, in the effects area",
     "import(\"stdfaust.lib\"); process = ba.pulse(hslider(\"period\", 4800, 0, 48000, 1)) * 0.5 "
     "+ os.osc(440) * 0.5;",
     patch::Area::fx, 0.0f, by_zero},
    {"a remainder by zero from the start, in the voice area",
     "import(\"stdfaust.lib\"); process = ba.time % int(hslider(\"div\",0,0,16,1)) : float : "
     "*(0.001);",
     patch::Area::voice, std::nullopt, by_zero},
    {"the smallest integer's remainder by a knob turned to -1, in the voice area",
     "import(\"stdfaust.lib\"); process = float((-2147483647-1) % int(hslider(\"d\", 1, -1, 1, "
     "1)) + 1) * os.osc(440) * 0.5;",
     patch::Area::voice, -1.0f,
     "stopped while playing: integer division overflow (the smallest integer divided by -1)"},
    {"a delay of asin's NaN as its knob passes 1, in the effects area",
     delayed("int((asin(hslider(\"a\",0,-2,2,0.01))+2)*3)"), patch::Area::fx, 1.5f, outside},
    {"a delay of asin's NaN from the knob's default, in the voice area",
     delayed("int((asin(hslider(\"a\",2,-2,2,0.01))+2)*3)"), patch::Area::voice, std::nullopt,
     outside},
    {"a delay of asin of an oscillator that swings past 1, in the effects area",
     delayed("int((asin(2*os.osc(5))+2)*3)"), patch::Area::fx, std::nullopt, outside},
    {"a delay of log's -inf as its knob reaches 0, in the voice area",
     delayed("int(log(hslider(\"l\",1,-1,2,0.01))+3)"), patch::Area::voice, 0.0f, outside, "",
     "possible negative values"},
    {"a delay of exp's +inf as its knob reaches 200, in the effects area",
     delayed("min(5, int(exp(hslider(\"e\",0,0,200,1))))"), patch::Area::fx, 200.0f, outside},
    {"a delay of a product past 2^31 as its knob reaches 2, in the voice area",
     delayed("min(5, int(hslider(\"h\",0,0,2,1)) * 2000000000)"), patch::Area::voice, 2.0f, outside,
     "", "possible negative values"},
    // At 48 kHz and the engine's 96 kHz.
    {"a constant divided by zero at this rate as an instance starts, in the voice area",
     "import(\"stdfaust.lib\"); r = int(ma.SR); "
     "process = os.osc(440) * float(r % ((r - 48000) * (r - 96000)) + 1);",
     patch::Area::voice, std::nullopt, "stopped while starting: integer division by zero",
     "faust/Trap: stopped while starting: integer division by zero — skipped"},
};

// The script (module 2) into the output's left side, an oscillator (module
// 1) into its right, in the case's area.
patch::Patch patch_of(const std::string& kind, patch::Area area) {
    patch::Patch p;
    const bool fx = area == patch::Area::fx;
    p.modules = {module(1, "custom/OscA"), module(2, kind),
                 module(3, fx ? "kel/Out" : "custom/Out2")};
    for (auto& m : p.modules)
        m.area = area;
    p.cables = {cable(2, 0, 3, 0), cable(1, 0, 3, 1)};
    return p;
}

// The plug-in core over a scanner of its own with the machine's libfaust,
// its data folder holding the one script.
struct Plugin {
    TempFolder data;
    std::unique_ptr<Host> host;
    kelplugin::KelParams params;
    std::unique_ptr<kelplugin::Kelvane> plugin;
    std::vector<float> left = std::vector<float>(128), right = std::vector<float>(128);

    explicit Plugin(const std::string& source) {
        data.write("modules/Trap.dsp", source + "\n");
        host = std::make_unique<Host>([] { return libfaust::Faust::load(); },
                                      [](std::string_view) { return std::nullopt; });
        faust_host::testing::hook_up(*host);
        ::setenv("KELVANE_DATA_DIR", data.path().c_str(), 1);
    }
    ~Plugin() {
        plugin.reset();
        kelplugin::module_hosts() = {};
        host->refresh(data.path() / "none"); // its kind leaves the registry
        host.reset();
        ::unsetenv("KELVANE_DATA_DIR");
    }

    void start(const patch::Patch& p) {
        const std::string text = p.to_json();
        params.shared()->file.value =
            kelplugin::PatchFile{"", std::vector<std::uint8_t>(text.begin(), text.end())};
        kelplugin::LOOKED = false;
        plugin = kelplugin::Kelvane::init(params, nullptr);
        plugin->reset(params, 48000.0, 128);
    }
    void play() {
        const std::array<float*, 2> outs{left.data(), right.data()};
        kelplugin::Block block;
        block.outputs = outs;
        block.frames = left.size();
        plugin->process(params, block);
    }
    std::string note() const {
        for (const Note& n : host->finished_notes())
            if (n.file == "Trap.dsp")
                return n.line();
        return {};
    }
    static float loudest(const std::vector<float>& v) {
        float m = 0;
        for (float x : v)
            m = std::max(m, std::fabs(x));
        return m;
    }
};

void each_stops_only_its_module() {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Plugin p(c.source);
        p.start(patch_of("faust/Trap", c.area));
        // Voices held on three keys, so that they play on the voice threads.
        for (std::uint8_t key : {48, 55, 64}) {
            keyboards::Event on;
            on.kind = keyboards::Event::note_on;
            on.id = key;
            on.key = key;
            on.value = 0.8f;
            p.params.shared()->notes.push(on);
        }
        // Once compiled, its module joins the playing patch: it plays, or
        // traps at once.
        const std::string trapped = "Trap.dsp: " + c.note;
        const auto refused = [&] {
            return !c.or_refused.empty() && p.note().find(c.or_refused) != std::string::npos;
        };
        ASSERT_TRUE(kel_testing::wait_until([&] {
            p.play();
            return refused() || (c.knob ? Plugin::loudest(p.left) > 0.005f : p.note() == trapped);
        })) << p.note();
        if (refused())
            continue;
        if (c.knob) {
            EXPECT_EQ(p.note(), "Trap.dsp: Trap");
            p.params.shared()->params.push(kelplugin::ParamEdit{2, 0, *c.knob});
            EXPECT_TRUE(kel_testing::wait_until([&] {
                p.play();
                return p.note() == trapped;
            })) << p.note();
        }
        // Silent from then on (once the plug-in's latency and any
        // cross-fade have passed), while the rest plays on.
        ASSERT_TRUE(kel_testing::wait_until([&] {
            p.play();
            return !p.plugin->fading();
        }));
        p.play();
        for (int block = 0; block < 20; ++block) {
            p.play();
            ASSERT_EQ(Plugin::loudest(p.left), 0.0f) << "block " << block;
            ASSERT_GT(Plugin::loudest(p.right), 0.005f) << "block " << block;
        }
        EXPECT_EQ(p.note(), trapped);
        EXPECT_TRUE(p.plugin->playing());
        // The patch's notes tell the same reason, never a want of memory.
        const auto notes = [&] {
            std::lock_guard lock(p.params.shared()->info.lock);
            return p.params.shared()->info.value.warnings;
        };
        if (!c.skipped.empty()) {
            EXPECT_TRUE(kel_testing::wait_until([&] {
                const std::vector<std::string> now = notes();
                return std::find(now.begin(), now.end(), c.skipped) != now.end();
            })) << ::testing::PrintToString(notes());
        }
        for (const std::string& n : notes())
            EXPECT_EQ(n.find("memory"), std::string::npos) << n;
    }
}

TEST(TrappingScripts, StopOnlyTheirModuleWithTheirNote) {
    if (!real_faust())
        GTEST_SKIP() << "libfaust isn't installed";
    each_stops_only_its_module();
}

// The same played from a thread that blocks every signal, as a host that
// takes its signals with sigwait has its threads do (the voice threads the
// plug-in starts from it inherit that): the traps are still the guard's and
// the process lives on.
TEST(TrappingScripts, OnThreadsThatBlockEverySignalTheyStopAlike) {
    if (!real_faust())
        GTEST_SKIP() << "libfaust isn't installed";
    std::thread([] {
        sigset_t every;
        sigfillset(&every);
        pthread_sigmask(SIG_BLOCK, &every, nullptr);
        each_stops_only_its_module();
        sigset_t mask;
        pthread_sigmask(SIG_BLOCK, nullptr, &mask);
        EXPECT_EQ(sigismember(&mask, SIGFPE), 1);
    }).join();
}

} // namespace
