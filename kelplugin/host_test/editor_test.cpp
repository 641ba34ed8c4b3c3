// The plug-in's editor as a host opens it: inside the JUCE host's window on
// the test's X display, captured, typed into and resized.
#include "kel_testing/temp_dir.hpp"
#include "kel_testing/x_errors.hpp"
#include "kel_testing/x_screen.hpp"
#include "offscreen.hpp"

#include "kelplugin/shared.hpp"
#include "rovivev/manifest.hpp"
#include "rovivev/patch/patch.hpp"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_events/juce_events.h>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wall"
#pragma GCC diagnostic ignored "-Wextra"
#define JUCE_VST3HEADERS_INCLUDE_HEADERS_ONLY 1
#include <juce_audio_processors/format_types/juce_VST3Headers.h>
#pragma GCC diagnostic pop

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <dlfcn.h>
#include <fstream>
#include <functional>
#include <sstream>

namespace {

// Before any window opens.
const bool x_errors_logged = (kel_testing::log_x_errors(), true);

bool until(const std::function<bool()>& done, int ms = 8000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
        if (done())
            return true;
        juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
    }
    return done();
}

void settle(int ms) {
    until([] { return false; }, ms);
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
    }
    Steinberg::Vst::IComponent* component() {
        struct V final : juce::ExtensionsVisitor {
            void visitVST3Client(const VST3Client& c) override { comp = c.getIComponentPtr(); }
            Steinberg::Vst::IComponent* comp = nullptr;
        } v;
        plugin->getExtensions(v);
        return v.comp;
    }
    // The plug-in's editor on the screen at its top-left corner.
    std::unique_ptr<juce::AudioProcessorEditor> shown_editor() {
        std::unique_ptr<juce::AudioProcessorEditor> editor(plugin->createEditor());
        if (editor) {
            editor->setTopLeftPosition(0, 0);
            editor->addToDesktop(0);
            editor->setVisible(true);
        }
        return editor;
    }
    // A click on an empty place gives the editor the keyboard; Tab then shows
    // the patch view.
    static void to_patch_view() {
        xdotool("mousemove 600 450 click 1");
        settle(300);
        xdotool("key Tab");
        settle(800);
    }
    // The plug-in's own state, as the host saves it.
    std::string saved_state() {
        Steinberg::MemoryStream stream;
        if (component()->getState(&stream) != Steinberg::kResultOk)
            return {};
        return std::string(stream.getData(), static_cast<std::size_t>(stream.getSize()));
    }
};

TEST_F(EditorHost, OpensTypesAndResizes) {
    ASSERT_TRUE(plugin->hasEditor());
    std::unique_ptr<juce::AudioProcessorEditor> editor(plugin->createEditor());
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->getWidth(), 1200);
    EXPECT_EQ(editor->getHeight(), 600);
    editor->setTopLeftPosition(0, 0);
    editor->addToDesktop(0);
    editor->setVisible(true);
    settle(2000);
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
    for (int tries = 0; tries < 10 && !compare(); ++tries)
        settle(1000);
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
    settle(300);
    xdotool("key Tab");
    settle(800);
    const auto patch = keep_capture(*editor, "editor_patch_view.png");
    EXPECT_GT(changed_pixels(play, patch), 1000u) << "Tab shows the patch view";

    const auto settings = data.path() / "settings.json";
    xdotool("key ctrl+k");
    ASSERT_TRUE(until([&] {
        const std::string text = read_file(settings);
        return text.find("\"keyboard_open\":true") != std::string::npos ||
               text.find("\"keyboard_open\": true") != std::string::npos;
    })) << read_file(settings);

    // The host resizes the window: the size reaches the saved state.
    editor->setSize(1400, 800);
    ASSERT_TRUE(until([&] {
        return saved_state().find("\"window\":[1400,800]") != std::string::npos;
    })) << saved_state().substr(332)
        << " editor " << editor->getWidth() << "x" << editor->getHeight();
    settle(500);
    const auto big = keep_capture(*editor, "editor_1400x800.png");
    EXPECT_GT(big.width, 1200) << "as much of 1400 as the screen shows";
    EXPECT_GT(big.height, 600);
    editor.reset();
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
    settle(1500);
    keep_capture(*editor, "editor_play_view.png");
    // "Run" sits 158 to 202 points left of the bar's right end, the bar 12
    // from the window's edges.
    xdotool("mousemove 1008 33 click 1");
    ASSERT_TRUE(until([&] { return recorder.calls.size() >= 3; }));
    settle(300);
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"begin", "set 0.000000", "end"}));
    EXPECT_EQ(run->getValue(), 0.0f);
    run->removeListener(&recorder);
    editor.reset();
}

// A right-click on an empty place of the patch view opens the add-module menu.
TEST_F(EditorHost, RightClickOnTheCanvasOpensTheAddMenu) {
    std::unique_ptr<juce::AudioProcessorEditor> editor = shown_editor();
    ASSERT_TRUE(editor);
    settle(1500);
    to_patch_view();
    const auto before = keep_capture(*editor, "editor_patch_canvas.png");
    xdotool("mousemove 1050 500 click 3");
    settle(800);
    const auto menu = keep_capture(*editor, "editor_add_menu.png");
    EXPECT_GT(changed_pixels(before, menu), 2000u) << "the menu shows";
    editor.reset();
}

// A drag from a free output to a free input in the patch view leaves exactly
// one new cable in the patch the host saves.
TEST_F(EditorHost, DraggingFromAnOutputToAnInputAddsOneCable) {
    std::unique_ptr<juce::AudioProcessorEditor> editor = shown_editor();
    ASSERT_TRUE(editor);
    settle(1500);
    to_patch_view();
    const auto cables = [&] {
        const std::string text = kept_patch_text(saved_state()).value_or("");
        std::size_t n = 0;
        for (std::size_t i = text.find("to_port"); i != std::string::npos;
             i = text.find("to_port", i + 1))
            ++n;
        return n;
    };
    const std::size_t before = cables();
    // The keyboard's third output, unwired, to the first oscillator's second
    // input, unwired, in the default voice fitted to the window.
    xdotool("mousemove 368 160 mousedown 1");
    settle(100);
    xdotool("mousemove 370 180");
    settle(100);
    xdotool("mousemove 372 205");
    settle(100);
    xdotool("mouseup 1");
    settle(300);
    keep_capture(*editor, "editor_new_cable.png");
    ASSERT_TRUE(until([&] { return cables() > before; })) << before;
    settle(500);
    EXPECT_EQ(cables(), (before == 0 ? std::size_t{15} : before + 1)) << before;
    editor.reset();
}

// A parent window of a kind other than X11's is refused, not fatal. The view
// comes from a second edit controller of the loaded module, joined to the
// host's component the way a host joins them.
TEST_F(EditorHost, AnUnsupportedParentIsRefused) {
    using namespace Steinberg;
    void* module = dlopen(KEL_BUNDLE "/Contents/x86_64-linux/kelplugin.so", RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(module, nullptr);
    auto get_factory = reinterpret_cast<IPluginFactory* (*)()>(dlsym(module, "GetPluginFactory"));
    ASSERT_NE(get_factory, nullptr);
    IPtr<IPluginFactory> factory(get_factory(), false);
    TUID cid{};
    ASSERT_EQ(component()->getControllerClassId(cid), kResultOk);
    Vst::IEditController* raw = nullptr;
    ASSERT_EQ(
        factory->createInstance(cid, Vst::IEditController::iid, reinterpret_cast<void**>(&raw)),
        kResultOk);
    IPtr<Vst::IEditController> controller(raw, false);
    FUnknownPtr<Vst::IConnectionPoint> ours(controller);
    FUnknownPtr<Vst::IConnectionPoint> theirs(component());
    ASSERT_TRUE(ours && theirs);
    ours->connect(theirs);
    theirs->connect(ours);

    IPlugView* view = controller->createView(Vst::ViewType::kEditor);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->isPlatformTypeSupported(kPlatformTypeHWND), kResultFalse);
    EXPECT_EQ(view->isPlatformTypeSupported(kPlatformTypeX11EmbedWindowID), kResultTrue);
    int not_a_window = 0;
    EXPECT_NE(view->attached(&not_a_window, kPlatformTypeHWND), kResultOk);
    EXPECT_NE(view->attached(nullptr, kPlatformTypeX11EmbedWindowID), kResultOk);
    view->release();
    theirs->disconnect(ours);
    ours->disconnect(theirs);
    // As a host ends a controller: it stops listening to the plug-in.
    controller->terminate();
    dlclose(module);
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
    settle(1500);
    to_patch_view();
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
    xdotool("mousemove " + at(x, y));
    settle(200);
    xdotool("mousedown 1");
    settle(100);
    for (int up = 10; up <= 60; up += 10) {
        xdotool("mousemove " + at(x, y - static_cast<float>(up)));
        settle(60);
    }
    xdotool("mouseup 1");
    settle(300);
    keep_capture(*editor, "editor_knob_dragged.png");
    const auto turned = [&] {
        const auto p = saved_patch(saved_state());
        const auto v = p ? p->param(0, res->module, res->param) : std::nullopt;
        return v ? res_spec.position(*v) : start;
    };
    ASSERT_TRUE(until([&] { return turned() > start + 0.2f; })) << start;
    EXPECT_NEAR(turned(), start + 60.0f / 150.0f, 0.05f);

    // The menu opens at the pointer: a line naming the knob, then "Put it on a
    // macro", whose sub-menu opens beside it level with that row and lists
    // the free macros, "Macro 1" first, one row apart.
    ASSERT_TRUE(before.morphs_of(0, tune->module, tune->param).empty());
    xdotool("mousemove " + at(tune->centre_x(), tune->centre_y()) + " click 3");
    settle(500);
    keep_capture(*editor, "editor_knob_menu.png");
    const float row = tune->centre_y() + 45.0f;
    xdotool("mousemove " + at(tune->centre_x() + 60.0f, row));
    settle(500);
    // Right into the sub-menu along its own row, then up to its first line.
    xdotool("mousemove " + at(tune->centre_x() + 180.0f, row));
    settle(200);
    xdotool("mousemove " + at(tune->centre_x() + 180.0f, row - 45.0f));
    settle(300);
    keep_capture(*editor, "editor_knob_submenu.png");
    xdotool("click 1");
    const auto morphs = [&] {
        const auto p = saved_patch(saved_state());
        return p ? p->morphs_of(0, tune->module, tune->param)
                 : std::vector<rovivev::patch::KnobSpan>{};
    };
    ASSERT_TRUE(until([&] { return !morphs().empty(); }));
    settle(300);
    keep_capture(*editor, "editor_knob_on_macro.png");
    ASSERT_EQ(morphs().size(), 1u);
    EXPECT_EQ(morphs()[0].knob, 0u) << "the first macro";
    // The drag's value stays.
    EXPECT_NEAR(turned(), start + 60.0f / 150.0f, 0.05f);
    editor.reset();
}

} // namespace
