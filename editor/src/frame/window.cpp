/*
 * Runs a window's frame from the outside in and keeps its notes when it closes. Each frame selects
 * the window's own look, does the one-time setup, checks the theme file, settles the window size
 * with the host and then draws the editor over a filled background. The time of the theme check
 * and the update request are shared by the whole process, while the look, the sizes and the
 * first-frame flag belong to the window.
 */
#include "kelplugin/editor/window.hpp"

#include "frame/steps.hpp"

#include "kelplugin/editor/frame.hpp"
#include "kelplugin/log.hpp"
#include "kelplugin/modules.hpp"
#include "kelplugin/servers.hpp"
#include "kelplugin/standalone/report.hpp"
#include "kelplugin/themes.hpp"
#include "kelplugin/updates.hpp"
#include "kelvane_ui/gui/visuals.hpp"
#include "kelvane_ui/widgets/widgets.hpp"

#include <chrono>
#include <cmath>
#include <filesystem>
#include <system_error>

namespace kelplugin::editor {

namespace gui = kelvane_ui::gui;
namespace theme = kelvane_ui::theme;

namespace {

const gui::Id installed_marker("kelvane-theme-installed");

void install_once(gui::Context& ctx) {
    // The marker lives in the context's own memory, so each context is set up once, and a new one
    // gets its own setup.
    if (ctx.memory().get_temp<bool>(installed_marker).value_or(false))
        return;
    theme::install(ctx);
    ctx.memory().insert_temp(installed_marker, true);
    ctx.request_repaint();
}

void start_update_check(const settings::Settings& settings, gui::Context& ctx) {
    if (settings.no_update_check)
        return;
    auto updates = updates::Updates::global();
    // The exchange lets only the first window of the process go on. The setting is tested before
    // it, so a window that has checks turned off doesn't use up that one chance.
    if (updates->asked.exchange(true))
        return;
    if (updates->setup().store.empty() || updates->state().kind == updates::Check::Kind::checking)
        return;
    // The check thread holds the repaint signal, never the context.
    updates->check(true, [signal = ctx.repaint_signal()] { signal->request(); });
}

void first_frame(Window& w, gui::Context& ctx) {
    // Cleared first, so the setup isn't repeated in the next frame even if something below throws.
    w.first_frame = false;
    w.standalone = STANDALONE.load();
    w.keys.enabled = w.standalone;
    themes::start(w.settings);
    start_update_check(w.settings, ctx);
    if (w.standalone)
        log_line("Started with " + standalone::debug_text(standalone::started()));
    if (const auto& label = servers::label()) {
        log_line("Servers: " + *label + ", the store " + account::store_url() +
                 " and the Community Library " + library::library_url());
    }
}

// The time of the last check is kept for the whole process, so it is read on
// the process's own clock: each window's input time starts again at 0.
double process_seconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void follow_theme_file(double now) {
    std::lock_guard guard(themes::FOLLOWING.lock);
    themes::Following& f = themes::FOLLOWING.value;
    // All windows share this time, so the file is looked at no more than once a second however
    // many are open: after a check at 100.0 the next is at 101.0.
    if (now < f.checked + 1.0)
        return;
    f.checked = now;
    if (!f.path)
        return;
    std::error_code ec;
    std::optional<std::filesystem::file_time_type> modified;
    // A file that can't be examined gives no time, so its going away and its coming back both
    // count as changes.
    if (auto t = std::filesystem::last_write_time(*f.path, ec); !ec)
        modified = t;
    if (modified == f.modified)
        return;
    // Stored before reading, so a file that can't be read is tried once for each change and not
    // every second. The theme in use stays until a read succeeds.
    f.modified = modified;
    if (auto read = themes::read(*f.path))
        theme::apply(read->theme);
}

std::uint32_t whole(float v) {
    const double r = std::round(static_cast<double>(v));
    // The negated test sends negative sizes and values that are not numbers to 0. The bound is the
    // largest float below 2 to the power of 32; the next one would overflow the cast.
    if (!(r > 0))
        return 0;
    return r > 4294967040.0 ? 0xffffffffu : static_cast<std::uint32_t>(r);
}

void keep_size(Window& w, gui::Rect content, HostContext& host) {
    const WindowSize now{whole(content.width()), whole(content.height())};
    Shared& shared = *w.shared;
    // The window's own change goes out to the shared size first. The change counter moves only if
    // that size was different, so a resize asked for through it isn't counted again.
    if (now != w.seen_size) {
        w.seen_size = now;
        const std::uint32_t old_w = shared.window[0].exchange(now.width);
        const std::uint32_t old_h = shared.window[1].exchange(now.height);
        if (old_w != now.width || old_h != now.height)
            shared.changes.fetch_add(1);
    }
    const WindowSize kept{shared.window[0].load(), shared.window[1].load()};
    if (kept.width != 0 && kept.height != 0) {
        // Each shared size is put to the host once. If 1200 by 800 is asked for and the host stays
        // at 1000 by 700, the request isn't repeated every frame; a different size is a new
        // request.
        if (!w.request_seen || kept != w.request_size) {
            w.request_seen = true;
            w.request_size = kept;
            if (kept != now)
                host.request_resize(kept.width, kept.height);
        }
    } else if (w.request_seen) {
        // With no size to ask for, the last request is forgotten, so the same size can be
        // requested again later.
        w.request_seen = false;
        w.request_size = kept;
    }
}

} // namespace

Window::~Window() {
    if (shared == nullptr)
        return;
    // Notes typed within the last pause are written here without waiting. An exception leaving a
    // destructor would end the whole process, the host included, so it is logged.
    try {
        steps::keep_notes(*shared, *this);
    } catch (const std::exception& e) {
        log_line(std::string("Warning: The notes typed last weren't kept: ") + e.what());
    }
}

void Window::ui(gui::Ui& root, HostContext& host) {
    // Must stay in place for the whole frame, since the theme calls below work on the look it
    // selects.
    theme::WindowLook::Scope scope(look);
    gui::Context& ctx = root.ctx();
    install_once(ctx);
    // Qualified, because the member of the same name hides the function here.
    if (first_frame)
        editor::first_frame(*this, ctx);
    follow_theme_file(process_seconds());
    // Comes after the theme file, so that a theme just read can be taken up in this same frame.
    if (theme::sync())
        theme::install_visuals(ctx);
    keep_size(*this, root.max_rect(), host);
    ctx.layer_painter(gui::Layer::background)
        .rect_filled(ctx.screen_rect(), 0, theme::color(theme::Role::window));
    kelvane_ui::widgets::central_panel(
        ctx, [&](gui::Ui& ui) { draw(ui, *params, *shared, host, *this); });
}

} // namespace kelplugin::editor
