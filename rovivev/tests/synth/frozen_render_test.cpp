// Renders frozen copies of the built-in patches and of converted legacy patch
// files (tests/synth/frozen/*.json) and compares them with the samples stored
// beside them, so a change to how the engine evaluates cannot move the sound.
//
// Each reference (*.ref) keeps, per output channel, every `stride`-th sample and
// the plain and absolute sums over windows of `window` frames; a window sum can
// move by at most window x tolerance when every sample stays within tolerance.
//
// To write the references again (after a deliberate change of sound), run the
// test with KEL_FREEZE_RENDERS=1.

#include "rovivev/synth.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace rovivev;
namespace fs = std::filesystem;

namespace {

constexpr float rate = 48000.0f;
constexpr std::size_t block = 512;
constexpr std::size_t blocks = 94; // about one second
constexpr std::size_t frames = block * blocks;
constexpr std::size_t stride = 47; // prime, so no short period hides between stored samples
constexpr std::size_t window = 256;
constexpr std::size_t windows = frames / window;
constexpr float tolerance = 1e-5f;

fs::path folder() {
    return fs::path(KEL_REPO_DIR) / "rovivev" / "tests" / "synth" / "frozen";
}

// Both main outputs for one second with three notes held from the start and a
// fourth one played and let go halfway; a slow sine on the main inputs.
std::array<std::vector<float>, 2> render(const patch::Patch& p) {
    auto built = Synth::build(p, 8, block, rate);
    EXPECT_TRUE(built.ok());
    std::array<std::vector<float>, 2> all{std::vector<float>(frames), std::vector<float>(frames)};
    if (!built.ok())
        return all;
    Synth s = std::move(built.value());
    s.set_morph(0, 0.4f);
    for (std::uint8_t key : {48, 55, 64})
        s.start(key, std::nullopt, 0, 0.8f);
    std::array<std::vector<float>, 2> in{std::vector<float>(block), std::vector<float>(block)};
    for (std::size_t b = 0; b < blocks; ++b) {
        if (b == blocks / 4)
            s.start(71, std::nullopt, 0, 0.6f);
        if (b == blocks / 2)
            s.release(NoteRef::by_key(71), std::nullopt, 0.5f);
        for (std::size_t f = 0; f < block; ++f) {
            double t = static_cast<double>(b * block + f) / rate;
            in[0][f] = static_cast<float>(0.5 * std::sin(2.0 * 3.141592653589793 * 110.0 * t));
            in[1][f] = static_cast<float>(0.3 * std::sin(2.0 * 3.141592653589793 * 220.0 * t));
        }
        std::array<std::span<const float>, 2> ins{in[0], in[1]};
        std::array<std::span<float>, 2> outs{std::span<float>(all[0]).subspan(b * block, block),
                                             std::span<float>(all[1]).subspan(b * block, block)};
        s.process_on(ins, outs, false, nullptr);
    }
    return all;
}

struct Reference {
    std::array<std::vector<float>, 2> sparse;
    std::array<std::vector<float>, 2> sums;
    std::array<std::vector<float>, 2> abs_sums;
};

Reference summarise(const std::array<std::vector<float>, 2>& out) {
    Reference r;
    for (std::size_t c = 0; c < 2; ++c) {
        for (std::size_t f = 0; f < frames; f += stride)
            r.sparse[c].push_back(out[c][f]);
        for (std::size_t w = 0; w < windows; ++w) {
            double sum = 0.0, abs_sum = 0.0;
            for (std::size_t f = w * window; f < (w + 1) * window; ++f) {
                sum += out[c][f];
                abs_sum += std::fabs(out[c][f]);
            }
            r.sums[c].push_back(static_cast<float>(sum));
            r.abs_sums[c].push_back(static_cast<float>(abs_sum));
        }
    }
    return r;
}

void write_floats(std::ofstream& o, const std::vector<float>& v) {
    o.write(reinterpret_cast<const char*>(v.data()),
            static_cast<std::streamsize>(v.size() * sizeof(float)));
}

bool read_floats(std::ifstream& i, std::vector<float>& v, std::size_t n) {
    v.resize(n);
    i.read(reinterpret_cast<char*>(v.data()), static_cast<std::streamsize>(n * sizeof(float)));
    return static_cast<std::size_t>(i.gcount()) == n * sizeof(float);
}

void save(const fs::path& p, const Reference& r) {
    std::ofstream o(p, std::ios::binary);
    for (std::size_t c = 0; c < 2; ++c) {
        write_floats(o, r.sparse[c]);
        write_floats(o, r.sums[c]);
        write_floats(o, r.abs_sums[c]);
    }
}

bool load(const fs::path& p, Reference& r) {
    std::ifstream i(p, std::ios::binary);
    const std::size_t n_sparse = (frames + stride - 1) / stride;
    for (std::size_t c = 0; c < 2; ++c)
        if (!read_floats(i, r.sparse[c], n_sparse) || !read_floats(i, r.sums[c], windows) ||
            !read_floats(i, r.abs_sums[c], windows))
            return false;
    return i.peek() == std::ifstream::traits_type::eof();
}

patch::Patch read_patch(const fs::path& p) {
    std::ifstream file(p);
    std::stringstream text;
    text << file.rdbuf();
    auto read = patch::Patch::from_json(text.str());
    EXPECT_TRUE(read.ok()) << p;
    return read.ok() ? std::move(read).value() : patch::Patch{};
}

// How many values differ by more than `limit`; the first one is reported.
std::size_t mismatches(const std::vector<float>& got, const std::vector<float>& want, float limit,
                       const std::string& what) {
    std::size_t bad = 0;
    for (std::size_t k = 0; k < want.size(); ++k) {
        if (std::fabs(got[k] - want[k]) <= limit)
            continue;
        if (bad++ == 0)
            ADD_FAILURE() << what << " [" << k << "]: " << got[k] << " instead of " << want[k];
    }
    return bad;
}

} // namespace

TEST(FrozenRenders, EveryPatchSoundsAsFrozen) {
    const bool freeze = std::getenv("KEL_FREEZE_RENDERS") != nullptr;
    std::size_t checked = 0;
    for (const auto& e : fs::directory_iterator(folder())) {
        if (e.path().extension() != ".json")
            continue;
        const std::string stem = e.path().stem().string();
        SCOPED_TRACE(stem);
        Reference now = summarise(render(read_patch(e.path())));
        fs::path ref = fs::path(e.path()).replace_extension(".ref");
        if (freeze) {
            save(ref, now);
            continue;
        }
        Reference want;
        ASSERT_TRUE(load(ref, want)) << "no complete reference at " << ref;
        for (std::size_t c = 0; c < 2; ++c) {
            const std::string ch = stem + " channel " + std::to_string(c);
            EXPECT_EQ(mismatches(now.sparse[c], want.sparse[c], tolerance, ch + " sample / 47"),
                      0u);
            EXPECT_EQ(mismatches(now.sums[c], want.sums[c], window * tolerance, ch + " sum"), 0u);
            EXPECT_EQ(
                mismatches(now.abs_sums[c], want.abs_sums[c], window * tolerance, ch + " |sum|"),
                0u);
        }
        ++checked;
    }
    if (!freeze) {
        EXPECT_GE(checked, 1u);
    }
}
