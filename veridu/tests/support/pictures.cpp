/*
 * Supports picture tests with PNG files, a comparison of two pictures and a reference drawn by
 * rsvg-convert. The comparison first marks the pixels near sharp changes, then holds the rest to a
 * much tighter limit, because two renderers may fairly disagree about how an edge is smoothed. It
 * answers with text, empty when the pictures agree, and leaves pictures on disk only when they
 * don't. Failures to load or draw come back as an empty optional, so a test can fall back or skip.
 */
#include "support/pictures.hpp"

#include "kel_testing/wait.hpp"

#include <stb_image.h>
#include <stb_image_write.h>

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>

// POSIX leaves this declaration to the program. It is handed on so that the child runs with this
// process's environment.
extern char** environ;

namespace veridu::testing {
namespace {

// Weights colour by alpha, so that hidden colour doesn't count: a channel of 200 at alpha 128
// gives about 100, and at alpha 0 any colour gives 0.
float premultiplied(const Picture& p, std::size_t pixel, int channel) {
    float a = p.bytes[pixel * 4 + 3];
    return channel == 3 ? a : p.bytes[pixel * 4 + channel] * a / 255.0f;
}

// A pixel where either picture changes sharply towards a neighbour.
std::vector<bool> edges(const Picture& a, const Picture& b) {
    // Both pictures must have the same size, which `differences` checks before it calls this.
    std::uint32_t w = a.width, h = a.height;
    std::vector<bool> sharp(std::size_t(w) * h, false);
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x)
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    // Signed, so that the step left or up from 0 becomes -1 and is skipped instead
                    // of wrapping round to a huge index.
                    long nx = long(x) + dx, ny = long(y) + dy;
                    if (nx < 0 || ny < 0 || nx >= long(w) || ny >= long(h))
                        continue;
                    std::size_t i = std::size_t(y) * w + x, n = std::size_t(ny) * w + nx;
                    for (const Picture* p : {&a, &b})
                        for (int c = 0; c < 4; ++c)
                            if (std::fabs(premultiplied(*p, i, c) - premultiplied(*p, n, c)) > 12)
                                sharp[i] = true;
                }
    // The marks are widened by one pixel each way. They are read from `sharp` and written to a
    // copy, as marks written in place would be met again by the scan and spread across the
    // picture.
    std::vector<bool> near = sharp;
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x)
            if (sharp[std::size_t(y) * w + x])
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        long nx = long(x) + dx, ny = long(y) + dy;
                        if (nx >= 0 && ny >= 0 && nx < long(w) && ny < long(h))
                            near[std::size_t(ny) * w + nx] = true;
                    }
    return near;
}

} // namespace

std::optional<Picture> read_png(const std::filesystem::path& path) {
    int w = 0, h = 0, n = 0;
    // The 4 asks for RGBA whatever the file holds, so the size of the copy below doesn't depend on
    // `n`, the file's own channel count.
    unsigned char* data = stbi_load(path.c_str(), &w, &h, &n, 4);
    if (!data)
        return std::nullopt;
    Picture p;
    p.width = static_cast<std::uint32_t>(w);
    p.height = static_cast<std::uint32_t>(h);
    p.bytes.assign(data, data + std::size_t(w) * h * 4);
    stbi_image_free(data);
    return p;
}

bool write_png(const std::filesystem::path& path, const Picture& p) {
    // The last argument is the length of a row in bytes. The folder has to exist already.
    return stbi_write_png(path.c_str(), int(p.width), int(p.height), 4, p.bytes.data(),
                          int(p.width * 4)) != 0;
}

std::string differences(const Picture& ours, const Picture& theirs, const std::string& name) {
    std::ostringstream out;
    if (ours.width != theirs.width || ours.height != theirs.height) {
        out << "sizes differ: " << ours.width << "x" << ours.height << " against " << theirs.width
            << "x" << theirs.height;
        return out.str();
    }
    std::size_t count = std::size_t(ours.width) * ours.height;
    auto near = edges(ours, theirs);
    double sum = 0, alpha_ours = 0, alpha_theirs = 0;
    float worst_inner = 0, worst_edge = 0;
    std::size_t inner_at = 0, edge_at = 0;
    // The copy is taken for its size and buffer; the loop overwrites all four bytes of each pixel.
    Picture diff = ours;
    for (std::size_t i = 0; i < count; ++i) {
        float worst = 0;
        for (int c = 0; c < 4; ++c) {
            float d = std::fabs(premultiplied(ours, i, c) - premultiplied(theirs, i, c));
            sum += d;
            worst = std::max(worst, d);
        }
        alpha_ours += ours.bytes[i * 4 + 3];
        alpha_theirs += theirs.bytes[i * 4 + 3];
        // The worst pixel is kept separately for edges and for the rest, since each has its own
        // limit further down.
        if (near[i] && worst > worst_edge) {
            worst_edge = worst;
            edge_at = i;
        } else if (!near[i] && worst > worst_inner) {
            worst_inner = worst;
            inner_at = i;
        }
        // Eight times the difference makes small ones visible, and from 32 up it is full red. Some
        // green marks the pixels judged as edges.
        auto level = static_cast<std::uint8_t>(std::min(255.0f, worst * 8));
        diff.bytes[i * 4] = level;
        diff.bytes[i * 4 + 1] = near[i] ? 64 : 0;
        diff.bytes[i * 4 + 2] = 0;
        diff.bytes[i * 4 + 3] = 255;
    }
    // The sum runs over four channels a pixel, and an empty picture must not divide by zero.
    double mean = count ? sum / (count * 4.0) : 0;
    auto where = [&](std::size_t i) {
        return "(" + std::to_string(i % ours.width) + ", " + std::to_string(i / ours.width) + ")";
    };
    if (worst_inner > 2)
        out << "away from edges " << worst_inner << "/255 at " << where(inner_at) << "; ";
    // The reference flattens curves to 0.1 pixel, which alone moves a curved
    // edge by up to 25/255, and samples coverage where edges cross; this
    // coverage is exact area.
    if (worst_edge > 32)
        out << "on an edge " << worst_edge << "/255 at " << where(edge_at) << "; ";
    if (mean > 1)
        out << "mean " << mean << "/255; ";
    // Total alpha catches shapes that are slightly too large or small throughout while each pixel
    // stays within its limit. The floor of 1 keeps the allowance above zero when the reference is
    // fully transparent.
    double total = std::max(alpha_theirs, 1.0);
    if (std::fabs(alpha_ours - alpha_theirs) > 0.005 * total)
        out << "total alpha " << alpha_ours << " against " << alpha_theirs << "; ";
    std::string report = out.str();
    if (!report.empty()) {
        auto dir = std::filesystem::temp_directory_path() / "veridu_differences";
        std::filesystem::create_directories(dir);
        write_png(dir / (name + "_ours.png"), ours);
        write_png(dir / (name + "_theirs.png"), theirs);
        write_png(dir / (name + "_difference.png"), diff);
        report += "pictures in " + dir.string();
    }
    return report;
}

std::optional<Picture> reference_render(const std::filesystem::path& svg, std::uint32_t width,
                                        std::uint32_t height) {
    // The process id keeps test processes running side by side from writing the same file.
    auto out = std::filesystem::temp_directory_path() /
               ("veridu_reference_" + std::to_string(::getpid()) + ".png");
    std::string w = std::to_string(width), h = std::to_string(height);
    std::string in = svg.string(), to = out.string();
    // These pointers lead into the strings of `args`, which must stay alive and unchanged until
    // the spawn. The list has to end with a null pointer.
    std::vector<char*> argv;
    std::string args[] = {"rsvg-convert", "-d", "75", "-p", "75", "-w", w, "-h", h, in, "-o", to};
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    // The program is looked up on PATH. Some systems report a missing one here, others through a
    // child that exits with 127, which the status check below turns into the same empty result.
    if (posix_spawnp(&pid, "rsvg-convert", nullptr, nullptr, argv.data(), environ) != 0)
        return std::nullopt;
    const auto status = kel_testing::wait_for_exit(pid);
    if (!status || !WIFEXITED(*status) || WEXITSTATUS(*status) != 0)
        return std::nullopt;
    auto picture = read_png(out);
    std::filesystem::remove(out);
    return picture;
}

} // namespace veridu::testing
