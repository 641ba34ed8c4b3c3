// The snapshot against the GUI library's OpenGL 3 painter on Mesa: the same
// frame output drawn by both must agree. Edges sit on whole pixels at both
// scales (multiples of 4 points), where the two fill rules agree.

#include <gtest/gtest.h>

#include "gui/impl.hpp"
#include "kelvane_ui/gui/gl_painter.hpp"
#include "kelvane_ui/gui/visuals.hpp"
#include "kelvane_ui/snapshot/snapshot.hpp"
#include "kelvane_ui/theme/active.hpp"
#include "kelvane_ui/widgets/widgets.hpp"
#include "snapshot/gl_display.hpp"

#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>
#include <GL/glext.h>
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>

namespace {

using namespace kelvane_ui;

template <typename F> F gl_proc(const char* name) {
    return reinterpret_cast<F>(test::gl_proc(name));
}

// An RGBA8 frame buffer object of the given size, bound while alive.
class Fbo {
public:
    Fbo(int w, int h) : w_(w), h_(h) {
        gen_ = gl_proc<PFNGLGENFRAMEBUFFERSPROC>("glGenFramebuffers");
        bind_ = gl_proc<PFNGLBINDFRAMEBUFFERPROC>("glBindFramebuffer");
        attach_ = gl_proc<PFNGLFRAMEBUFFERTEXTURE2DPROC>("glFramebufferTexture2D");
        del_ = gl_proc<PFNGLDELETEFRAMEBUFFERSPROC>("glDeleteFramebuffers");
        glGenTextures(1, &tex_);
        glBindTexture(GL_TEXTURE_2D, tex_);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        gen_(1, &fbo_);
        bind_(GL_FRAMEBUFFER, fbo_);
        attach_(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex_, 0);
        glViewport(0, 0, w, h);
        glDisable(GL_SCISSOR_TEST);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    ~Fbo() {
        bind_(GL_FRAMEBUFFER, 0);
        del_(1, &fbo_);
        glDeleteTextures(1, &tex_);
    }
    gui::ColorImage read() const {
        gui::ColorImage out(static_cast<std::size_t>(w_), static_cast<std::size_t>(h_));
        std::vector<std::uint8_t> rows(static_cast<std::size_t>(w_ * h_ * 4));
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, w_, h_, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
        for (int y = 0; y < h_; ++y) {
            for (int x = 0; x < w_; ++x) {
                const std::size_t src = static_cast<std::size_t>(((h_ - 1 - y) * w_ + x) * 4);
                for (int c = 0; c < 4; ++c)
                    out.at(x, y)[c] = rows[src + c];
            }
        }
        return out;
    }

private:
    int w_, h_;
    GLuint tex_ = 0, fbo_ = 0;
    PFNGLGENFRAMEBUFFERSPROC gen_;
    PFNGLBINDFRAMEBUFFERPROC bind_;
    PFNGLFRAMEBUFFERTEXTURE2DPROC attach_;
    PFNGLDELETEFRAMEBUFFERSPROC del_;
};

gui::ColorImage checker() {
    gui::ColorImage img(4, 4);
    for (std::size_t y = 0; y < 4; ++y) {
        for (std::size_t x = 0; x < 4; ++x) {
            img.at(x, y) = (x + y) % 2 == 0 ? std::array<std::uint8_t, 4>{230, 80, 40, 255}
                                            : std::array<std::uint8_t, 4>{30, 90, 200, 160};
        }
    }
    return img;
}

// Widgets of the kit and of the library, clip rectangles and a repeating
// picture; everything placed on multiples of 4 points.
void scene(gui::Context& ctx, gui::TextureId picture) {
    gui::Ui ui = ctx.layer_ui(gui::Layer::middle);
    gui::Painter p = ui.painter();
    p.rect_filled(ctx.screen_rect(), 0, theme::color(theme::Role::window));
    widgets::card(ui, {{8, 8}, {192, 120}}, "Card");
    widgets::section(ui, {{16, 40}, {184, 112}}, "Section");
    widgets::brand(ui, {{200, 8}, {312, 32}}, "Rivirav");
    widgets::arc(p, theme::color(theme::Role::accent), {240, 80}, 24, 0.5f, 4.5f);
    widgets::arc(p, theme::color(theme::Role::text), {288, 80}, 16, -1.0f, 2.0f);
    float y = 128;
    for (float size : {9.0f, 12.0f, 16.0f, 20.0f}) {
        p.text({12, y}, gui::Align2::left_top(), "Kelvane 0123 Ag", gui::FontId::proportional(size),
               theme::color(theme::Role::text));
        y += 26;
    }
    p.with_clip_rect({{200, 128}, {260, 160}})
        .circle_filled({232, 144}, 28, theme::color(theme::Role::accent));
    p.image(picture, {{264, 128}, {312, 176}}, {{-0.5f, 0}, {2.5f, 3}}, {255, 255, 255, 255});
    static bool checked = true;
    ui.checkbox({{200, 184}, {312, 204}}, gui::Id("check"), checked, "Check");
    ui.combo({{200, 208}, {312, 228}}, gui::Id("combo"), "Choice",
             [](gui::Ui& u) { u.label("one"); });
    // A scroll bar 16 points wide keeps its edge on whole pixels.
    ImGui::PushStyleVar(ImGuiStyleVar_ScrollbarSize, 16.0f);
    ui.scroll_area({{120, 200}, {192, 236}}, gui::Id("scroll"), 200, [](gui::Ui& u) {
        for (int i = 0; i < 6; ++i)
            u.label("row " + std::to_string(i));
    });
    ImGui::PopStyleVar();
    // The library's slider: its grab lies 2 points inside an invisible frame,
    // so the frame starts 2 points before a multiple of 4 and is 20 points high.
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    ImGui::PushStyleVar(ImGuiStyleVar_GrabMinSize, 12.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(4, (20 - ImGui::GetFontSize()) / 2));
    ImGui::PushStyleColor(ImGuiCol_FrameBg, IM_COL32(0, 0, 0, 0));
    ImGui::PushStyleColor(ImGuiCol_WindowBg, IM_COL32(0, 0, 0, 0));
    ImGui::SetNextWindowPos(ImVec2(118, 126));
    ImGui::SetNextWindowSize(ImVec2(76, 24));
    ImGui::Begin("slider", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
    static float value = 0;
    ImGui::SetNextItemWidth(72);
    ImGui::SliderFloat("##v", &value, 0, 1, "");
    ImGui::End();
    ImGui::PopStyleColor(2);
    ImGui::PopStyleVar(3);
}

void write_png(const std::string& path, const gui::ColorImage& img) {
    stbi_write_png(path.c_str(), static_cast<int>(img.width), static_cast<int>(img.height), 4,
                   img.pixels.data(), static_cast<int>(img.width * 4));
}

TEST(SnapshotOracle, AgreesWithTheOpenGl3Painter) {
    test::GlDisplay display;
    if (!display.available())
        GTEST_SKIP() << display.why_not();
    auto painter = gui::GlPainter::create("#version 130");
    ASSERT_TRUE(painter);

    for (float scale : {1.0f, 1.25f}) {
        SCOPED_TRACE(scale);
        const float w = 320, h = 240;
        snapshot::Snapshot snap(w, h, scale);
        theme::install(snap.context());
        gui::TextureHandle picture = snap.context().load_texture(
            "checker", checker(),
            {gui::TextureFilter::linear, gui::TextureFilter::linear, gui::TextureWrap::repeat});
        gui::ColorImage mine, theirs;
        const int pw = static_cast<int>(std::lround(w * scale));
        const int ph = static_cast<int>(std::lround(h * scale));
        for (int frame = 0; frame < 3; ++frame) {
            gui::RawInput raw;
            raw.screen_size = {w, h};
            raw.pixels_per_point = scale;
            raw.time = frame / 60.0;
            gui::FullOutput out =
                snap.context().run(raw, [&](gui::Context& c) { scene(c, picture.id()); });
            mine = snap.paint(out);
            Fbo fbo(pw, ph);
            painter->set_textures(out.textures);
            painter->paint(out.meshes, out.pixels_per_point, {pw, ph});
            painter->free_textures(out.textures);
            theirs = fbo.read();
            ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        }
        ASSERT_EQ(mine.width, theirs.width);
        ASSERT_EQ(mine.height, theirs.height);
        int worst = 0;
        double sum = 0;
        gui::ColorImage diff(mine.width, mine.height);
        for (std::size_t i = 0; i < mine.pixels.size(); ++i) {
            for (int c = 0; c < 4; ++c) {
                const int d = std::abs(mine.pixels[i][c] - theirs.pixels[i][c]);
                if (d > 2 && worst <= 2)
                    ADD_FAILURE() << "first difference at " << i % mine.width << ","
                                  << i / mine.width << " channel " << c << ": "
                                  << int(mine.pixels[i][c]) << " against "
                                  << int(theirs.pixels[i][c]);
                worst = std::max(worst, d);
                sum += d;
                diff.pixels[i][c] = static_cast<std::uint8_t>(std::min(255, d * 32));
            }
            diff.pixels[i][3] = 255;
        }
        const double mean = sum / (mine.pixels.size() * 4.0);
        EXPECT_LE(worst, 2);
        EXPECT_LT(mean, 0.5);
        if (worst > 2 || mean >= 0.5) {
            const auto dir = std::filesystem::temp_directory_path();
            const std::string tag = scale == 1.0f ? "1" : "1.25";
            write_png(dir / ("snapshot_" + tag + ".png"), mine);
            write_png(dir / ("opengl3_" + tag + ".png"), theirs);
            write_png(dir / ("difference_" + tag + ".png"), diff);
            ADD_FAILURE() << "pictures written to " << dir;
        }
        std::cout << "scale " << scale << ": largest difference " << worst << ", mean " << mean
                  << "\n";
    }
}

} // namespace
