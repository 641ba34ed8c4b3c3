// The snapshot against the GUI library's OpenGL 3 painter on Mesa: the same
// frame output drawn by both must agree. Edges sit on whole pixels at both
// scales (multiples of 4 points), where the two fill rules agree.

#include <gtest/gtest.h>

#include "kelvane_ui/gui/gl_painter.hpp"
#include "kelvane_ui/gui/visuals.hpp"
#include "kelvane_ui/snapshot/snapshot.hpp"
#include "kelvane_ui/testing/snapshot_scene.hpp"
#include "kelvane_ui/theme/active.hpp"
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

// Turns the untyped pointer from test::gl_proc into the function type F named by the caller. The
// lookup belongs to the current context, so call this only once a GlDisplay is available.
template <typename F> F gl_proc(const char* name) {
    return reinterpret_cast<F>(test::gl_proc(name));
}

// An RGBA8 frame buffer object of the given size, bound while alive.
class Fbo {
public:
    // Looks up the framebuffer functions, makes a texture of w by h pixels and attaches it as the
    // colour buffer. From here on, drawing lands in this texture until the destructor binds 0
    // again, so two of these must not overlap in lifetime.
    Fbo(int w, int h) : w_(w), h_(h) {
        gen_ = gl_proc<PFNGLGENFRAMEBUFFERSPROC>("glGenFramebuffers");
        bind_ = gl_proc<PFNGLBINDFRAMEBUFFERPROC>("glBindFramebuffer");
        attach_ = gl_proc<PFNGLFRAMEBUFFERTEXTURE2DPROC>("glFramebufferTexture2D");
        del_ = gl_proc<PFNGLDELETEFRAMEBUFFERSPROC>("glDeleteFramebuffers");
        glGenTextures(1, &tex_);
        glBindTexture(GL_TEXTURE_2D, tex_);
        // The null pointer allocates storage without filling it; the clear below gives the pixels
        // their first defined values.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        gen_(1, &fbo_);
        bind_(GL_FRAMEBUFFER, fbo_);
        attach_(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex_, 0);
        glViewport(0, 0, w, h);
        // glClear obeys the scissor test. A small box left over from an earlier paint would leave
        // the pixels outside it undefined.
        glDisable(GL_SCISSOR_TEST);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    // Goes back to the default framebuffer before deleting, so that nothing is still bound to the
    // objects being removed.
    ~Fbo() {
        bind_(GL_FRAMEBUFFER, 0);
        del_(1, &fbo_);
        glDeleteTextures(1, &tex_);
    }
    // Copies the pixels of the framebuffer that is bound at the moment, so it must be called while
    // this object is the last one bound. The result has its top row first, as the snapshot's
    // picture does.
    gui::ColorImage read() const {
        gui::ColorImage out(static_cast<std::size_t>(w_), static_cast<std::size_t>(h_));
        std::vector<std::uint8_t> rows(static_cast<std::size_t>(w_ * h_ * 4));
        // The index arithmetic below expects rows of exactly w_ * 4 bytes, with no padding between
        // them.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, w_, h_, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
        for (int y = 0; y < h_; ++y) {
            for (int x = 0; x < w_; ++x) {
                // OpenGL returns the bottom row first, so rows are flipped here: with h_ = 240,
                // output row 0 comes from row 239 of the buffer.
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
    // Kept from the constructor because these functions come from a lookup at run time; the
    // destructor needs bind_ and del_ again.
    PFNGLGENFRAMEBUFFERSPROC gen_;
    PFNGLBINDFRAMEBUFFERPROC bind_;
    PFNGLFRAMEBUFFERTEXTURE2DPROC attach_;
    PFNGLDELETEFRAMEBUFFERSPROC del_;
};

// The last argument is the distance between rows in bytes: four per pixel, rows packed without
// gaps.
void write_png(const std::string& path, const gui::ColorImage& img) {
    stbi_write_png(path.c_str(), static_cast<int>(img.width), static_cast<int>(img.height), 4,
                   img.pixels.data(), static_cast<int>(img.width * 4));
}

TEST(SnapshotOracle, AgreesWithTheOpenGl3Painter) {
    // Locals are destroyed in reverse order, so the context declared here outlives the painter and
    // each Fbo.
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
            "checker", kelvane_ui::testing::checker_picture(),
            {gui::TextureFilter::linear, gui::TextureFilter::linear, gui::TextureWrap::repeat});
        gui::ColorImage mine, theirs;
        // Both painters must arrive at the same size in pixels: 320 by 240 points at 1.25 gives
        // 400 by 300.
        const int pw = static_cast<int>(std::lround(w * scale));
        const int ph = static_cast<int>(std::lround(h * scale));
        // mine and theirs are overwritten in each round, so the comparison after the loop sees the
        // third frame. The earlier frames still have to go through both painters, since each
        // output carries its own texture changes.
        for (int frame = 0; frame < 3; ++frame) {
            gui::RawInput raw;
            raw.screen_size = {w, h};
            raw.pixels_per_point = scale;
            raw.time = frame / 60.0;
            gui::FullOutput out = snap.context().run(raw, [&](gui::Context& c) {
                kelvane_ui::testing::snapshot_scene(c, picture.id());
            });
            mine = snap.paint(out);
            // Has to exist before the painter runs, as it is the target being drawn into. A new
            // one per frame means that each frame starts from transparent black.
            Fbo fbo(pw, ph);
            // New textures go in before the meshes that use them, and freed ones go out after,
            // because a mesh of this frame may still refer to a texture on the free list.
            painter->set_textures(out.textures);
            painter->paint(out.meshes, out.pixels_per_point, {pw, ph});
            painter->free_textures(out.textures);
            theirs = fbo.read();
            // Asked once after painting and reading, this also catches an error raised by an
            // earlier call of the frame, since OpenGL keeps the error flag until it is read.
            ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        }
        // The sizes are asserted rather than expected because the loop below uses one index for
        // both pictures.
        ASSERT_EQ(mine.width, theirs.width);
        ASSERT_EQ(mine.height, theirs.height);
        int worst = 0;
        double sum = 0;
        gui::ColorImage diff(mine.width, mine.height);
        for (std::size_t i = 0; i < mine.pixels.size(); ++i) {
            for (int c = 0; c < 4; ++c) {
                const int d = std::abs(mine.pixels[i][c] - theirs.pixels[i][c]);
                // worst still holds the value from before this channel, so the message appears for
                // the first difference above 2 and is silent for the rest of the picture.
                if (d > 2 && worst <= 2)
                    ADD_FAILURE() << "first difference at " << i % mine.width << ","
                                  << i / mine.width << " channel " << c << ": "
                                  << int(mine.pixels[i][c]) << " against "
                                  << int(theirs.pixels[i][c]);
                worst = std::max(worst, d);
                sum += d;
                // Makes small differences visible: a difference of 3 becomes 96, and from 8
                // upwards the value is capped at 255.
                diff.pixels[i][c] = static_cast<std::uint8_t>(std::min(255, d * 32));
            }
            // Overwrites the alpha difference so that the picture can be seen. Alpha still counts
            // in worst and sum.
            diff.pixels[i][3] = 255;
        }
        // The average is taken over channels, not pixels, hence the factor of 4.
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

// A checkerboard of single pixels drawn at about an eighth of its size: with
// mipmaps an even grey in both painters; without, each pixel samples a few
// texels and shows black and white specks.
TEST(SnapshotOracle, MipmappedTexturesShrinkToTheirMean) {
    test::GlDisplay display;
    if (!display.available())
        GTEST_SKIP() << display.why_not();
    auto painter = gui::GlPainter::create("#version 130");
    ASSERT_TRUE(painter);
    gui::ColorImage checks(256, 256);
    for (std::size_t y = 0; y < 256; ++y)
        for (std::size_t x = 0; x < 256; ++x) {
            // Neighbours differ in both directions, so any even block of texels averages to 127.5.
            const std::uint8_t v = (x + y) % 2 ? 255 : 0;
            checks.at(x, y) = {v, v, v, 255};
        }
    for (bool mipmaps : {true, false}) {
        SCOPED_TRACE(mipmaps);
        snapshot::Snapshot snap(32, 32, 1);
        theme::install(snap.context());
        gui::TextureOptions options;
        options.mipmaps = mipmaps;
        gui::TextureHandle picture = snap.context().load_texture("checks", checks, options);
        gui::RawInput raw;
        raw.screen_size = {32, 32};
        gui::FullOutput out = snap.context().run(raw, [&](gui::Context& c) {
            // 256 texels on 30 pixels is about 8.5 texels per pixel in each direction.
            c.layer_painter(gui::Layer::middle)
                .image(picture.id(), {{0, 0}, {30, 30}}, {{0, 0}, {1, 1}}, {255, 255, 255, 255});
        });
        const gui::ColorImage mine = snap.paint(out);
        Fbo fbo(32, 32);
        painter->set_textures(out.textures);
        painter->paint(out.meshes, 1, {32, 32});
        painter->free_textures(out.textures);
        const gui::ColorImage theirs = fbo.read();
        ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        for (const gui::ColorImage* image : {&mine, &theirs}) {
            int lightest = 0, darkest = 255;
            // The image covers pixels 0 to 29; staying within 2 to 27 keeps its borders out of the
            // measurement.
            for (std::size_t y = 2; y < 28; ++y)
                for (std::size_t x = 2; x < 28; ++x) {
                    // One channel is enough, as the texels are grey and the tint is white.
                    lightest = std::max<int>(lightest, image->at(x, y)[0]);
                    darkest = std::min<int>(darkest, image->at(x, y)[0]);
                }
            const char* who = image == &mine ? "snapshot" : "OpenGL";
            if (mipmaps) {
                // The two bounds together hold each measured pixel between 120 and 136, around the
                // mean of 127.5.
                EXPECT_NEAR(lightest, 128, 8) << who;
                EXPECT_NEAR(darkest, 128, 8) << who;
            } else {
                EXPECT_GT(lightest - darkest, 100) << who;
            }
        }
    }
}

} // namespace
