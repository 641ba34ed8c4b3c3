// The plug-in's editor as a host opens it: inside the JUCE host's window on
// the test's X display, captured, typed into and resized.
#include "kel_testing/child_log.hpp"
#include "kel_testing/gl_driver.hpp"
#include "kel_testing/own_display.hpp"
#include "kel_testing/silent_owner.hpp"
#include "kel_testing/stand_in_dialog.hpp"
#include "kel_testing/temp_dir.hpp"
#include "kel_testing/threads.hpp"
#include "kel_testing/wait.hpp"
#include "kel_testing/x_errors.hpp"
#include "kel_testing/x_screen.hpp"
#include "kel_testing/x_windows.hpp"
#include "offscreen.hpp"

#include "canvas/sequencer_cells.hpp"
#include "canvas/tables.hpp"
#include "kelplugin/editor/canvas/geometry.hpp"
#include "kelplugin/editor/patch/layout.hpp"
#include "kelplugin/shared.hpp"
#include "kelvane_ui/testing/frame_driver.hpp"
#include "rovivev/manifest.hpp"
#include "rovivev/patch/patch.hpp"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_events/juce_events.h>

#include "vst3_interfaces.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <dlfcn.h>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <future>
#include <map>
#include <optional>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// Set in a run of some of these tests that leaves Xlib's default error
// handler in place, as a host without a handler of its own does: any X error
// then ends the run.
constexpr const char* xlib_errors_end_the_run = "KEL_XLIB_ERRORS_END_THE_RUN";

// Before any window opens.
const bool x_errors_logged =
    (std::getenv(xlib_errors_end_the_run) == nullptr ? kel_testing::log_x_errors() : void(), true);

// Runs the message loop until `done` or the shared deadline has passed.
bool until(const std::function<bool()>& done) {
    return kel_testing::wait_until(
        done, [] { juce::MessageManager::getInstance()->runDispatchLoopUntil(10); });
}

void xdotool(const std::string& args) {
    ASSERT_EQ(std::system(("xdotool " + args).c_str()), 0) << args;
}

std::string read_file(const std::filesystem::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// The patch file kept in the plug-in's state, which travels there as a list of
// byte values; none before the first edit.
std::optional<std::string> kept_patch_text(const std::string& state) {
    std::string text;
    std::size_t at = state.find("\"bytes\":[");
    if (at == std::string::npos)
        return std::nullopt;
    for (at += 9; at < state.size() && state[at] != ']';) {
        std::size_t end = 0;
        text += static_cast<char>(std::stoi(state.substr(at, 4), &end));
        at += end;
        if (at < state.size() && state[at] == ',')
            ++at;
    }
    return text;
}

// Captures the editor's rectangle and keeps it as a PNG.
kel_testing::Capture keep_capture(const juce::Component& c, const std::string& name);

// Keeps a picture as a PNG beside the captures.
void keep_png(const kel_testing::Capture& shot, const std::string& name) {
    juce::Image image(juce::Image::RGB, shot.width, shot.height, false);
    for (int y = 0; y < shot.height; ++y)
        for (int x = 0; x < shot.width; ++x) {
            const std::size_t i = 3 * (static_cast<std::size_t>(y) * shot.width + x);
            image.setPixelAt(x, y, juce::Colour(shot.rgb[i], shot.rgb[i + 1], shot.rgb[i + 2]));
        }
    std::filesystem::create_directories(KEL_CAPTURES);
    juce::File file(juce::String(KEL_CAPTURES) + "/" + name);
    file.deleteFile();
    juce::FileOutputStream out(file);
    juce::PNGImageFormat().writeImageToStream(image, out);
}

kel_testing::Capture keep_capture(const juce::Component& c, const std::string& name) {
    const auto at = c.getScreenPosition();
    auto shot = kel_testing::capture_screen(at.x, at.y, c.getWidth(), c.getHeight());
    if (shot.width != 0)
        keep_png(shot, name);
    return shot;
}

// How many of the pixels differ between two captures of one size.
std::size_t changed_pixels(const kel_testing::Capture& a, const kel_testing::Capture& b) {
    if (a.rgb.size() != b.rgb.size())
        return a.rgb.size();
    std::size_t n = 0;
    for (std::size_t i = 0; i < a.rgb.size(); i += 3)
        n += a.rgb[i] != b.rgb[i] || a.rgb[i + 1] != b.rgb[i + 1] || a.rgb[i + 2] != b.rgb[i + 2];
    return n;
}

// The screen in a square of `half` pixels each way around a point.
kel_testing::Capture around(float x, float y, int half) {
    return kel_testing::capture_screen(static_cast<int>(x) - half, static_cast<int>(y) - half,
                                       2 * half, 2 * half);
}

// One step of a gesture: the pointer moves to (x, y), then the message loop
// runs until the screen around (watch_x, watch_y) shows something new, so a
// frame has taken the move before the next step. Whether it did. The step
// before must have left nothing else changing there: what changes is then
// what the move did.
bool move_seen(float x, float y, float watch_x, float watch_y, int half) {
    const auto before = around(watch_x, watch_y, half);
    xdotool("mousemove " + std::to_string(static_cast<int>(x)) + " " +
            std::to_string(static_cast<int>(y)));
    return until([&] { return changed_pixels(before, around(watch_x, watch_y, half)) > 0; });
}

// A rectangle of the screen as it looked when this was made, to tell what a
// gesture did to it.
struct Watched {
    int x, y, width, height;
    kel_testing::Capture before = kel_testing::capture_screen(x, y, width, height);

    std::size_t changed() const {
        return changed_pixels(before, kel_testing::capture_screen(x, y, width, height));
    }
    // Most of it is drawn anew, as when a menu opens over it or closes again;
    // hovering lights up less.
    bool drawn_over() const { return !before.rgb.empty() && 2 * changed() > before.rgb.size() / 3; }
};

// A knob and its name under it, which shows the knob's value while the
// pointer is on it (and the knob's panel lights up).
Watched knob_and_name(const kel_host_test::KnobSpot& k) {
    return {static_cast<int>(k.left) - 2, static_cast<int>(k.top) - 2,
            static_cast<int>(k.right - k.left) + 4, static_cast<int>(k.bottom - k.top) + 24};
}

// The title bar's "Run" button lit (the patch running), in an editor this
// wide at the screen's top-left: its left edge, 202 points left of the bar's
// right end, the bar 12 from the window's edges, is the accent's green.
bool run_lit(int width) {
    const auto edge = kel_testing::capture_screen(width - 214, 26, 2, 14);
    if (edge.rgb.empty())
        return false;
    for (std::size_t i = 0; i < edge.rgb.size(); i += 3) {
        const int r = edge.rgb[i], g = edge.rgb[i + 1], b = edge.rgb[i + 2];
        if (g < r + 60 || g < b + 60)
            return false;
    }
    return true;
}

struct EditorHost : ::testing::Test {
    kel_test::TempDir data;
    std::optional<juce::ScopedJuceInitialiser_GUI> juce_init;
    juce::VST3PluginFormat format;
    std::unique_ptr<juce::AudioPluginInstance> plugin;

    void SetUp() override {
        if (std::getenv("DISPLAY") == nullptr)
            GTEST_SKIP() << "no X display";
        setenv("KELVANE_DATA_DIR", data.path().c_str(), 1);
        // Nothing answers there: the update check stays on this machine.
        setenv("KELVANE_STORE_URL", "http://127.0.0.1:9", 1);
        juce_init.emplace();
        juce::OwnedArray<juce::PluginDescription> types;
        format.findAllTypesForFile(types, KEL_BUNDLE);
        ASSERT_EQ(types.size(), 1);
        juce::String error;
        plugin = format.createInstanceFromDescription(*types[0], 48000.0, 512, error);
        ASSERT_TRUE(plugin) << error;
        plugin->prepareToPlay(48000.0, 512);
    }
    void TearDown() override {
        if (plugin)
            plugin->releaseResources();
        plugin.reset();
        unsetenv("KELVANE_DATA_DIR");
        unsetenv("KELVANE_STORE_URL");
        unsetenv("KELVANE_LOG_FILE");
    }
    Steinberg::Vst::IComponent* component() {
        struct V final : juce::ExtensionsVisitor {
            void visitVST3Client(const VST3Client& c) override { comp = c.getIComponentPtr(); }
            Steinberg::Vst::IComponent* comp = nullptr;
        } v;
        plugin->getExtensions(v);
        return v.comp;
    }
    // The plug-in's editor on the screen at its top-left corner, once it shows
    // its panel fill.
    std::unique_ptr<juce::AudioProcessorEditor> shown_editor() {
        std::unique_ptr<juce::AudioProcessorEditor> editor(plugin->createEditor());
        if (editor) {
            editor->setTopLeftPosition(0, 0);
            editor->addToDesktop(0);
            editor->setVisible(true);
            kel_testing::keep_gl_driver_loaded();
            EXPECT_TRUE(shows_panel_fill()) << "the editor never showed";
        }
        return editor;
    }
    // Whether the editor at the screen's top-left comes to show its panel
    // fill where its play view has nothing.
    static bool shows_panel_fill() {
        return until([&] {
            const auto shot = kel_testing::capture_screen(600, 450, 1, 1);
            return shot.rgb.size() == 3 && std::abs(int(shot.rgb[0]) - 0x18) <= 8;
        });
    }
    // A click on an empty place gives the editor the keyboard; Tab then shows
    // the patch view, drawn over most of the window (the editor's fonts,
    // which may come after its first frames, change far less).
    static void to_patch_view(const juce::Component& editor) {
        to_patch_view(reinterpret_cast<unsigned long>(editor.getWindowHandle()), editor.getWidth(),
                      editor.getHeight());
    }
    // The same for an editor in the X window `window` (or one inside it).
    static void to_patch_view(unsigned long window, int width, int height) {
        const Watched shown{0, 0, width, height};
        give_keyboard(window);
        xdotool("key Tab");
        ASSERT_TRUE(until([&] { return shown.drawn_over(); })) << "Tab shows no patch view";
    }
    // A click on an empty place (of the play view, or of a patch view whose
    // modules lie at its top) gives the editor in the X window `window` the
    // keyboard.
    static void give_keyboard(unsigned long window) {
        xdotool("mousemove 600 450 click 1");
        ASSERT_TRUE(until([&] { return kel_testing::has_keyboard_focus(window); }))
            << "the click gave the editor no keyboard";
    }
    // The keyboard's third output, unwired, to the first oscillator's second
    // input, unwired, in the default voice fitted to the window. The first
    // move waits for the loose cable to show, so a frame has seen the drag
    // begin before the release; the cable then snaps to the input near it,
    // and the drop is where the button goes up.
    static void add_a_cable() {
        xdotool("mousemove 368 160 mousedown 1");
        const bool loose = move_seen(370, 180, 370, 180, 4);
        xdotool("mousemove 372 205 mouseup 1");
        ASSERT_TRUE(loose) << "no cable follows the pointer";
    }
    // The plug-in's own state, as the host saves it.
    std::string saved_state() {
        Steinberg::MemoryStream stream;
        if (component()->getState(&stream) != Steinberg::kResultOk)
            return {};
        return std::string(stream.getData(), static_cast<std::size_t>(stream.getSize()));
    }
    // The kept patch file; empty when there is none.
    std::string kept_patch() { return kept_patch_text(saved_state()).value_or(""); }
    // The record of a kept patch file, as a host restoring a session hands it.
    static std::string patch_record(const std::string& text, const std::string& path) {
        std::string record = R"({"patch":{"path":")" + path + R"(","bytes":[)";
        for (std::size_t i = 0; i < text.size(); ++i)
            record += (i ? "," : "") + std::to_string(static_cast<unsigned char>(text[i]));
        record += R"(],"edited":false},"play":null,"window":[1200,600]})";
        return record;
    }
    // Hands the plug-in a saved-state record with the parameters as they are.
    // Whether the plug-in took the state.
    bool give_record(const std::string& record) {
        std::string blob = saved_state().substr(0, 20 + 12 * 26);
        for (int i = 0; i < 8; ++i)
            blob += static_cast<char>((record.size() >> (8 * i)) & 0xff);
        blob += record + std::string(8, '\0');
        Steinberg::MemoryStream stream;
        Steinberg::int32 written = 0;
        stream.write(blob.data(), static_cast<Steinberg::int32>(blob.size()), &written);
        stream.seek(0, Steinberg::IBStream::kIBSeekSet, nullptr);
        return component()->setState(&stream) == Steinberg::kResultOk;
    }
    // Plays and runs the message loop until `done`.
    bool play_until(const std::function<bool()>& done) {
        juce::AudioBuffer<float> buffer(8, 512);
        juce::MidiBuffer midi;
        return until([&] {
            buffer.clear();
            plugin->processBlock(buffer, midi);
            return done();
        });
    }
    // Hands the plug-in a record, then plays until `done`.
    bool set_record(const std::string& record, const std::function<bool()>& done) {
        return give_record(record) && play_until(done);
    }
    // Hands the plug-in a kept patch file through its state. Whether the
    // plug-in took the state.
    bool restore_patch(const std::string& text, const std::string& path) {
        return give_record(patch_record(text, path));
    }
    // Restores a patch as above and waits until it is the playing patch.
    bool keep_patch(const std::string& text, const std::string& path) {
        return restore_patch(text, path) && play_until([&] {
                   return saved_state().find(path) != std::string::npos && kept_patch() == text;
               });
    }
};

// The text of the system clipboard, as another program reads it, the
// message loop running meanwhile (the framework's own clipboard owner answers
// from it); empty when its owner doesn't answer within 10 s.
std::string clipboard_text() {
    auto reading = std::async(std::launch::async, [] {
        std::string out;
        if (FILE* p = ::popen("timeout 10 xclip -o -selection clipboard 2>/dev/null", "r")) {
            char buf[4096];
            for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;)
                out.append(buf, n);
            ::pclose(p);
        }
        return out;
    });
    until([&] { return reading.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
    return reading.get();
}

// What the editor copies is the system clipboard's text, served by a thread
// of the editor's own, which ends when the host closes the editor (the
// plug-in stays loaded), also while a paste waits for an owner that never
// answers; a copy still on the clipboard stays there.
TEST_F(EditorHost, TheClipboardsThreadEndsWithTheEditor) {
    if (std::system("command -v xclip >/dev/null") != 0)
        GTEST_SKIP() << "no xclip";
    // The editor with its notes (the title bar's notes button opens them)
    // and the keyboard.
    const auto notes_editor = [&] {
        std::unique_ptr<juce::AudioProcessorEditor> editor = shown_editor();
        if (!editor)
            return editor;
        xdotool("mousemove 420 33 click 1");
        xdotool("mousemove 600 540 click 1");
        EXPECT_TRUE(until([&] {
            return kel_testing::has_keyboard_focus(
                reinterpret_cast<unsigned long>(editor->getWindowHandle()));
        })) << "the click gave the editor no keyboard";
        return editor;
    };
    std::unique_ptr<juce::AudioProcessorEditor> editor = notes_editor();
    ASSERT_TRUE(editor);
    xdotool("key --delay 0 n o t e ctrl+a ctrl+c");
    std::string read;
    ASSERT_TRUE(until([&] { return (read = clipboard_text()) == "note"; })) << read;
    EXPECT_EQ(kel_testing::threads_named("kel-clipboard"), 1);
    editor.reset();
    EXPECT_EQ(kel_testing::threads_named("kel-clipboard"), 0);
    EXPECT_EQ(clipboard_text(), "note");

    editor = notes_editor();
    ASSERT_TRUE(editor);
    const kel_testing::SilentClipboardOwner silent;
    ASSERT_TRUE(silent.owns());
    xdotool("key ctrl+v");
    ASSERT_TRUE(until([] { return kel_testing::threads_named("kel-clipboard") == 1; }));
    editor.reset();
    EXPECT_EQ(kel_testing::threads_named("kel-clipboard"), 0);
}

TEST_F(EditorHost, OpensTypesAndResizes) {
    ASSERT_TRUE(plugin->hasEditor());
    std::unique_ptr<juce::AudioProcessorEditor> editor(plugin->createEditor());
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->getWidth(), 1200);
    EXPECT_EQ(editor->getHeight(), 600);
    editor->setTopLeftPosition(0, 0);
    editor->addToDesktop(0);
    editor->setVisible(true);
    kel_testing::keep_gl_driver_loaded();
    // The same editor drawn off screen: within 24 levels at glyph edges and
    // 1 level on average. The two rasterisers shade thin strokes that lie on
    // half pixels (the title bar's icon glyphs) apart, so a few dozen pixels
    // may differ more. On a busy machine the window's first frames may come
    // before its fonts: it is captured again until it settles.
    const auto offscreen = kel_host_test::offscreen_editor(1200, 600);
    keep_png(offscreen, "editor_offscreen_1200x600.png");
    kel_testing::Capture play;
    std::size_t far_off = 0;
    double mean = 0;
    kel_testing::Capture diff;
    const auto compare = [&] {
        play = keep_capture(*editor, "editor_1200x600.png");
        if (offscreen.rgb.size() != play.rgb.size())
            return false;
        far_off = 0;
        double sum = 0;
        diff = play;
        for (std::size_t i = 0; i < play.rgb.size(); ++i) {
            const int d = std::abs(int(play.rgb[i]) - int(offscreen.rgb[i]));
            far_off += d > 24;
            sum += d;
            diff.rgb[i] = static_cast<std::uint8_t>(std::min(255, d * 8));
        }
        mean = sum / static_cast<double>(play.rgb.size());
        return far_off <= 200 && mean <= 1.0;
    };
    until(compare);
    ASSERT_EQ(play.width, 1200);
    // The editor's panel fill, not a black or unpainted window.
    EXPECT_NEAR(play.rgb[3 * (450 * 1200 + 600)], 0x18, 8);
    ASSERT_EQ(offscreen.rgb.size(), play.rgb.size());
    if (far_off > 0 || mean > 1.0)
        keep_png(diff, "editor_difference_x8.png");
    EXPECT_LE(far_off, 200u) << "mean " << mean;
    EXPECT_LE(mean, 1.0);

    // A click on an empty place gives the editor the keyboard.
    xdotool("mousemove 600 450 click 1");
    ASSERT_TRUE(until([&] {
        return kel_testing::has_keyboard_focus(
            reinterpret_cast<unsigned long>(editor->getWindowHandle()));
    }));
    xdotool("key Tab");
    kel_testing::Capture patch;
    EXPECT_TRUE(until([&] {
        patch = keep_capture(*editor, "editor_patch_view.png");
        return changed_pixels(play, patch) > 1000;
    })) << "Tab shows the patch view";

    const auto settings = data.path() / "settings.json";
    xdotool("key ctrl+k");
    ASSERT_TRUE(until([&] {
        const std::string text = read_file(settings);
        return text.find("\"keyboard_open\":true") != std::string::npos ||
               text.find("\"keyboard_open\": true") != std::string::npos;
    })) << read_file(settings);

    // The host resizes the window: the size reaches the saved state, and the
    // editor draws at it (the title bar's Run button at the new right end).
    ASSERT_TRUE(run_lit(1200));
    editor->setSize(1400, 800);
    ASSERT_TRUE(until([&] {
        return saved_state().find("\"window\":[1400,800]") != std::string::npos;
    })) << saved_state().substr(332)
        << " editor " << editor->getWidth() << "x" << editor->getHeight();
    EXPECT_TRUE(until([] { return run_lit(1400); })) << "the editor never drew at 1400 wide";
    keep_capture(*editor, "editor_1400x800.png");
    editor.reset();
}

// A saved window size no screen can show opens the editor within the screen,
// whether the state arrives while the editor is open or before it is made;
// it used to take the host down in its GL thread.
TEST_F(EditorHost, AnOutlandishSavedWindowSizeOpensWithinTheScreen) {
    const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    ASSERT_NE(display, nullptr);
    const int most_w = std::max(display->userArea.getWidth(), 1120);
    const int most_h = std::max(display->userArea.getHeight(), 580);
    const auto within = [&](const juce::Component& c) {
        return c.getWidth() >= 1120 && c.getHeight() >= 580 && c.getWidth() <= most_w &&
               c.getHeight() <= most_h;
    };
    const auto record = [](const char* size) {
        return std::string(R"({"patch":null,"play":null,"window":[)") + size + "]}";
    };
    // Drawn at its whole size: the middle is not black, and the title bar's
    // settings icon shows at the right end.
    const auto painted = [](const juce::Component& c) {
        const auto middle =
            kel_testing::capture_screen(c.getWidth() / 2 - 50, c.getHeight() / 2 - 50, 100, 100);
        std::size_t black = 0;
        for (std::size_t i = 0; i + 2 < middle.rgb.size(); i += 3)
            black += middle.rgb[i] < 8 && middle.rgb[i + 1] < 8 && middle.rgb[i + 2] < 8;
        const auto corner = kel_testing::capture_screen(c.getWidth() - 60, 10, 50, 40);
        const bool icon =
            !corner.rgb.empty() && std::any_of(corner.rgb.begin(), corner.rgb.end(), [&](auto v) {
                return std::abs(int(v) - int(corner.rgb[0])) > 40;
            });
        return middle.rgb.size() == 3 * 100 * 100 && black < 1000 && icon;
    };

    auto editor = shown_editor();
    ASSERT_TRUE(editor);
    ASSERT_TRUE(set_record(record("65535,65535"), [&] { return editor->getWidth() > 1200; }))
        << editor->getWidth() << "x" << editor->getHeight();
    EXPECT_TRUE(within(*editor)) << editor->getWidth() << "x" << editor->getHeight();
    EXPECT_TRUE(until([&] { return painted(*editor); }));
    keep_capture(*editor, "editor_saved_65535.png");
    editor.reset();

    for (const char* size : {"4294967295,4294967295", "16384,16384"}) {
        SCOPED_TRACE(size);
        ASSERT_TRUE(set_record(record(size), [&] {
            return saved_state().find(R"("window":[7680,4320])") != std::string::npos;
        })) << saved_state().substr(332);
        editor = shown_editor();
        ASSERT_TRUE(editor);
        EXPECT_TRUE(within(*editor)) << editor->getWidth() << "x" << editor->getHeight();
        EXPECT_TRUE(until([&] { return painted(*editor); }));
        editor.reset();
    }
}

// A click on the title bar's "Run" turns the patch off through one gesture of
// the host's parameter 4.
TEST_F(EditorHost, RunTurnsOffInOneGesture) {
    struct Recorder final : juce::AudioProcessorParameter::Listener {
        std::vector<std::string> calls;
        void parameterValueChanged(int, float value) override {
            calls.push_back("set " + std::to_string(value));
        }
        void parameterGestureChanged(int, bool starting) override {
            calls.push_back(starting ? "begin" : "end");
        }
    } recorder;
    juce::AudioProcessorParameter* run = nullptr;
    for (auto* p : plugin->getParameters())
        if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*>(p);
            hosted != nullptr && hosted->getParameterID() == "4")
            run = p;
    ASSERT_NE(run, nullptr);
    ASSERT_EQ(run->getValue(), 1.0f);
    run->addListener(&recorder);

    std::unique_ptr<juce::AudioProcessorEditor> editor = shown_editor();
    ASSERT_TRUE(editor);
    keep_capture(*editor, "editor_play_view.png");
    // "Run" sits 158 to 202 points left of the bar's right end, the bar 12
    // from the window's edges. Once the button shows the patch stopped, the
    // click's frame is over, and every call it made has come.
    ASSERT_TRUE(until([] { return run_lit(1200); })) << "Run shows the patch running";
    xdotool("mousemove 1008 33 click 1");
    ASSERT_TRUE(until([&] { return recorder.calls.size() >= 3; }));
    ASSERT_TRUE(until([] { return !run_lit(1200); })) << "Run never showed the patch stopped";
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"begin", "set 0.000000", "end"}));
    EXPECT_EQ(run->getValue(), 0.0f);
    run->removeListener(&recorder);
    editor.reset();
}

// A right-click on an empty place of the patch view opens the add-module menu.
TEST_F(EditorHost, RightClickOnTheCanvasOpensTheAddMenu) {
    std::unique_ptr<juce::AudioProcessorEditor> editor = shown_editor();
    ASSERT_TRUE(editor);
    to_patch_view(*editor);
    const auto before = keep_capture(*editor, "editor_patch_canvas.png");
    xdotool("mousemove 1050 500 click 3");
    EXPECT_TRUE(until([&] {
        return changed_pixels(before, keep_capture(*editor, "editor_add_menu.png")) > 2000;
    })) << "the menu shows";
    editor.reset();
}

// A drag from a free output to a free input in the patch view leaves exactly
// one new cable in the patch the host saves.
TEST_F(EditorHost, DraggingFromAnOutputToAnInputAddsOneCable) {
    std::unique_ptr<juce::AudioProcessorEditor> editor = shown_editor();
    ASSERT_TRUE(editor);
    to_patch_view(*editor);
    const auto cables = [&] {
        const std::string text = kept_patch();
        std::size_t n = 0;
        for (std::size_t i = text.find("to_port"); i != std::string::npos;
             i = text.find("to_port", i + 1))
            ++n;
        return n;
    };
    const auto tune = kel_host_test::offscreen_knob(1200, 600, "OscA", "tune");
    ASSERT_TRUE(tune);
    const std::size_t before = cables();
    add_a_cable();
    ASSERT_TRUE(until([&] { return cables() > before; })) << before;
    // A frame after the drop's: the pointer goes onto a knob and the knob
    // shows it. Every cable the drag made is kept by then.
    const Watched tune_area = knob_and_name(*tune);
    xdotool("mousemove " + std::to_string(static_cast<int>(tune->centre_x())) + " " +
            std::to_string(static_cast<int>(tune->centre_y())));
    ASSERT_TRUE(until([&] { return tune_area.changed() > 0; })) << "no frame after the drop";
    keep_capture(*editor, "editor_new_cable.png");
    EXPECT_EQ(cables(), (before == 0 ? std::size_t{15} : before + 1)) << before;
    editor.reset();
}

// An editor drawn off screen at 1200 × 600 with a patch published as the
// playing one, its patch view shown: where it places the voice area's panels
// is where the real window shows them.
struct OffscreenPanels {
    OffscreenPanels(const rovivev::patch::Patch& patch, const char* name)
        : off(1200, 600, patch, name) {
        off.window().show_patch = true;
        off.settle();
        const kelplugin::editor::patch::PatchView& v = view();
        if (!v.patch || !v.area_rects[0])
            return;
        area = *v.area_rects[0];
        zoom = v.zoom;
        panels = kelplugin::editor::canvas::placed_panels(
            *v.patch, kelplugin::editor::patch::layout(*v.patch, rovivev::patch::Area::voice),
            area.min + kelvane_ui::gui::Vec2{10, 10} - v.scroll[0], zoom);
    }
    kelplugin::editor::patch::PatchView& view() const { return off.window().patch_view; }
    // A module's panel; an empty rectangle when it has none.
    kelvane_ui::gui::Rect rect_of(std::uint32_t id) const {
        const kelplugin::editor::canvas::PlacedPanel* p =
            kelplugin::editor::canvas::panel_of(panels, id);
        EXPECT_NE(p, nullptr) << id;
        return p != nullptr ? p->rect : kelvane_ui::gui::Rect{};
    }

    mutable kel_host_test::OffscreenEditor off;
    kelvane_ui::gui::Rect area;
    float zoom = 1;
    std::vector<kelplugin::editor::canvas::PlacedPanel> panels;
};

// Gives the formula field of a formula module's panel in the real window the
// keys. Its top edge is drawn lighter while the pointer is on it and in the
// accent once it takes the keys; tooltips lie lower. A click right of the
// field's text puts the cursor at its end.
void click_into_formula(kelvane_ui::gui::Rect panel, float zoom) {
    using kelvane_ui::gui::Rect;
    const Rect field = Rect::from_min_size(panel.min + kelvane_ui::gui::Vec2{8, 19} * zoom,
                                           {panel.width() - 16 * zoom, 16 * zoom});
    const auto top_edge = [&] {
        return Watched{static_cast<int>(field.min.x) + 4, static_cast<int>(field.min.y) - 1,
                       static_cast<int>(field.width()) - 8, 3};
    };
    const Watched unhovered = top_edge();
    xdotool("mousemove " + std::to_string(std::lround(field.center().x)) + " " +
            std::to_string(std::lround(field.center().y)));
    ASSERT_TRUE(until([&] { return unhovered.changed() > 0; }))
        << "the field never showed the pointer on it";
    const Watched hovered = top_edge();
    xdotool("click 1");
    ASSERT_TRUE(until([&] { return hovered.changed() >= static_cast<std::size_t>(hovered.width); }))
        << "the field never took the keys";
}

// The special panels in the real window: a sweep across the sequencer's bars,
// a formula typed and handed over with Return, and a table picked from the
// wavetable picture's pop-up all reach the patch the host saves. Where things
// lie comes from the same editor laid out off screen.
TEST_F(EditorHost, SpecialPanelsEditThePatch) {
    namespace canvas = kelplugin::editor::canvas;
    namespace gui = kelvane_ui::gui;
    using kelvane_ui::testing::FrameDriver;
    using rovivev::patch::Area;
    rovivev::patch::Patch made;
    const std::uint32_t seq =
        made.add_module(*rovivev::manifest::spec("kel/Seq"), Area::voice, 0, 0, "Seq");
    const std::uint32_t expr =
        made.add_module(*rovivev::manifest::spec("kel/Expr"), Area::voice, 17, 0, "Expr");
    const std::uint32_t wave =
        made.add_module(*rovivev::manifest::spec("kel/Wavetable"), Area::voice, 34, 0, "Wave");
    ASSERT_TRUE(keep_patch(made.to_json(), "/patches/Special.json"));

    OffscreenPanels placed(made, "Special");
    kel_host_test::OffscreenEditor& off = placed.off;
    kelplugin::editor::patch::PatchView& view = placed.view();
    ASSERT_FALSE(placed.panels.empty());
    const gui::Rect area = placed.area;
    const float zoom = placed.zoom;
    const gui::Rect seq_panel = placed.rect_of(seq), expr_panel = placed.rect_of(expr),
                    wave_panel = placed.rect_of(wave);
    for (const gui::Rect& r : {seq_panel, expr_panel, wave_panel})
        ASSERT_TRUE(area.contains(r.min) && area.contains(r.max)) << "every panel in view";
    const gui::Rect picture = canvas::picture_rect(wave_panel, zoom);

    // The pop-up's "FM" row: probed off screen, a click at each height under
    // the picture until one picks table 5.
    std::optional<float> fm_y;
    const auto click_off = [&](gui::Vec2 p) {
        off.frame({FrameDriver::move(p)});
        off.frame({FrameDriver::press(p)});
        off.frame({FrameDriver::release(p)});
        off.frame();
    };
    // The table a click at a height picks; 0 for none, as table 0 plays and
    // cannot be picked.
    const auto picks = [&](float y) {
        click_off(picture.center());
        click_off({picture.center().x, y});
        const int table = canvas::current_table(*view.patch, 0, wave);
        if (table == 0)
            click_off({area.max.x - 5, area.max.y - 5});
        view.patch->set_param(0, wave, canvas::table_knob, 0.0f);
        return table;
    };
    // The rows lie in table order: coarse steps down, then back in fine ones.
    for (float y = picture.max.y + 2; !fm_y && y < picture.max.y + 300; y += 10) {
        int t = picks(y);
        if (t == 5)
            fm_y = y;
        for (float back = y - 3; t > 5 && !fm_y && back > y - 60; back -= 3)
            if ((t = picks(back)) == 5)
                fm_y = back;
        if (t > 5)
            break;
    }
    ASSERT_TRUE(fm_y) << "no row of the pop-up picks FM";

    std::unique_ptr<juce::AudioProcessorEditor> editor = shown_editor();
    ASSERT_TRUE(editor);
    to_patch_view(*editor);
    keep_capture(*editor, "editor_special_panels_before.png");
    const auto move = [](gui::Vec2 p) {
        xdotool("mousemove " + std::to_string(std::lround(p.x)) + " " +
                std::to_string(std::lround(p.y)));
    };

    // The sweep: pressed on the first bar, across every bar at its own
    // height, released on the last. A frame sets only the step under the
    // pointer, so the pointer moves on once the screen shows the bar it is on
    // drawn to its height: a slow frame skips no bar.
    const auto level = [](std::size_t s) { return 0.1f + 0.05f * static_cast<float>(s); };
    const auto on_bar = [&](std::size_t s) {
        const gui::Rect bar = canvas::step_cells(seq_panel, zoom, s).bar;
        return gui::Vec2{bar.center().x, bar.max.y - bar.height() * level(s)};
    };
    // In the column through the bar's middle: the empty bar's colour (as at
    // its top) two pixels above the level's edge, another two below it.
    const auto drawn_to_level = [&](std::size_t s) {
        const gui::Rect bar = canvas::step_cells(seq_panel, zoom, s).bar;
        const int x = static_cast<int>(std::lround(bar.center().x));
        const int top = static_cast<int>(std::floor(bar.min.y));
        const auto column =
            kel_testing::capture_screen(x, top, 1, static_cast<int>(std::ceil(bar.max.y)) - top);
        const auto colour = [&](float y) {
            const int row = static_cast<int>(std::floor(y)) - top;
            if (row < 0 || row >= column.height)
                return std::array<int, 3>{-1, -1, -1};
            const std::uint8_t* p = &column.rgb[3 * static_cast<std::size_t>(row)];
            return std::array<int, 3>{p[0], p[1], p[2]};
        };
        const float edge = on_bar(s).y;
        const auto empty = colour(bar.min.y + 2.5f);
        return empty[0] >= 0 && colour(edge - 2.0f) == empty && colour(edge + 2.0f) != empty &&
               colour(edge + 2.0f)[0] >= 0;
    };
    std::optional<std::size_t> not_drawn;
    move(on_bar(0));
    xdotool("mousedown 1");
    for (std::size_t s = 0; s < canvas::sequencer_steps && !not_drawn; ++s) {
        if (s > 0)
            move(on_bar(s));
        if (!until([&] { return drawn_to_level(s); }))
            not_drawn = s;
    }
    xdotool("mouseup 1");
    ASSERT_FALSE(not_drawn) << "bar " << *not_drawn << " never showed its level";
    keep_capture(*editor, "editor_special_panels_swept.png");
    const auto read = [&] {
        auto kept = rovivev::patch::Patch::from_json(kept_patch());
        return kept ? std::optional(std::move(kept.value())) : std::nullopt;
    };
    // The steps are kept once a frame has taken the release; a pointer that
    // moved on before would draw on in that frame. The last step is within
    // half a step of levels of its own once kept.
    const std::size_t last = canvas::sequencer_steps - 1;
    ASSERT_TRUE(until([&] {
        const auto p = read();
        const auto v = p ? p->param(0, seq, canvas::step_level(last)) : std::nullopt;
        return v && std::abs(*v - level(last)) < 0.025f;
    })) << kept_patch();

    // The formula: a term typed after the field's text once the field has
    // the keys (the tooltips, the field's own and the last bar's, lie lower
    // than its edge), then Return.
    const std::string formula = "x1 * k1 + 0.25";
    click_into_formula(expr_panel, zoom);
    if (HasFatalFailure())
        return;
    xdotool("type --delay 20 ' + 0.25'");
    xdotool("key Return");
    // Return hands the formula over; the table's pop-up comes after.
    ASSERT_TRUE(until([&] {
        const auto p = read();
        const auto* m = p ? p->find(expr) : nullptr;
        return m != nullptr && m->text == formula;
    })) << kept_patch();

    // The table: the picture opens the pop-up, "FM" picks table 5. The pop-up
    // shows once it is drawn over most of the stretch of its "FM" row (the
    // field's tooltip, which may come meanwhile, ends above it); a pop-up
    // takes the pointer from the frame after the one that first draws it, so
    // only then does the pointer go onto the row, which lights up under it
    // before the click. The pick closes the pop-up.
    const auto fm_row = [&] {
        return Watched{static_cast<int>(picture.center().x) - 40, static_cast<int>(*fm_y) - 5, 80,
                       10};
    };
    const Watched closed = fm_row();
    move(picture.center());
    xdotool("click 1");
    ASSERT_TRUE(until([&] { return closed.drawn_over(); })) << "the pop-up shows";
    keep_capture(*editor, "editor_special_panels_tables.png");
    ASSERT_TRUE(move_seen(picture.center().x, *fm_y, picture.center().x, *fm_y, 6))
        << "the row under the pointer never lit up";
    const Watched lit_row = fm_row();
    xdotool("click 1");
    ASSERT_TRUE(until([&] {
        const auto p = read();
        return p && canvas::current_table(*p, 0, wave) == 5;
    })) << kept_patch();
    ASSERT_TRUE(until([&] { return lit_row.drawn_over(); })) << "the pop-up never closed";
    move({area.max.x - 5, area.max.y - 5});
    keep_capture(*editor, "editor_special_panels.png");

    // Each bar is a few pixels tall per step of level: a pixel's rounding.
    const float bar_height = canvas::step_cells(seq_panel, zoom, 0).bar.height();
    ASSERT_TRUE(until([&] {
        const auto p = read();
        const auto* m = p ? p->find(expr) : nullptr;
        return m != nullptr && m->text == formula && canvas::current_table(*p, 0, wave) == 5;
    })) << kept_patch();
    const auto kept = read();
    ASSERT_TRUE(kept);
    for (std::size_t s = 0; s < canvas::sequencer_steps; ++s)
        EXPECT_NEAR(kept->param(0, seq, canvas::step_level(s)).value_or(-1), level(s),
                    1.5f / bar_height)
            << "step " << s;
    EXPECT_EQ(kept->find(expr)->text, formula);
    EXPECT_EQ(kept->param(0, wave, canvas::table_knob), 5.0f);
    editor.reset();
}

// A run of some of this program's tests (a gtest filter) in a process of its
// own, on another X display, with `more` in its environment: its wait status,
// none when it didn't end, and what it printed, kept in `output`.
struct RunAlone {
    std::optional<int> status;
    std::string output;
};

RunAlone run_alone(const std::string& tests, const std::string& display,
                   std::vector<std::string> more, const std::filesystem::path& output) {
    std::vector<std::string> entries{"DISPLAY=" + display};
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        if (entry.rfind("DISPLAY=", 0) != 0 && entry.rfind("ASAN_OPTIONS=", 0) != 0)
            entries.push_back(entry);
    }
    for (std::string& entry : more)
        entries.push_back(std::move(entry));
    std::vector<char*> envp;
    for (std::string& entry : entries)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::string self = "/proc/self/exe";
    std::string filter = "--gtest_filter=" + tests;
    std::vector<char*> argv{self.data(), filter.data(), nullptr};
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&files, 1, 2);
    pid_t run = -1;
    const int spawned = posix_spawn(&run, self.c_str(), &files, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&files);
    if (spawned != 0)
        return {std::nullopt, "the run didn't start"};
    // Each of its waits may take the whole deadline.
    const auto status = kel_testing::wait_for_exit(run, 4 * kel_testing::wait_deadline);
    return {status, read_file(output)};
}

// Opened under a window manager that sets the work area (openbox), the
// plug-in's editor starts no child process in the host: the framework used to
// fork the host to ask the desktop's settings for the display's scale. The
// test runs itself again on a display of its own that openbox manages, with a
// library preloaded that writes down every child process, and there only
// opens the editor and waits until it shows.
TEST_F(EditorHost, UnderAWindowManagerTheHostStartsNoChildProcess) {
    if (std::getenv("KEL_CHILD_LOG") != nullptr) {
        EXPECT_TRUE(shown_editor());
        return;
    }
    if (!kel_testing::has_openbox())
        GTEST_SKIP() << "no openbox";
    const auto children = data.path() / "children.txt";
    ASSERT_TRUE(kel_testing::child_log_works(KEL_CHILD_LOG_LIBRARY, children))
        << "the preloaded library writes nothing down";
    kel_testing::OwnDisplay own;
    ASSERT_TRUE(own.manage()) << "openbox didn't take a screen of the test's own";

    const RunAlone run =
        run_alone("EditorHost.UnderAWindowManagerTheHostStartsNoChildProcess", own.display,
                  kel_testing::child_log_environment(KEL_CHILD_LOG_LIBRARY, children),
                  data.path() / "run.txt");
    ASSERT_TRUE(run.status) << "the run on the managed display didn't end\n" << run.output;
    EXPECT_TRUE(WIFEXITED(*run.status) && WEXITSTATUS(*run.status) == 0) << run.output;
    EXPECT_EQ(kel_testing::child_log_text(children), "");
}

// A second edit controller of the loaded module, joined to the host's
// component the way a host joins them, for a view a test hosts itself; it is
// ended as a host ends a controller (it stops listening to the plug-in).
struct SecondController {
    explicit SecondController(Steinberg::Vst::IComponent* component) : theirs(component) {
        using namespace Steinberg;
        module = dlopen(KEL_BUNDLE "/Contents/x86_64-linux/kelplugin.so", RTLD_NOW | RTLD_NOLOAD);
        auto get_factory =
            module != nullptr
                ? reinterpret_cast<IPluginFactory* (*)()>(dlsym(module, "GetPluginFactory"))
                : nullptr;
        if (get_factory == nullptr)
            return;
        IPtr<IPluginFactory> factory(get_factory(), false);
        TUID cid{};
        Vst::IEditController* raw = nullptr;
        if (component->getControllerClassId(cid) != kResultOk ||
            factory->createInstance(cid, Vst::IEditController::iid,
                                    reinterpret_cast<void**>(&raw)) != kResultOk)
            return;
        controller = IPtr<Vst::IEditController>(raw, false);
        ours = FUnknownPtr<Vst::IConnectionPoint>(controller);
        if (!ours || !theirs) {
            controller = nullptr;
            return;
        }
        ours->connect(theirs);
        theirs->connect(ours);
    }
    ~SecondController() {
        if (controller) {
            theirs->disconnect(ours);
            ours->disconnect(theirs);
            controller->terminate();
        }
        if (module != nullptr)
            dlclose(module);
    }
    // The editor's view; none when the controller isn't there.
    Steinberg::IPtr<Steinberg::IPlugView> view() {
        if (!controller)
            return nullptr;
        return Steinberg::IPtr<Steinberg::IPlugView>(
            controller->createView(Steinberg::Vst::ViewType::kEditor), false);
    }

    void* module = nullptr;
    Steinberg::IPtr<Steinberg::Vst::IEditController> controller;
    Steinberg::FUnknownPtr<Steinberg::Vst::IConnectionPoint> ours, theirs;
};

// A parent window of a kind other than X11's is refused, not fatal.
TEST_F(EditorHost, AnUnsupportedParentIsRefused) {
    using namespace Steinberg;
    SecondController second(component());
    IPtr<IPlugView> view = second.view();
    ASSERT_TRUE(view);
    EXPECT_EQ(view->isPlatformTypeSupported(kPlatformTypeHWND), kResultFalse);
    EXPECT_EQ(view->isPlatformTypeSupported(kPlatformTypeX11EmbedWindowID), kResultTrue);
    int not_a_window = 0;
    EXPECT_NE(view->attached(&not_a_window, kPlatformTypeHWND), kResultOk);
    EXPECT_NE(view->attached(nullptr, kPlatformTypeX11EmbedWindowID), kResultOk);
}

// A black window of the test's as large as the screen, at its top-left, for a
// host's editor to go into: a host's window never takes the sizes its editor
// is asked, only those the editor answers.
struct ScreenWindow final : juce::Component {
    ScreenWindow() {
        setOpaque(true);
        const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
        setBounds(display != nullptr ? display->totalArea : juce::Rectangle<int>{1, 1});
        addToDesktop(0);
        setVisible(true);
    }
    void paint(juce::Graphics& g) override { g.fillAll(juce::Colours::black); }
};

// A host of the plug-in's view of the test's own, in place of JUCE's: the
// view goes into a window of the test's as large as the screen, and its frame
// serves the run loop the view asks for from the test's message loop and
// takes the view's resize requests without answering them.
class OwnViewHost final : public Steinberg::IPlugFrame, public Steinberg::Linux::IRunLoop {
public:
    explicit OwnViewHost(Steinberg::IPlugView& view) : view_(view) {
        view_.setFrame(this);
        attach();
    }
    ~OwnViewHost() {
        remove();
        view_.setFrame(nullptr);
        for (const auto& [fd, handler] : handlers_)
            juce::LinuxEventLoop::unregisterFdCallback(fd);
    }
    bool attached() const { return attached_; }
    // Takes the view out of the window, keeping the view, as a host hiding
    // it may; and puts it back.
    void remove() {
        if (std::exchange(attached_, false))
            view_.removed();
    }
    bool attach() {
        if (!attached_)
            attached_ =
                view_.attached(window_.getWindowHandle(),
                               Steinberg::kPlatformTypeX11EmbedWindowID) == Steinberg::kResultOk;
        return attached_;
    }
    // Destroys the window the view is in, before telling the view, as a host
    // closing its plug-in window may: the editor's window goes with it.
    void destroy_window() { window_.removeFromDesktop(); }
    // The window the view goes into.
    unsigned long window() const {
        return reinterpret_cast<unsigned long>(window_.getWindowHandle());
    }

    Steinberg::tresult PLUGIN_API resizeView(Steinberg::IPlugView*, Steinberg::ViewRect*) override {
        return Steinberg::kResultTrue;
    }
    Steinberg::tresult PLUGIN_API registerEventHandler(
        Steinberg::Linux::IEventHandler* handler, Steinberg::Linux::FileDescriptor fd) override {
        if (handler == nullptr)
            return Steinberg::kInvalidArgument;
        handlers_[fd] = handler;
        juce::LinuxEventLoop::registerFdCallback(fd, [this](int ready) {
            if (auto at = handlers_.find(ready); at != handlers_.end())
                at->second->onFDIsSet(ready);
        });
        return Steinberg::kResultTrue;
    }
    Steinberg::tresult PLUGIN_API
    unregisterEventHandler(Steinberg::Linux::IEventHandler* handler) override {
        for (auto at = handlers_.begin(); at != handlers_.end();) {
            if (at->second != handler) {
                ++at;
                continue;
            }
            juce::LinuxEventLoop::unregisterFdCallback(at->first);
            at = handlers_.erase(at);
        }
        return Steinberg::kResultTrue;
    }
    Steinberg::tresult PLUGIN_API registerTimer(Steinberg::Linux::ITimerHandler*,
                                                Steinberg::Linux::TimerInterval) override {
        return Steinberg::kNotImplemented;
    }
    Steinberg::tresult PLUGIN_API unregisterTimer(Steinberg::Linux::ITimerHandler*) override {
        return Steinberg::kNotImplemented;
    }
    // The test owns this object: counting references does nothing.
    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override {
        using Steinberg::FUnknownPrivate::iidEqual;
        if (iidEqual(iid, Steinberg::IPlugFrame::iid) || iidEqual(iid, Steinberg::FUnknown::iid))
            *obj = static_cast<Steinberg::IPlugFrame*>(this);
        else if (iidEqual(iid, Steinberg::Linux::IRunLoop::iid))
            *obj = static_cast<Steinberg::Linux::IRunLoop*>(this);
        else
            *obj = nullptr;
        return *obj != nullptr ? Steinberg::kResultOk : Steinberg::kNoInterface;
    }
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }

private:
    Steinberg::IPlugView& view_;
    ScreenWindow window_;
    bool attached_ = false;
    std::map<int, Steinberg::Linux::IEventHandler*> handlers_;
};

// The plug-in's view in a host of the test's own, and the editor's window in
// the host's, for a test that sizes or moves that window as the X server may.
struct HostedView {
    explicit HostedView(Steinberg::Vst::IComponent* component)
        : second(component), view(second.view()) {
        if (!view)
            return;
        host = std::make_unique<OwnViewHost>(*view);
        if (!host->attached())
            return;
        kel_testing::keep_gl_driver_loaded();
        if (const auto windows = kel_testing::child_windows(host->window()); windows.size() == 1)
            editor_window = windows[0];
    }
    // Whether the view is in the host's window, and that window found.
    bool ready() const { return editor_window != 0; }

    SecondController second;
    Steinberg::IPtr<Steinberg::IPlugView> view;
    std::unique_ptr<OwnViewHost> host;
    unsigned long editor_window = 0;
};

// Whether the editor, at the screen's top-left, shows at this whole size: no
// black at its bottom-right corner, and the title bar's settings icon (light
// grey on the bar) at its right end.
bool drawn_whole(int width, int height) {
    const auto corner = kel_testing::capture_screen(width - 40, height - 40, 40, 40);
    const auto icon = kel_testing::capture_screen(width - 48, 12, 40, 40);
    if (corner.rgb.size() != 3 * 40 * 40 || icon.rgb.empty())
        return false;
    std::size_t light = 0;
    for (std::size_t i = 0; i + 2 < corner.rgb.size(); i += 3)
        if (corner.rgb[i] == 0 && corner.rgb[i + 1] == 0 && corner.rgb[i + 2] == 0)
            return false;
    for (std::size_t i = 0; i + 2 < icon.rgb.size(); i += 3)
        light += icon.rgb[i] >= 0x80 && icon.rgb[i + 1] >= 0x80 && icon.rgb[i + 2] >= 0x80;
    return light >= 8;
}

// The sizes a host gives the editor while it runs are held between the
// smallest editor and the screen, as a saved size is. The JUCE host's editor
// asks the plug-in's size check when it is resized and takes the answer; a
// host of the test's own asks it, then calls onSize with the size it asked
// about, as a host that doesn't take the answer does, and the view keeps to
// the answer all the same. 65535 × 65535 was answered as it came and ended
// the host in its GL thread. But for the first, each size grows the editor,
// so what shows at its right end and its foot was drawn at that size.
TEST_F(EditorHost, AHostsSizeIsHeldWithinTheScreen) {
    using namespace Steinberg;
    const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    ASSERT_NE(display, nullptr);
    const int screen_w = std::max(display->userArea.getWidth(), 1120);
    const int screen_h = std::max(display->userArea.getHeight(), 580);
    struct Case {
        int asked_w, asked_h, kept_w, kept_h;
    };
    const std::vector<Case> cases{
        {300, 200, 1120, 580}, {1400, 800, 1400, 800}, {65535, 65535, screen_w, screen_h}};
    const auto trace = [](const Case& c) {
        return std::to_string(c.asked_w) + "x" + std::to_string(c.asked_h);
    };

    {
        ScreenWindow window;
        std::unique_ptr<juce::AudioProcessorEditor> editor(plugin->createEditor());
        ASSERT_TRUE(editor);
        window.addAndMakeVisible(*editor);
        kel_testing::keep_gl_driver_loaded();
        for (const Case& c : cases) {
            SCOPED_TRACE("the JUCE host, " + trace(c));
            editor->setSize(c.asked_w, c.asked_h);
            EXPECT_TRUE(until([&] {
                return editor->getWidth() == c.kept_w && editor->getHeight() == c.kept_h &&
                       drawn_whole(c.kept_w, c.kept_h);
            })) << editor->getWidth()
                << "x" << editor->getHeight();
        }
        keep_capture(*editor, "editor_host_asked_65535.png");
    }

    SecondController second(component());
    IPtr<IPlugView> view = second.view();
    ASSERT_TRUE(view);
    OwnViewHost host(*view);
    ASSERT_TRUE(host.attached());
    for (const Case& c : cases) {
        SCOPED_TRACE("onSize, " + trace(c));
        ViewRect answer{0, 0, c.asked_w, c.asked_h};
        EXPECT_EQ(view->checkSizeConstraint(&answer), kResultTrue);
        EXPECT_EQ(answer.getWidth(), c.kept_w);
        EXPECT_EQ(answer.getHeight(), c.kept_h);
        ViewRect asked{0, 0, c.asked_w, c.asked_h};
        EXPECT_EQ(view->onSize(&asked), kResultTrue);
        ViewRect now{};
        EXPECT_TRUE(until([&] {
            return view->getSize(&now) == kResultTrue && now.getWidth() == c.kept_w &&
                   now.getHeight() == c.kept_h && drawn_whole(c.kept_w, c.kept_h);
        })) << now.getWidth()
            << "x" << now.getHeight();
    }
    keep_png(kel_testing::capture_screen(0, 0, screen_w, screen_h), "editor_on_size_65535.png");
}

// A size the X server gives the editor's window, which the host that embeds
// it or any other X client may ask for, holds the editor between the smallest
// editor and the screen as a host's sizes do: the editor, its GL surface and
// its layout keep to that whatever size the window has, and follow the window
// when it shrinks again. A host that resized the window it embeds the editor
// in, and the editor's with it, to 32767 × 32767 grew the editor without
// bound and ended in its repaint; shrunk again, the host showed the corner of
// an editor laid out thousands of pixels wide. What shows at the editor's
// right end and its foot was drawn at each size that the window shows whole.
TEST_F(EditorHost, AWindowSizeFromTheXServerIsHeldWithinTheScreen) {
    using namespace Steinberg;
    const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    ASSERT_NE(display, nullptr);
    const int screen_w = std::max(display->userArea.getWidth(), 1120);
    const int screen_h = std::max(display->userArea.getHeight(), 580);
    struct Case {
        unsigned int given_w, given_h;
        int kept_w, kept_h;
    };
    const std::vector<Case> cases{{32767, 32767, screen_w, screen_h},
                                  {1400, 800, 1400, 800},
                                  {32767, 700, screen_w, 700},
                                  {300, 200, 1120, 580},
                                  {1400, 800, 1400, 800}};

    HostedView hosted(component());
    ASSERT_TRUE(hosted.ready());
    const IPtr<IPlugView>& view = hosted.view;
    // The editor's window in the host's, and its GL surface's in that.
    const unsigned long editor_window = hosted.editor_window;
    std::vector<unsigned long> gl_windows;
    ASSERT_TRUE(until([&] {
        gl_windows = kel_testing::child_windows(editor_window);
        return gl_windows.size() == 1;
    })) << gl_windows.size()
        << " windows in the editor's";

    for (const Case& c : cases) {
        const std::string given = std::to_string(c.given_w) + "x" + std::to_string(c.given_h);
        SCOPED_TRACE(given);
        const std::array<int, 2> given_size{static_cast<int>(c.given_w),
                                            static_cast<int>(c.given_h)};
        const bool shown_whole =
            static_cast<int>(c.given_w) >= c.kept_w && static_cast<int>(c.given_h) >= c.kept_h;
        ViewRect now{};
        std::optional<std::array<int, 2>> surface;
        EXPECT_TRUE(until([&] {
            // The last size asked for wins, and the framework sizes the window
            // to its component again after its first repaint, which may come
            // after the test's size: the size is asked until the window has it.
            if (kel_testing::window_size(editor_window) != given_size) {
                kel_testing::resize_window(editor_window, c.given_w, c.given_h);
                return false;
            }
            surface = kel_testing::window_size(gl_windows[0]);
            return view->getSize(&now) == kResultTrue && now.getWidth() == c.kept_w &&
                   now.getHeight() == c.kept_h &&
                   surface == std::array<int, 2>{c.kept_w, c.kept_h} &&
                   (!shown_whole || drawn_whole(c.kept_w, c.kept_h));
        })) << "editor "
            << now.getWidth() << "x" << now.getHeight() << ", GL surface "
            << (surface ? std::to_string((*surface)[0]) + "x" + std::to_string((*surface)[1])
                        : "gone");
        keep_png(kel_testing::capture_screen(0, 0, screen_w, screen_h),
                 "editor_x_sized_" + given + ".png");
    }
}

// With no window manager running, the editor opens, takes sizes from the X
// server and closes in a host that leaves Xlib's default error handler in
// place, which ends the host at any X error: the framework's window code used
// window manager atoms that don't exist there, and a host without an error
// handler of its own ended with BadAtom as the editor opened. The test runs
// itself and the test above again on a display of its own with no window
// manager, with no X error handler; there this one opens the editor in the
// JUCE host and waits until it shows.
TEST_F(EditorHost, WithNoWindowManagerTheEditorRaisesNoXError) {
    if (std::getenv(xlib_errors_end_the_run) != nullptr) {
        EXPECT_TRUE(shown_editor());
        return;
    }
    kel_testing::OwnDisplay own;
    if (own.display.empty())
        GTEST_SKIP() << "no X server of the test's own";
    const RunAlone run = run_alone("EditorHost.AWindowSizeFromTheXServerIsHeldWithinTheScreen:"
                                   "EditorHost.WithNoWindowManagerTheEditorRaisesNoXError",
                                   own.display, {std::string(xlib_errors_end_the_run) + "=1"},
                                   data.path() / "run.txt");
    ASSERT_TRUE(run.status) << "the run on the bare display didn't end\n" << run.output;
    EXPECT_TRUE(WIFEXITED(*run.status) && WEXITSTATUS(*run.status) == 0) << run.output;
    EXPECT_EQ(run.output.find("X Error"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("[  PASSED  ] 2 tests"), std::string::npos) << run.output;
}

// A host that destroys the window the editor lies in before it takes the view
// out (as a GTK host closing its plug-in window may) ends nothing, though its
// X error handler ends it on any error, as GTK's does: the editor's own window
// went with the host's, and the framework's requests on it (taking it away,
// its focus, its place) meet a window gone. Opened and closed so, again and
// again, in a run that leaves Xlib's error handler in place.
TEST_F(EditorHost, AHostWindowDestroyedUnderTheEditorEndsNothing) {
    if (std::getenv(xlib_errors_end_the_run) != nullptr) {
        SecondController second(component());
        for (int round = 0; round < 10; ++round) {
            SCOPED_TRACE("round " + std::to_string(round));
            const Steinberg::IPtr<Steinberg::IPlugView> view = second.view();
            ASSERT_TRUE(view);
            OwnViewHost host(*view);
            ASSERT_TRUE(host.attached());
            kel_testing::keep_gl_driver_loaded();
            ASSERT_TRUE(shows_panel_fill()) << "the editor never showed";
            host.destroy_window();
            // What a host may still tell the view before it takes it out.
            Steinberg::ViewRect size{0, 0, 900 + 10 * round, 600};
            view->onSize(&size);
            view->onFocus(true);
        }
        return;
    }
    kel_testing::OwnDisplay own;
    if (own.display.empty())
        GTEST_SKIP() << "no X server of the test's own";
    const RunAlone run =
        run_alone("EditorHost.AHostWindowDestroyedUnderTheEditorEndsNothing", own.display,
                  {std::string(xlib_errors_end_the_run) + "=1"}, data.path() / "run.txt");
    ASSERT_TRUE(run.status) << "the run didn't end\n" << run.output;
    EXPECT_TRUE(WIFEXITED(*run.status) && WEXITSTATUS(*run.status) == 0) << run.output;
    EXPECT_EQ(run.output.find("X Error"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("[  PASSED  ] 1 test"), std::string::npos) << run.output;
}

// The kept patch file, read.
std::optional<rovivev::patch::Patch> saved_patch(const std::string& state) {
    const auto text = kept_patch_text(state);
    if (!text)
        return std::nullopt;
    auto patch = rovivev::patch::Patch::from_json(*text);
    if (!patch)
        return std::nullopt;
    return std::move(patch).value();
}

// A knob dragged 60 points up turns 60/150 of its range further; its menu's
// "Put it on a macro" and the first macro put it on that macro. Both reach
// the patch the host saves.
TEST_F(EditorHost, DraggingAKnobAndPuttingItOnAMacroReachTheSavedPatch) {
    // Where the knobs lie once the patch view has fitted the default voice.
    const auto res = kel_host_test::offscreen_knob(1200, 600, "FltLadder", "res");
    const auto tune = kel_host_test::offscreen_knob(1200, 600, "OscA", "tune");
    ASSERT_TRUE(res && tune);
    std::unique_ptr<juce::AudioProcessorEditor> editor = shown_editor();
    ASSERT_TRUE(editor);
    to_patch_view(*editor);
    // A fresh instance keeps no patch file until the first edit: it plays the
    // default patch.
    const rovivev::patch::Patch& before = kelplugin::default_patch();
    ASSERT_NE(before.find(res->module), nullptr);
    const rovivev::spec::Spec* ladder = rovivev::manifest::spec(before.find(res->module)->kind);
    ASSERT_NE(ladder, nullptr);
    const rovivev::spec::ParamSpec& res_spec = ladder->params[res->param];
    const float start =
        res_spec.position(before.param(0, res->module, res->param).value_or(res_spec.default_));
    ASSERT_LT(start, 0.55f) << "room to turn up";

    const auto at = [](float x, float y) {
        return std::to_string(static_cast<int>(x)) + " " + std::to_string(static_cast<int>(y));
    };
    const float x = res->centre_x();
    const float y = res->centre_y();
    // The pointer first rests on the knob until the knob shows it is there
    // (its value in place of its name, its panel lit); then each step up
    // waits for the knob's face to turn.
    const Watched res_area = knob_and_name(*res);
    xdotool("mousemove " + at(x, y));
    ASSERT_TRUE(until([&] { return res_area.changed() > 0; }))
        << "the knob never showed the pointer on it";
    const int face = static_cast<int>((res->right - res->left) / 2);
    xdotool("mousedown 1");
    int up = 10;
    while (up <= 60 && move_seen(x, y - static_cast<float>(up), x, y, face))
        up += 10;
    xdotool("mouseup 1");
    ASSERT_GT(up, 60) << "the knob never turned " << up << " points up";
    keep_capture(*editor, "editor_knob_dragged.png");
    const auto turned = [&] {
        const auto p = saved_patch(saved_state());
        const auto v = p ? p->param(0, res->module, res->param) : std::nullopt;
        return v ? res_spec.position(*v) : start;
    };
    ASSERT_TRUE(until([&] { return turned() > start + 0.2f; })) << start;
    EXPECT_NEAR(turned(), start + 60.0f / 150.0f, 0.05f);

    // The menu opens at the pointer: a line naming the knob, then "Put it on a
    // macro", whose sub-menu opens beside it and lists the free macros,
    // "Macro 1" first, one row apart; it reaches the window's foot, so it
    // lies higher than that row, "Macro 1" 45 points above it. A menu takes
    // the pointer only from the frame after the one that first draws it, so
    // each move waits for the menu it opened to be drawn over most of where
    // it lies (hovering the knob's panel also lights it, so changes there
    // alone don't tell), and a row only then lights up under the pointer.
    ASSERT_TRUE(before.morphs_of(0, tune->module, tune->param).empty());
    const float tx = tune->centre_x();
    const float row = tune->centre_y() + 45.0f;
    const Watched menu_area{static_cast<int>(tx) + 10, static_cast<int>(tune->centre_y()) + 10, 120,
                            60};
    xdotool("mousemove " + at(tx, tune->centre_y()) + " click 3");
    ASSERT_TRUE(until([&] { return menu_area.drawn_over(); })) << "the knob's menu shows";
    keep_capture(*editor, "editor_knob_menu.png");
    const Watched submenu_area{static_cast<int>(tx) + 165, static_cast<int>(row) - 45, 80, 55};
    xdotool("mousemove " + at(tx + 60.0f, row));
    ASSERT_TRUE(until([&] { return submenu_area.drawn_over(); })) << "the macro sub-menu shows";
    keep_capture(*editor, "editor_knob_submenu_open.png");
    // Right into the sub-menu along the row, then up to its first line: each
    // move waits for the line under the pointer to light up.
    ASSERT_TRUE(move_seen(tx + 180.0f, row, tx + 180.0f, row, 6))
        << "the sub-menu's row never lit up";
    ASSERT_TRUE(move_seen(tx + 180.0f, row - 45.0f, tx + 180.0f, row - 45.0f, 6))
        << "the sub-menu's first line never lit up";
    keep_capture(*editor, "editor_knob_submenu.png");
    // The pick closes both menus in the frame that makes it: once they are
    // gone from the screen, every macro the click put the knob on is kept.
    const Watched open_submenu{submenu_area.x, submenu_area.y, submenu_area.width,
                               submenu_area.height};
    xdotool("click 1");
    const auto morphs = [&] {
        const auto p = saved_patch(saved_state());
        return p ? p->morphs_of(0, tune->module, tune->param)
                 : std::vector<rovivev::patch::KnobSpan>{};
    };
    ASSERT_TRUE(until([&] { return !morphs().empty(); }));
    ASSERT_TRUE(until([&] { return open_submenu.drawn_over(); })) << "the menus never closed";
    keep_capture(*editor, "editor_knob_on_macro.png");
    ASSERT_EQ(morphs().size(), 1u);
    EXPECT_EQ(morphs()[0].knob, 0u) << "the first macro";
    // The drag's value stays.
    EXPECT_NEAR(turned(), start + 60.0f / 150.0f, 0.05f);
    editor.reset();
}

// The host closes the editor while keys it hasn't read yet wait for it: it
// stood still (its message loop not running) from the keys to the close, as
// a host that is stopped or busy does. The keys reach the notes in order, and
// the notes are in the state saved after the close, also with a paste among
// them whose clipboard owner never answers (it pastes nothing). The notes
// are opened by the settings the editor starts with.
TEST_F(EditorHost, KeysUnreadWhenTheEditorClosesReachTheSavedState) {
    std::ofstream(data.path() / "settings.json")
        << R"({"no_update_check": true, "notes_open": true})";
    const struct {
        const char* what;
        const char* keys;
        bool silent_owner;
        const char* typed;
    } cases[] = {
        {"keys alone", "w x y z", false, "wxyz"},
        {"a paste from an owner that never answers among them", "a b ctrl+v c d", true, "abcd"},
    };
    std::string notes;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::optional<kel_testing::SilentClipboardOwner> silent;
        if (c.silent_owner) {
            silent.emplace();
            ASSERT_TRUE(silent->owns());
        }
        std::unique_ptr<juce::AudioProcessorEditor> editor = shown_editor();
        ASSERT_TRUE(editor);
        xdotool("mousemove 600 540 click 1");
        ASSERT_TRUE(until([&] {
            return kel_testing::has_keyboard_focus(
                reinterpret_cast<unsigned long>(editor->getWindowHandle()));
        })) << "the click gave the editor no keyboard";
        xdotool(std::string("key --delay 0 ") + c.keys);
        editor.reset();
        notes += c.typed;
        const auto saved = saved_patch(saved_state());
        ASSERT_TRUE(saved);
        EXPECT_EQ(saved->notes, notes);
    }
}

// A patch of a formula module and an oscillator named "VCO2", kept as the
// playing one, and the roads into their fields in the real window at
// 1200 × 600 showing its patch view, where the same editor drawn off screen
// places them.
struct TypedPatch {
    explicit TypedPatch(EditorHost& host) {
        using rovivev::patch::Area;
        expr = made.add_module(*rovivev::manifest::spec("kel/Expr"), Area::voice, 0, 0, "Expr");
        vco = made.add_module(*rovivev::manifest::spec("kel/VCO"), Area::voice, 17, 0, "VCO2");
        kept = host.keep_patch(made.to_json(), "/patches/Typed.json");
        placed.emplace(made, "Typed");
    }
    // Whether the plug-in plays it, and the panels were placed.
    bool ready() const { return kept && !placed->panels.empty(); }

    // A click right of the formula's text puts the cursor at its end.
    void into_formula() const { click_into_formula(placed->rect_of(expr), placed->zoom); }
    // A double-click on the title puts the rename field over it, the whole
    // name selected.
    void into_name() const {
        namespace gui = kelvane_ui::gui;
        const float z = placed->zoom;
        const gui::Vec2 origin = placed->rect_of(vco).min + gui::Vec2{6.0f, 2.5f} * z;
        const gui::Vec2 at = origin + gui::Vec2{8, 5} * z;
        const Watched title{static_cast<int>(origin.x), static_cast<int>(origin.y),
                            static_cast<int>(40 * z), static_cast<int>(10 * z)};
        xdotool("mousemove " + std::to_string(std::lround(at.x)) + " " +
                std::to_string(std::lround(at.y)) + " click --repeat 2 --delay 80 1");
        ASSERT_TRUE(until([&] { return title.drawn_over(); })) << "no rename field";
    }
    std::optional<std::string> formula(const rovivev::patch::Patch& p) const {
        return p.find(expr)->text;
    }
    std::optional<std::string> name(const rovivev::patch::Patch& p) const {
        return p.find(vco)->name;
    }
    // The kept patch of a saved state, when both modules are in it.
    std::optional<rovivev::patch::Patch> saved(const std::string& state) const {
        auto p = saved_patch(state);
        if (!p || p->find(expr) == nullptr || p->find(vco) == nullptr)
            return std::nullopt;
        return p;
    }

    rovivev::patch::Patch made;
    std::uint32_t expr = 0, vco = 0;
    bool kept = false;
    std::optional<OffscreenPanels> placed;
};

// A module's new name, or a formula, still being typed when the host closes
// the editor is in the state the host saves then: the window's end takes the
// focus from the field, which confirms it as a click elsewhere would. The
// keys are typed with the host standing still and the editor closed at once.
TEST_F(EditorHost, ANameOrAFormulaBeingTypedReachesTheSavedStateWhenTheEditorCloses) {
    const TypedPatch typed(*this);
    ASSERT_TRUE(typed.ready());
    const struct {
        const char* what;
        void (TypedPatch::*into)() const;
        const char* typed;
        std::optional<std::string> (TypedPatch::*kept)(const rovivev::patch::Patch&) const;
        std::string want;
    } cases[] = {
        {"a formula", &TypedPatch::into_formula, " + 0.5", &TypedPatch::formula, "x1 * k1 + 0.5"},
        {"a name", &TypedPatch::into_name, "LeadOsc", &TypedPatch::name, "LeadOsc"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<juce::AudioProcessorEditor> editor = shown_editor();
        ASSERT_TRUE(editor);
        to_patch_view(*editor);
        (typed.*c.into)();
        if (HasFatalFailure())
            return;
        xdotool(std::string("type --delay 20 '") + c.typed + "'");
        editor.reset();
        const auto saved = typed.saved(saved_state());
        ASSERT_TRUE(saved) << kept_patch();
        EXPECT_EQ((typed.*c.kept)(*saved), c.want);
    }
}

// A module's new name, or a formula, still being typed when the host hides
// the editor's window without closing the editor (as a DAW whose plug-in
// window is closed may) is in the state the host saves then: the field is
// confirmed as at the window's end. Escape typed before the hiding still
// cancels. Shown again, the editor goes on, and the next field typed in and
// hidden is kept as well. The keys are typed with the host standing still
// and the window hidden at once. A host hides it in one of three ways: the
// JUCE host makes its window invisible (a window the editor's lies in is
// unmapped), a host of the test's own unmaps the window it gave the view, or
// it takes the view out of that window and puts it back (the plug-in ends
// the editor then, and makes a new one).
TEST_F(EditorHost, ANameOrAFormulaBeingTypedReachesTheSavedStateWhenTheWindowIsHidden) {
    const TypedPatch typed(*this);
    ASSERT_TRUE(typed.ready());
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    std::optional<HostedView> hosted;
    // The JUCE host's window, or the test's own host's.
    const auto window = [&] {
        return editor ? reinterpret_cast<unsigned long>(editor->getWindowHandle())
                      : hosted->host->window();
    };
    const auto open_juce = [&] { return (editor = shown_editor()) != nullptr; };
    const auto open_own = [&] {
        hosted.emplace(component());
        return hosted->ready() && shows_panel_fill();
    };
    struct Way {
        const char* what;
        const char* id;
        std::function<bool()> open;
        std::function<void(bool)> show;
        // The editor shows its play view again once shown.
        bool made_anew = false;
    };
    const Way ways[] = {
        {"the JUCE host's window made invisible", "juce_host", open_juce,
         [&](bool shown) { editor->setVisible(shown); }},
        {"the window given to the view unmapped", "unmapped", open_own,
         [&](bool shown) { kel_testing::map_window(window(), shown); }},
        {"the view taken out of the window and put back", "removed", open_own,
         [&](bool shown) {
             if (shown)
                 EXPECT_TRUE(hosted->host->attach());
             else
                 hosted->host->remove();
         },
         true},
    };
    const auto name = [&] {
        const auto p = typed.saved(saved_state());
        return p ? typed.name(*p) : std::nullopt;
    };
    const auto formula = [&] {
        const auto p = typed.saved(saved_state());
        return p ? typed.formula(*p) : std::nullopt;
    };
    // Each step types into a field and hides the window at once, then shows
    // it again. A step that hands its text over waits until the state holds
    // it; once the formula is kept, every frame of the cancelled name has
    // gone by.
    struct Step {
        const char* what;
        void (TypedPatch::*into)() const;
        std::vector<const char*> keys; // xdotool's
        struct Kept {
            std::string name;
            std::optional<std::string> formula; // none while the module's own
        };
        std::optional<Kept> kept;
    };
    const Step steps[] = {
        {"renamed",
         &TypedPatch::into_name,
         {"type --delay 20 LeadOsc"},
         Step::Kept{"LeadOsc", std::nullopt}},
        {"cancelled", &TypedPatch::into_name, {"type --delay 20 Gamma", "key Escape"}, {}},
        {"formula",
         &TypedPatch::into_formula,
         {"type --delay 20 ' + 0.5'"},
         Step::Kept{"LeadOsc", "x1 * k1 + 0.5"}},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.what);
        ASSERT_TRUE(keep_patch(typed.made.to_json(), "/patches/Typed.json"));
        ASSERT_TRUE(way.open());
        to_patch_view(window(), 1200, 600);
        if (HasFatalFailure())
            return;
        // Kept as a picture once the patch view shows again, named after the
        // way and the step.
        const auto show_again = [&](const char* step) {
            way.show(true);
            ASSERT_TRUE(until([&] { return kel_testing::window_viewable(window()); }));
            ASSERT_TRUE(until([] { return run_lit(1200); })) << "the editor never drew again";
            if (way.made_anew)
                to_patch_view(window(), 1200, 600);
            else
                give_keyboard(window());
            keep_png(kel_testing::capture_screen(0, 0, 1200, 600),
                     std::string("editor_shown_again_") + way.id + "_" + step + ".png");
        };

        for (const Step& step : steps) {
            SCOPED_TRACE(step.what);
            (typed.*step.into)();
            if (HasFatalFailure())
                return;
            for (const char* keys : step.keys)
                xdotool(keys);
            way.show(false);
            if (step.kept) {
                EXPECT_TRUE(until([&] {
                    return name() == step.kept->name && formula() == step.kept->formula;
                })) << kept_patch();
            }
            show_again(step.what);
            if (HasFatalFailure())
                return;
        }
        editor.reset();
        hosted.reset();
    }
}

// A host may size the window it embeds the editor in past the size the
// editor is held to (the screen's) and place it partly off the screen, as a
// plug-in window dragged past the screen's edge is: the editor's window
// beyond the held editor shows the editor's background alone, not copies of
// earlier frames. The editor first fills the screen, and the window then
// grows and moves up and left, so what lies beside the held editor on the
// screen was the editor's right end and foot.
TEST_F(EditorHost, BesideAHeldEditorOnlyItsBackgroundShows) {
    using namespace Steinberg;
    const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    ASSERT_NE(display, nullptr);
    const int screen_w = display->userArea.getWidth();
    const int screen_h = display->userArea.getHeight();
    if (screen_w < 1120 + 390 || screen_h < 580 + 590)
        GTEST_SKIP() << "a screen too small to hold the editor beside the strips";
    constexpr int beyond_w = 390, beyond_h = 590;

    HostedView hosted(component());
    ASSERT_TRUE(hosted.ready());
    const IPtr<IPlugView>& view = hosted.view;
    const unsigned long editor_window = hosted.editor_window;
    // The editor's background, where it draws nothing over it.
    kel_testing::Capture background;
    ASSERT_TRUE(until([&] {
        background = kel_testing::capture_screen(600, 450, 1, 1);
        return background.rgb.size() == 3 && std::abs(int(background.rgb[0]) - 0x18) <= 8;
    })) << "the editor never showed";

    ASSERT_TRUE(until([&] {
        if (kel_testing::window_size(editor_window) != std::array<int, 2>{screen_w, screen_h}) {
            kel_testing::resize_window(editor_window, screen_w, screen_h);
            return false;
        }
        return drawn_whole(screen_w, screen_h);
    })) << "the editor never filled the screen";

    const std::array<int, 4> place{-beyond_w, -beyond_h, screen_w + beyond_w, screen_h + beyond_h};
    // Right of the held editor, and under it.
    const auto strips = [&] {
        return std::array{kel_testing::capture_screen(screen_w - beyond_w, 0, beyond_w, screen_h),
                          kel_testing::capture_screen(0, screen_h - beyond_h, screen_w, beyond_h)};
    };
    const auto background_only = [&](const kel_testing::Capture& c) {
        if (c.rgb.empty())
            return false;
        for (std::size_t i = 0; i < c.rgb.size(); i += 3)
            if (!std::equal(background.rgb.begin(), background.rgb.end(), c.rgb.begin() + i))
                return false;
        return true;
    };
    ViewRect now{};
    const bool shown = until([&] {
        if (kel_testing::window_place(editor_window) != place) {
            kel_testing::place_window(editor_window, place[0], place[1],
                                      static_cast<unsigned int>(place[2]),
                                      static_cast<unsigned int>(place[3]));
            return false;
        }
        const auto [right, under] = strips();
        return view->getSize(&now) == kResultTrue && now.getWidth() == screen_w &&
               now.getHeight() == screen_h && background_only(right) && background_only(under);
    });
    const auto [right, under] = strips();
    keep_png(kel_testing::capture_screen(0, 0, screen_w, screen_h),
             "editor_held_in_a_larger_window.png");
    EXPECT_TRUE(shown) << "editor " << now.getWidth() << "x" << now.getHeight();
    EXPECT_TRUE(background_only(right));
    EXPECT_TRUE(background_only(under));
}

} // namespace

// The host restores another patch while the engine for an edit is still being
// built: the patch restored is the one that plays, not the edited one whose
// engine arrives late.
TEST_F(EditorHost, APatchLoadedWhileAnEditIsBuildingIsTheOneThatPlays) {
    const auto log = data.path() / "log.txt";
    setenv("KELVANE_LOG_FILE", log.c_str(), 1);
    std::unique_ptr<juce::AudioProcessorEditor> editor = shown_editor();
    ASSERT_TRUE(editor);
    to_patch_view(*editor);
    juce::AudioBuffer<float> buffer(8, 512);
    juce::MidiBuffer midi;
    const auto peak_of_a_note = [&] {
        midi.clear();
        midi.addEvent(juce::MidiMessage::noteOn(1, 60, 0.9f), 0);
        float peak = 0;
        for (int i = 0; i < 40; ++i) {
            buffer.clear();
            plugin->processBlock(buffer, midi);
            midi.clear();
            for (int c = 0; c < 2; ++c)
                peak = std::max(peak, buffer.getMagnitude(c, 0, buffer.getNumSamples()));
        }
        midi.addEvent(juce::MidiMessage::allNotesOff(1), 0);
        buffer.clear();
        plugin->processBlock(buffer, midi);
        return peak;
    };
    // The default voice sounds once its first engine is there.
    ASSERT_TRUE(until([&] { return peak_of_a_note() > 0.01f; }));

    // An edit that needs a new engine: a cable, as in the test above. The
    // editor's frame that keeps the edit starts building its engine, and a
    // later frame takes it in. The frames run on this thread's message loop:
    // it runs one pass at a time until the edit is kept, then not at all
    // until the host has restored a patch that plays nothing and that patch
    // plays. The editor so gets the edit's engine only after the restored
    // patch came in: the late engine, which it drops (and says so).
    const std::string before = kept_patch();
    add_a_cable();
    ASSERT_TRUE(kel_testing::wait_until(
        [&] { return kept_patch() != before; },
        [] { juce::MessageManager::getInstance()->runDispatchLoopUntil(0); }));
    const std::string quiet = R"({"name": "Quiet", "modules": [], "cables": []})";
    ASSERT_TRUE(restore_patch(quiet, "/patches/Quiet.json"));
    ASSERT_TRUE(kel_testing::wait_until([&] {
        return kept_patch() == quiet && peak_of_a_note() < 1e-4f;
    })) << "the restored patch never played";
    ASSERT_TRUE(until([&] {
        return read_file(log).find("The engine built for an edit was dropped") != std::string::npos;
    })) << "the edit's engine never came, or was taken in: "
        << read_file(log);
    EXPECT_LT(peak_of_a_note(), 1e-4f) << "the edited patch plays";
    EXPECT_EQ(kept_patch(), quiet);
    editor.reset();
}

// A file dialog the editor opened ends when the host closes the editor, both
// alone and on the way to unloading the plug-in.
TEST_F(EditorHost, ADialogEndsWhenTheEditorCloses) {
    const kel_testing::StandInPath desk;
    for (const bool unload : {false, true}) {
        SCOPED_TRACE(unload ? "plug-in unloaded" : "editor closed");
        const kel_testing::StandInDialog waiting{desk.dir.path() / (unload ? "unload" : "close")};
        waiting.install(desk.bin, "zenity");
        std::unique_ptr<juce::AudioProcessorEditor> editor = shown_editor();
        ASSERT_TRUE(editor);
        // The load icon sits 19 points left of the patch well's right end, 798
        // at this width. It is clicked until the dialog runs: a click while
        // the dialog is being asked for does nothing more.
        ASSERT_TRUE(until([&] {
            std::system("xdotool mousemove 779 33 click 1");
            return kel_testing::wait_until(
                [&] { return waiting.dialog().has_value(); },
                [] { juce::MessageManager::getInstance()->runDispatchLoopUntil(10); },
                std::chrono::milliseconds(2000));
        }));
        const pid_t dialog = *waiting.dialog();
        const pid_t helper = *waiting.helper();
        EXPECT_FALSE(kel_testing::process_ended(dialog));
        editor.reset();
        if (unload) {
            plugin->releaseResources();
            plugin.reset();
        }
        EXPECT_TRUE(kel_testing::wait_until([&] {
            return kel_testing::process_ended(dialog) && kel_testing::process_ended(helper);
        })) << "the dialog outlived the editor";
    }
}
