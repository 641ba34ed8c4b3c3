// A saved session (a host's project, the program's own state file) against the
// engine that a fresh instance builds while starting: whichever comes first,
// the dials and the rest of the session come back as saved, every save made
// meanwhile holds them, and the editor is shown the session's patch. Real plug-in core, worker and
// engines, with an audio thread that plays all along.
#include "kel_testing/temp_dir.hpp"
#include "kel_testing/wait.hpp"
#include "kelplugin/factory.hpp"
#include "kelplugin/kelvane.hpp"
#include "kelplugin/modules.hpp"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <string>
#include <thread>

namespace kelplugin {
namespace {

constexpr float dial_a = 0.77f;
constexpr float dial_b = 0.42f;

// The session: the default voice kept from a file, its first two dials turned.
std::string session_record() {
    const std::string_view text = factory_patches()[0].text;
    std::string r = R"({"patch":{"path":"/p/Session.json","bytes":[)";
    for (std::size_t i = 0; i < text.size(); ++i)
        r += (i ? "," : "") + std::to_string(static_cast<unsigned char>(text[i]));
    r += R"(],"edited":true},"play":{"patch":)" + std::to_string(fnv1a(text)) +
         R"(,"variation":0,"dials":[[0.77,0.42]]},"window":[1300,700]})";
    return r;
}

// What is wrong with a save, or nothing.
std::string fault_of(const std::vector<std::uint8_t>& saved) {
    auto kept = read_kept({reinterpret_cast<const char*>(saved.data()), saved.size()});
    if (!kept)
        return "doesn't read: " + kept.error();
    if (!kept->patch || kept->patch->path != "/p/Session.json" || !kept->patch->edited)
        return "another patch";
    if (!kept->play)
        return "no dials";
    const auto& row = kept->play->dials[0];
    if (row[0] != dial_a || row[1] != dial_b)
        return "dials " + std::to_string(row[0]) + ", " + std::to_string(row[1]);
    if (kept->window != WindowSize{1300, 700})
        return "another window size";
    return {};
}

// Plays blocks of 64 frames on a thread of its own, as a host's audio thread
// does, and tells the first two dials of the engine it plays.
class Audio {
public:
    Audio(Kelvane& plugin, KelParams& params)
        : thread_([this, &plugin, &params] {
              std::array<float, 64> left{}, right{};
              std::array<float*, 2> outs{left.data(), right.data()};
              Block block;
              block.outputs = outs;
              block.frames = 64;
              while (!stop_.load()) {
                  plugin.process(params, block);
                  if (const Engine* e = plugin.playing()) {
                      auto d = e->dials(0);
                      heard_[0].store(d.size() > 0 ? d[0] : -1.0f);
                      heard_[1].store(d.size() > 1 ? d[1] : -1.0f);
                  }
                  std::this_thread::yield();
              }
          }) {}
    ~Audio() { stop(); }
    void stop() {
        stop_.store(true);
        if (thread_.joinable())
            thread_.join();
    }
    bool plays_session_dials() const {
        return heard_[0].load() == dial_a && heard_[1].load() == dial_b;
    }

private:
    std::atomic<bool> stop_{false};
    std::array<std::atomic<float>, 2> heard_{};
    std::thread thread_;
};

enum class When { before_reset, right_after_reset, after_a_while, once_playing };

TEST(SessionRace, TheSessionWinsHoweverTheStartUpEngineRacesIt) {
    kel_test::TempDir data;
    kel_test::ScopedEnv data_env{"KELVANE_DATA_DIR", data.path().string()};
    const std::string record = session_record();
    const std::vector<std::uint8_t> bytes(record.begin(), record.end());
    ASSERT_EQ(fault_of(bytes), "");

    int round = 0;
    for (int repeat = 0; repeat < 10; ++repeat) {
        for (const bool looked : {false, true}) {
            for (const When when : {When::before_reset, When::right_after_reset,
                                    When::after_a_while, When::once_playing}) {
                SCOPED_TRACE("round " + std::to_string(round++) +
                             (looked ? ", modules looked up" : ", first in the process") +
                             ", session " + std::to_string(static_cast<int>(when)));
                // False: the first reset in the process asks the worker to
                // scan and build; true: reset builds the engine itself.
                LOOKED = looked;
                KelParams params;
                Shared& sh = *params.shared();
                auto plugin = Kelvane::init(params, nullptr);
                if (when == When::before_reset)
                    plugin->load_state(bytes);
                plugin->reset(params, 48000.0, 64);
                Audio audio(*plugin, params);
                if (when == When::after_a_while) {
                    // Somewhere in the first milliseconds, a little later each round.
                    const auto until = std::chrono::steady_clock::now() +
                                       std::chrono::microseconds(150 * (repeat % 10));
                    while (std::chrono::steady_clock::now() < until)
                        std::this_thread::yield();
                } else if (when == When::once_playing) {
                    ASSERT_TRUE(kel_testing::wait_until([&] { return sh.blocks.load() > 2; }));
                    ASSERT_TRUE(kel_testing::wait_until([&] {
                        std::lock_guard g(sh.pending.lock);
                        return !sh.pending.value && sh.publish_count.load() > 0;
                    }));
                }
                if (when != When::before_reset)
                    plugin->load_state(bytes);

                // Every save from here on holds the session, until its engine
                // plays and nothing more is on its way.
                std::string fault;
                const bool settled = kel_testing::wait_until([&] {
                    if (fault.empty())
                        fault = fault_of(sh.bytes_to_save());
                    std::lock_guard g(sh.pending.lock);
                    std::lock_guard l(sh.loaded.lock);
                    return !fault.empty() ||
                           (!sh.pending.value && !sh.loaded.value && audio.plays_session_dials());
                });
                audio.stop();
                ASSERT_EQ(fault, "");
                ASSERT_TRUE(settled) << "the session's engine never played its dials";
                ASSERT_EQ(fault_of(sh.bytes_to_save()), "");
                ASSERT_NE(plugin->playing(), nullptr);
                const auto row = plugin->playing()->dials(0);
                ASSERT_GE(row.size(), 2u);
                EXPECT_EQ(row[0], dial_a);
                EXPECT_EQ(row[1], dial_b);
                // The editor is shown the session's patch, not the start-up one.
                std::lock_guard g(sh.info.lock);
                EXPECT_EQ(sh.info.value.name, "Session");
            }
        }
    }
}

} // namespace
} // namespace kelplugin
