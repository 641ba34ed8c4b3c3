#include "kel_testing/temp_dir.hpp"
#include "kel_testing/threads.hpp"
#include "kel_testing/wait.hpp"
#include "kelplugin/host_state.hpp"
#include "kelplugin/kelvane.hpp"
#include "kelplugin/log.hpp"
#include "kelplugin/modules.hpp"
#include "kelplugin/patch_files.hpp"
#include "kelplugin/worker.hpp"
#include "support/fake_engine.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <optional>
#include <set>
#include <thread>

namespace kelplugin {
namespace {

using namespace std::chrono_literals;

template <class F> bool eventually(F&& done) {
    return kel_testing::wait_until(std::forward<F>(done));
}

std::vector<std::uint8_t> bytes(std::string_view s) {
    return {s.begin(), s.end()};
}

std::string text_to_save(const Shared& shared) {
    const std::vector<std::uint8_t> b = shared.bytes_to_save();
    return {b.begin(), b.end()};
}

struct Publisher final : StatePublisher {
    void publish(std::vector<std::uint8_t> b) override {
        std::lock_guard g(lock);
        last = std::move(b);
        ++count;
    }
    std::mutex lock;
    std::vector<std::uint8_t> last;
    int count = 0;
};

// Two output channels and a block over them.
struct Outputs {
    explicit Outputs(std::size_t frames)
        : out{std::vector<float>(frames), std::vector<float>(frames)} {
        block.outputs = ptrs;
        block.frames = frames;
    }
    Outputs(const Outputs&) = delete;
    Outputs& operator=(const Outputs&) = delete;

    std::array<std::vector<float>, 2> out;
    std::array<float*, 2> ptrs{out[0].data(), out[1].data()};
    Block block;
};

// A saved record whose patch, "Scripted", plays the script faust/Gain.
std::vector<std::uint8_t> scripted_record() {
    const std::string text =
        R"({"name":"Scripted","modules":[{"kind":"faust/Gain","id":1}],"cables":[]})";
    std::string record = R"({"patch":{"path":"/p/Scripted.json","bytes":[)";
    for (std::size_t i = 0; i < text.size(); ++i)
        record += (i ? "," : "") + std::to_string(static_cast<unsigned char>(text[i]));
    return bytes(record + "]}}");
}

// Stands in for the Faust host's wait for a patch's scripts while it lives.
struct ScriptWait {
    explicit ScriptWait(decltype(ModuleHosts::faust_wait_kinds) wait) {
        module_hosts().faust_wait_kinds = std::move(wait);
    }
    ~ScriptWait() { module_hosts().faust_wait_kinds = nullptr; }
    ScriptWait(const ScriptWait&) = delete;
    ScriptWait& operator=(const ScriptWait&) = delete;
};

// Plays silent blocks until the instance adopts an engine.
bool adopted(Kelvane& plugin, KelParams& params) {
    Outputs o(128);
    return eventually([&] {
        plugin.process(params, o.block);
        return plugin.playing() != nullptr;
    });
}

TEST(Lifecycle, TheFirstResetAsksTheWorkerForTheFirstEngine) {
    testing::FakeKit kit;
    testing::KitScope scope(kit);
    LOOKED = false;
    KelParams params;
    auto plugin = Kelvane::init(params, nullptr);
    plugin->reset(params, 48000.0, 128);
    EXPECT_EQ(plugin->playing(), nullptr);
    ASSERT_TRUE(eventually([&] { return LOOKED.load(); }));
    ASSERT_TRUE(eventually([&] {
        std::lock_guard g(params.shared()->pending.lock);
        return params.shared()->pending.value.has_value();
    }));
    Outputs o(128);
    plugin->process(params, o.block);
    EXPECT_NE(plugin->playing(), nullptr);

    // A second instance, the modules already looked up, builds its engine
    // inside reset: the first block plays it.
    KelParams second;
    auto other = Kelvane::init(second, nullptr);
    other->reset(second, 48000.0, 128);
    ASSERT_NE(other->playing(), nullptr);
    EXPECT_EQ(kit.last_patch_name, "Default Voice");
    EXPECT_EQ(second.shared()->info.value.name, "Init");

    // Prepared again, the engine for the new rate and block plays at once.
    // (The new engine may reuse the old one's address: its rate tells them apart.)
    other->reset(second, 44100.0, 256);
    ASSERT_NE(other->playing(), nullptr);
    EXPECT_EQ(other->playing()->rate(), 44100.0f * static_cast<float>(other->factor()));
    EXPECT_EQ(kit.last_frames, 256u * other->factor());
}

TEST(Lifecycle, LoadedStateIsAppliedAndRepublished) {
    testing::FakeKit kit;
    testing::KitScope scope(kit);
    LOOKED = true;
    KelParams params;
    auto publisher = std::make_shared<Publisher>();
    auto plugin = Kelvane::init(params, publisher);
    std::string record =
        R"({"patch":{"path":"/p/Keys.json","bytes":[123,34,109,111,100,117,108,101,)"
        R"(115,34,58,91,93,44,34,99,97,98,108,101,115,34,58,91,93,125]},)"
        R"("play":{"patch":1,"variation":2,"dials":[[0.5],[],[],[],[0.25]]},)"
        R"("window":[1300,700]})";
    plugin->load_state(bytes(record)); // before the first reset
    EXPECT_EQ(publisher->last, bytes(record));
    Shared& sh = *params.shared();
    ASSERT_TRUE(eventually([&] { return sh.window[0].load() == 1300; }));
    EXPECT_NE(sh.play.held.load(), 0u);
    EXPECT_EQ(sh.play.hash.load(), 1u);
    EXPECT_EQ(sh.play.dials[4][0].load(), 0.25f);
    EXPECT_EQ(sh.play.dials[6][0].load(), 0.0f);
    EXPECT_EQ(kit.built.load(), 0); // no engine before reset
    plugin->reset(params, 48000.0, 128);
    ASSERT_TRUE(adopted(*plugin, params));
    EXPECT_EQ(sh.info.value.name, "Keys");
    EXPECT_EQ(sh.info.value.path, "/p/Keys.json");
    EXPECT_EQ(sh.play.held.load(), 0u);
    // The worker republishes the state once it changed.
    ASSERT_TRUE(eventually([&] {
        std::lock_guard g(publisher->lock);
        return std::string(publisher->last.begin(), publisher->last.end()).find("Keys.json") !=
                   std::string::npos &&
               publisher->count >= 2;
    }));
}

struct NoGestures final : host::Gestures {
    void begin(std::uint32_t) override {}
    void set(std::uint32_t, double) override {}
    void end(std::uint32_t) override {}
    bool standalone() const override { return false; }
};

// The start-up scan holds the worker while a session waits to be applied: a
// save meanwhile finds the session as it came, and a patch the user loads
// meanwhile replaces it for good.
TEST(Lifecycle, ASessionWaitingForTheScanIsSavedAsItCameAndALoadReplacesIt) {
    testing::FakeKit kit;
    testing::KitScope scope(kit);
    kel_test::TempDir data;
    kel_test::ScopedEnv data_env{"KELVANE_DATA_DIR", data.path().string()};
    struct Gate {
        std::atomic<bool> entered{false}, open{false};
    };
    auto gate = std::make_shared<Gate>();
    module_hosts().faust_refresh = [gate](const std::filesystem::path&) {
        gate->entered = true;
        kel_testing::wait_until([&] { return gate->open.load(); });
    };
    struct Unhook {
        ~Unhook() { module_hosts().faust_refresh = nullptr; }
    } unhook;
    struct Opener {
        Gate& gate;
        ~Opener() { gate.open = true; } // also when an assertion leaves early
    } opener{*gate};

    LOOKED = false;
    KelParams params;
    Shared& sh = *params.shared();
    auto plugin = Kelvane::init(params, nullptr);
    plugin->reset(params, 48000.0, 128);
    ASSERT_TRUE(eventually([&] { return gate->entered.load(); }));
    const std::string session =
        R"({"patch":{"path":"/p/Session.json","bytes":[123,34,109,111,100,117,108,101,)"
        R"(115,34,58,91,93,44,34,99,97,98,108,101,115,34,58,91,93,125]},)"
        R"("play":{"patch":7,"variation":1,"dials":[[0.5]]}})";
    plugin->load_state(bytes(session));
    EXPECT_EQ(text_to_save(sh), session);

    NoGestures gestures;
    const std::string chosen = R"({"name": "Chosen", "modules": [], "cables": []})";
    ASSERT_TRUE(load(params, sh, gestures,
                     PatchFile{"/p/Chosen.json", bytes(chosen), false, std::nullopt}));
    EXPECT_NE(text_to_save(sh).find("Chosen.json"), std::string::npos) << text_to_save(sh);

    gate->open = true;
    ASSERT_TRUE(eventually([] { return LOOKED.load(); }));
    // The pass that scanned has ended once a later one takes this request.
    sh.request(request_rebuild);
    ASSERT_TRUE(eventually([&] { return sh.requests.load() == 0; }));
    ASSERT_TRUE(sh.kept_file());
    EXPECT_EQ(sh.kept_file()->path, "/p/Chosen.json");
    {
        std::lock_guard guard(sh.info.lock);
        EXPECT_EQ(sh.info.value.name, "Chosen");
    }
    EXPECT_EQ(text_to_save(sh).find("Session.json"), std::string::npos) << text_to_save(sh);
}

TEST(Lifecycle, UnreadableStateIsLoggedAndChangesNothing) {
    testing::FakeKit kit;
    testing::KitScope scope(kit);
    auto log =
        std::filesystem::temp_directory_path() / ("kelplugin-log-" + std::to_string(::getpid()));
    std::filesystem::remove(log);
    ::setenv(log_file_variable, log.c_str(), 1);
    KelParams params;
    Shared& sh = *params.shared();
    sh.window[0] = 10;
    EXPECT_FALSE(apply_loaded(sh, bytes("{\"patch\": [")));
    ::unsetenv(log_file_variable);
    EXPECT_EQ(sh.window[0].load(), 10u);
    EXPECT_EQ(sh.changes.load(), 0u);
    std::ifstream in(log);
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line.rfind("Warning: The project's state didn't read: ", 0), 0u) << line;
    std::filesystem::remove(log);
}

TEST(Lifecycle, AKeptPatchThatDoesNotReadPlaysTheDefaultAndSaysSo) {
    testing::FakeKit kit;
    testing::KitScope scope(kit);
    KelParams params;
    Shared& sh = *params.shared();
    sh.file.value = PatchFile{"/songs/Broken.json", bytes("{\"modules\": 1}"), false, {}};
    Playing p = build_playing(sh, 256, 48000.0f);
    ASSERT_TRUE(p.engine);
    EXPECT_EQ(kit.last_patch_name, "Default Voice");
    EXPECT_EQ(sh.info.value.name, "Broken");
    ASSERT_FALSE(sh.info.value.warnings.empty());
    EXPECT_NE(sh.info.value.warnings.front().find("default patch"), std::string::npos);
}

// Keeps an empty patch, with a saved play state whose first dial is 0.9 when
// `saved_play`.
void keep_empty_patch(Shared& sh, bool saved_play) {
    std::string text = R"({"modules": [], "cables": []})";
    sh.file.value = PatchFile{"a.json", bytes(text), false, {}};
    if (!saved_play)
        return;
    SavedPlay play;
    play.patch = fnv1a(text);
    play.dials[0][0] = 0.9f;
    sh.play.store(play);
}

TEST(Lifecycle, RestoredDialsStayUntilAMacroMoves) {
    testing::FakeKit kit;
    testing::KitScope scope(kit);
    LOOKED = true;
    KelParams params;
    keep_empty_patch(*params.shared(), true);
    Kelvane plugin(params.shared());
    plugin.reset(params, 48000.0, 64);
    EXPECT_EQ(kit.last->dial_rows[0][0], 0.9f);
    Outputs o(64);
    plugin.process(params, o.block);
    EXPECT_EQ(kit.last->dial_rows[0][0], 0.9f);
    params.set_plain(101, 0.2);
    plugin.process(params, o.block);
    EXPECT_FLOAT_EQ(kit.last->dial_rows[0][0], 0.2f);
}

TEST(Lifecycle, AResetBesideTheWorkerBuildsInPlaceAndTheHostsMacrosMoveOwnDials) {
    // A macro the host holds moves the patch's own dials from the first block
    // on; dials restored from the project stay until a macro moves.
    struct Case {
        const char* what;
        bool restored;
        float dial;
    };
    for (const Case& c : {Case{"own dials", false, 0.2f}, Case{"restored dials", true, 0.9f}}) {
        SCOPED_TRACE(c.what);
        testing::FakeKit kit;
        testing::KitScope scope(kit);
        LOOKED = true;
        KelParams params;
        keep_empty_patch(*params.shared(), c.restored);
        params.set_plain(101, 0.2);
        auto plugin = Kelvane::init(params, nullptr);
        plugin->reset(params, 48000.0, 128);
        ASSERT_NE(plugin->playing(), nullptr);
        Outputs o(128);
        plugin->process(params, o.block);
        EXPECT_FLOAT_EQ(kit.last->dial_rows[0][0], c.dial);
        EXPECT_EQ(o.out[0][127], kit.level); // sound after the latency of the first block
    }
}

// A session whose first dial moves only a module that arrives after the
// instance built its engines (a script compiling): every save keeps the
// dial's position (as saved, or as the host's macro moved it meanwhile), and
// the engine built once the module is there plays it.
TEST(Lifecycle, ADialWhoseModuleArrivesLaterKeepsItsPosition) {
    struct Case {
        const char* what;
        std::optional<double> macro; // moved while the module is missing
        float dial;
    };
    for (const Case& c : {Case{"as saved", std::nullopt, 1.0f}, Case{"moved", 0.3, 0.3f}}) {
        SCOPED_TRACE(c.what);
        testing::FakeKit kit;
        kit.dial_count = 0;
        testing::KitScope scope(kit);
        LOOKED = true;
        KelParams params;
        Shared& sh = *params.shared();
        params.set_plain(101, 1.0);
        auto plugin = Kelvane::init(params, nullptr);
        const std::string text = R"({"name":"Late","modules":[],"cables":[]})";
        std::string record = R"({"patch":{"path":"/p/Late.json","bytes":[)";
        for (std::size_t i = 0; i < text.size(); ++i)
            record += (i ? "," : "") + std::to_string(static_cast<unsigned char>(text[i]));
        record += R"(]},"play":{"patch":)" + std::to_string(fnv1a(text)) +
                  R"(,"variation":0,"dials":[[1.0]]}})";
        plugin->load_state(bytes(record));
        plugin->reset(params, 48000.0, 64);
        Outputs o(64);
        const auto first_dial = [&] {
            auto saved = read_kept(text_to_save(sh));
            return saved && saved->play ? saved->play->dials[0][0] : -1.0f;
        };
        // The engine for the session, without the dial, plays a while.
        ASSERT_TRUE(eventually([&] {
            plugin->process(params, o.block);
            std::lock_guard guard(sh.info.lock);
            return sh.info.value.name == "Late" && sh.play.held.load() == 0;
        }));
        if (c.macro)
            params.set_plain(101, *c.macro);
        for (int i = 0; i < 10; ++i)
            plugin->process(params, o.block);
        EXPECT_EQ(first_dial(), c.dial);

        // The module arrives: the engine built then has the dial.
        kit.dial_count = 1;
        sh.request(request_rebuild);
        const auto playing = [&] {
            return static_cast<const testing::FakeEngine*>(plugin->playing());
        };
        ASSERT_TRUE(eventually([&] {
            plugin->process(params, o.block);
            return playing()->dial_count == 1;
        }));
        EXPECT_EQ(playing()->dial_rows[0][0], c.dial);
        for (int i = 0; i < 10; ++i)
            plugin->process(params, o.block);
        EXPECT_EQ(first_dial(), c.dial);
    }
}

// Offline (a host's export), the first block after a state was given waits
// until the state is in place and the compiles of its patch's scripts have
// ended, then plays from an engine built after them, sounding from its
// first block; later blocks don't wait. In real time nothing waits.
TEST(Lifecycle, AnOfflineRenderStartsOnceTheSessionsScriptsHaveCompiled) {
    for (const bool offline : {true, false}) {
        SCOPED_TRACE(offline ? "offline" : "real time");
        testing::FakeKit kit;
        testing::KitScope scope(kit);
        LOOKED = true;
        struct Waits {
            std::vector<std::set<std::string>> kinds;
            int built = 0; // engines built when the wait ended
        };
        auto waits = std::make_shared<Waits>();
        const ScriptWait hook([waits, &kit](const std::set<std::string>& kinds, std::stop_token) {
            waits->kinds.push_back(kinds);
            waits->built = kit.built.load();
        });
        KelParams params;
        auto plugin = Kelvane::init(params, nullptr);
        plugin->reset(params, 48000.0, 64);
        plugin->load_state(scripted_record());

        Outputs o(64);
        o.block.offline = offline;
        plugin->process(params, o.block);
        if (!offline) {
            EXPECT_TRUE(waits->kinds.empty());
            continue;
        }
        ASSERT_EQ(waits->kinds.size(), 1u);
        EXPECT_EQ(waits->kinds[0], std::set<std::string>{"faust/Gain"});
        EXPECT_GT(kit.built.load(), waits->built);
        EXPECT_EQ(plugin->playing(), kit.last);
        EXPECT_EQ(kit.last_patch_name, "Scripted");
        EXPECT_EQ(o.out[0][63], kit.level); // after the latency of 31 frames
        plugin->process(params, o.block);
        EXPECT_EQ(waits->kinds.size(), 1u);
    }
}

// The host stops an offline render (it stops processing, deactivates or
// removes the plug-in) while the first block waits for the session, its
// record not in place yet or its script still compiling: the block returns
// at once, silent, and no offline block waits until the host processes
// again. The next one then waits for the session as before, and plays it
// once the script has compiled.
TEST(Lifecycle, AnOfflineBlockWaitingForTheSessionEndsWhenTheHostStops) {
    enum class Waiting { record, script };
    for (const Waiting waiting : {Waiting::record, Waiting::script}) {
        SCOPED_TRACE(waiting == Waiting::record ? "for the record" : "for the script");
        testing::FakeKit kit;
        testing::KitScope scope(kit);
        LOOKED = true;
        // A compile that ends when the test says so.
        struct Compile {
            std::mutex lock;
            std::condition_variable_any done_now;
            bool done = false;
            std::atomic<int> waits{0};
        };
        auto compile = std::make_shared<Compile>();
        const ScriptWait hook([compile](const std::set<std::string>&, std::stop_token stop) {
            ++compile->waits;
            std::unique_lock lock(compile->lock);
            compile->done_now.wait(lock, stop, [&] { return compile->done; });
        });
        KelParams params;
        auto plugin = Kelvane::init(params, nullptr);
        plugin->reset(params, 48000.0, 64);
        Shared& sh = *params.shared();
        // While the test holds it, the worker can't put the record in place.
        std::unique_lock building(sh.building, std::defer_lock);
        if (waiting == Waiting::record)
            building.lock();
        plugin->load_state(scripted_record());

        Outputs o(64);
        o.block.offline = true;
        std::future<void> block;
        const auto play = [&] {
            std::fill(o.out[0].begin(), o.out[0].end(), 1.0f);
            block = std::async(std::launch::async, [&] { plugin->process(params, o.block); });
        };
        const auto returned = [&] {
            return eventually([&] { return block.wait_for(0s) == std::future_status::ready; });
        };
        // Whatever fails, the block the test left waiting ends before the instance.
        struct Release {
            ~Release() {
                {
                    std::lock_guard guard(compile.lock);
                    compile.done = true;
                }
                compile.done_now.notify_all();
                if (building.owns_lock())
                    building.unlock();
                if (block.valid())
                    block.wait();
            }
            Compile& compile;
            std::unique_lock<std::mutex>& building;
            std::future<void>& block;
        } release{*compile, building, block};

        const int reached_script = waiting == Waiting::script ? 1 : 0;
        play();
        ASSERT_TRUE(eventually([&] { return compile->waits == reached_script; }));
        EXPECT_NE(block.wait_for(0s), std::future_status::ready) << "the block didn't wait";
        plugin->halt();
        ASSERT_TRUE(returned()) << "the block waits on after the host stopped";
        EXPECT_EQ(o.out[0], std::vector<float>(64, 0.0f));

        // Until the host processes again, offline blocks don't wait.
        play();
        ASSERT_TRUE(returned());
        EXPECT_EQ(compile->waits, reached_script);

        plugin->resume();
        if (building.owns_lock())
            building.unlock();
        play();
        ASSERT_TRUE(eventually([&] { return compile->waits == reached_script + 1; }));
        EXPECT_NE(block.wait_for(0s), std::future_status::ready) << "the block didn't wait";
        {
            std::lock_guard guard(compile->lock);
            compile->done = true;
        }
        compile->done_now.notify_all();
        ASSERT_TRUE(returned());
        EXPECT_EQ(kit.last_patch_name, "Scripted");
        EXPECT_EQ(o.out[0][63], kit.level); // after the latency of 31 frames
    }
}

TEST(Lifecycle, TheWorkerEndsWithTheInstance) {
    testing::FakeKit kit;
    testing::KitScope scope(kit);
    KelParams params;
    const int before = kel_testing::threads_named("kelvane-worker");
    {
        auto plugin = Kelvane::init(params, nullptr);
        EXPECT_TRUE(kel_testing::wait_until(
            [&] { return kel_testing::threads_named("kelvane-worker") == before + 1; }));
    }
    EXPECT_EQ(kel_testing::threads_named("kelvane-worker"), before); // joined, not left behind
    std::weak_ptr<Shared> weak = params.shared();
    EXPECT_EQ(weak.use_count(), 1); // nothing but the parameters holds the record
}

} // namespace
} // namespace kelplugin
