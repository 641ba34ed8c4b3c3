// kel_screenshot [--state file] [--scale s] out.png
//
// Draws the editor once, off screen, at the window size the state keeps (or
// the default size) times the scale, and writes it as a PNG file. The state
// file holds the bytes a host saves for the plug-in.

#include "kelplugin/editor/create.hpp"
#include "kelplugin/editor/detached_host.hpp"
#include "kelplugin/editor/publish_picture.hpp"
#include "kelplugin/files.hpp"
#include "kelplugin/host_state.hpp"
#include "kelplugin/patch_files.hpp"
#include "kelplugin/text.hpp"
#include "kelplugin/updates.hpp"
#include "kelvane_ui/snapshot/snapshot.hpp"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>

namespace {

// Status 2 marks a wrong command line; failures after parsing return 1.
int usage() {
    std::cerr << "usage: kel_screenshot [--state file] [--scale s] out.png\n";
    return 2;
}

// The parameters and the saved-state record of a host's state bytes.
void apply_state(const std::string& bytes, kelplugin::KelParams& params,
                 kelplugin::HostContext& host) {
    const auto blob = std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    const auto read = kelplugin::read_envelope(blob);
    // The parameters are still untouched at this point, so the picture is drawn from the defaults
    // and the run can still succeed.
    if (!read.state) {
        std::cerr << "Error: the state file is not this plug-in's state; using the defaults\n";
        return;
    }
    // These values stay set even when the record read below is absent or does not parse.
    for (const auto& [id, value] : read.state->params)
        params.set_plain(id, value);
    if (!read.state->extra)
        return;
    // A view into the envelope's bytes, not a copy: it is valid only while `read` lives.
    const std::string_view extra(reinterpret_cast<const char*>(read.state->extra->data()),
                                 read.state->extra->size());
    auto kept = kelplugin::read_kept(extra);
    if (!kept) {
        std::cerr << "Error: the saved state does not read: " << kept.error() << "\n";
        return;
    }
    kelplugin::Shared& shared = *params.shared();
    if (kept->window) {
        shared.window[0] = kept->window->width;
        shared.window[1] = kept->window->height;
    }
    // A patch that fails to load is reported but does not stop the picture.
    if (kept->patch) {
        if (auto loaded = kelplugin::load(params, shared, host, kept->patch); !loaded)
            std::cerr << "Error: " << loaded.error() << "\n";
    }
}

} // namespace

int main(int argc, char** argv) {
    std::optional<std::string> state_file;
    double scale = 2.0;
    std::optional<std::string> out;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // A flag given last, without its value, fails both flag tests and, as it starts with "--",
        // ends in the usage message.
        if (arg == "--state" && i + 1 < argc) {
            state_file = argv[++i];
        } else if (arg == "--scale" && i + 1 < argc) {
            char* end = nullptr;
            scale = std::strtod(argv[++i], &end);
            // The first test catches text with no number at its start, the second anything left
            // after it: "1.5" passes, "2x" is refused. `i` already points at the value here.
            if (end == argv[i] || *end != '\0')
                return usage();
        } else if (!arg.starts_with("--") && !out) {
            // Only the first plain argument is taken; a second one falls through to the usage
            // message.
            out = std::string(arg);
        } else {
            return usage();
        }
    }
    if (!out)
        return usage();
    if (!kelplugin::text::valid_utf8(*out)) {
        std::cerr << "Error: the output path is not UTF-8\n";
        return 1;
    }
    // strtod also accepts "nan", "inf", "0" and "-1", so these get past the parsing and are drawn
    // at the default scale.
    if (!std::isfinite(scale) || !(scale > 0))
        scale = 2.0;
    const std::filesystem::path path(*out);
    // With an error code, create_directories does not throw when a folder can't be made. A bare
    // "out.png" has no parent path and skips the call.
    std::error_code ec;
    if (path.has_parent_path())
        std::filesystem::create_directories(path.parent_path(), ec);

    auto params = std::make_shared<kelplugin::KelParams>();
    // The host and the editor made below share these same parameters, so the state is applied
    // before the editor is created.
    kelplugin::editor::DetachedHost host(params);
    if (state_file) {
        const auto bytes = kelplugin::read_file(*state_file);
        // A file that can't be read ends the run, unlike one that reads but holds no valid state,
        // which falls back to the defaults.
        if (!bytes) {
            std::cerr << "Error: cannot read " << *state_file << "\n";
            return 1;
        }
        apply_state(*bytes, *params, host);
    }
    // A picture needs no update check: mark the automatic one as done.
    kelplugin::updates::Updates::global()->asked = true;
    auto made = kelplugin::editor::create(params);
    const auto shot =
        kelplugin::editor::screenshot(*made.ui, host, made.rules.size, static_cast<float>(scale));
    if (!shot) {
        std::cerr << "Error: the picture would be empty at this scale\n";
        return 1;
    }
    const auto png = kelvane_ui::snapshot::encode_png_rgba(shot->width, shot->height, shot->pixels);
    std::string error;
    // The encoding is tested first, so without a PNG write_file is not called.
    if (!png || !kelplugin::write_file(path, *png, &error)) {
        std::cerr << "Error: cannot write " << *out << ": " << error << "\n";
        return 1;
    }
    return 0;
}
