/*
 * Brings into the window what happened outside its drawing. One step polls the browser's tasks and
 * acts on the outcome of a file dialog, including handing a saved file on for publishing. The
 * other drains what the audio engine left in queues and atomics: knob and dial movements, a
 * learned MIDI controller, peak levels and processor load. Both work on state shared with the
 * engine, and what they read there is mostly taken out, so that it counts once.
 */
#include "frame/steps.hpp"

#include "kelplugin/dialogs.hpp"
#include "kelplugin/editor/patch/knob.hpp"
#include "kelplugin/patch_files.hpp"

#include <algorithm>
#include <cmath>

namespace kelplugin::editor::steps {

namespace fs = std::filesystem;

namespace {

void load(KelParams& params, Shared& shared, host::Gestures& gestures, Window& window,
          const fs::path& path) {
    window.status = outcome(load_patch(params, shared, gestures, path));
}

// Handles the outcome of a file dialog, one overload for each kind. A save that didn't happen
// drops the pending publishing choice, or a later plain save would publish.
struct DialogResult {
    KelParams& params;
    Shared& shared;
    host::Gestures& gestures;
    Window& w;

    void operator()(browser::dialog::Opened& o) {
        if (o.path)
            load(params, shared, gestures, w, *o.path);
    }
    void operator()(browser::dialog::Folder& f) {
        if (!f.path)
            return;
        // Settings and browser both switch to the user's folder, so the list shown now agrees with
        // the one after the next start.
        w.settings.user_patch_dir = *f.path;
        w.settings.patch_bank = settings::PatchBank::user;
        (void)w.settings.save();
        w.browser.folder = *f.path;
        w.browser.source = settings::PatchBank::user;
        w.browser.rescan();
    }
    void operator()(browser::dialog::Saved& s) {
        if (w.pending_share) {
            // The job carries the path and text that the dialog reports as saved, so what is
            // published matches the file. steps::publish picks it up.
            library::ShareJob job;
            job.choice = std::move(*w.pending_share);
            job.path = s.path;
            job.text = s.text;
            w.share_job = std::move(job);
            w.pending_share.reset();
        }
        saved_as(shared, s.path,
                 std::span(reinterpret_cast<const std::uint8_t*>(s.text.data()), s.text.size()));
        if (w.browser.holds(s.path))
            w.browser.rescan();
        w.status = Message{"Saved " + stem_of(s.path.string()), false};
    }
    void operator()(browser::dialog::SaveFailed& f) {
        w.pending_share.reset();
        w.status = Message{"Couldn't save: " + f.message, true};
    }
    void operator()(browser::dialog::Cancelled&) { w.pending_share.reset(); }
    void operator()(browser::dialog::NoDialog&) {
        w.pending_share.reset();
        w.status = Message{dialogs::no_dialog_notice, true};
    }
};

} // namespace

void poll_tasks(KelParams& params, Shared& shared, host::Gestures& gestures, Window& w) {
    browser::Editor editor{params, shared, gestures, w.settings};
    if (w.browser.poll(editor, w.status))
        return; // the dialog's result waits for the next frame
    if (auto d = w.browser.dialog.take())
        std::visit(DialogResult{params, shared, gestures, w}, *d);
}

void read_engine(gui::Context& ctx, KelParams& params, Shared& shared, host::Gestures& gestures,
                 Window& w) {
    const double now = ctx.input().time;

    // Knob movements made by modules.
    follow(w.patch_view, shared);
    if (auto& patch = w.patch_view.patch) {
        const double variation = params.plain(p_variation);
        // The parameter counts from 1 and rows from 0: 3.0 gives row 2, and values below 1 give
        // row 0. If the patch has variations but too few, say 3 when 5 is asked for, its active
        // one is used.
        std::uint64_t row = static_cast<std::uint64_t>(std::max(variation, 1.0)) - 1;
        if (!patch->variations.empty() && patch->variations.size() < row + 1)
            row = patch->active_variation;
        KnobMove m;
        while (shared.knob_moves.pop(m)) {
            if (patch->set_param(row, m.module, m.param, m.value)) {
                w.engine_moved = true;
                ++w.patch_view.edit_count;
            }
        }
        // Movements show at once but are kept as an edit only when no pointer button is down. The
        // flag lasts across frames, so those made during a drag are kept after it.
        if (w.engine_moved && !ctx.input().pointer.any_down()) {
            keep_edit(shared, w.patch_view.published_seen, *patch);
            w.engine_moved = false;
        }
    } else {
        // Without a patch the queue is still emptied, or old movements would be applied to the
        // next patch that comes.
        KnobMove m;
        while (shared.knob_moves.pop(m)) {
        }
    }

    // MIDI learn.
    auto& view = w.patch_view;
    if (view.learning) {
        const std::uint32_t cell = shared.learned_cc.load();
        // The whole cell is compared, but only its low byte is the controller: 0x34a gives 0x4a,
        // which is 74.
        if (cell != view.learning_since) {
            const patch::Action learn =
                patch::Action::Learn{static_cast<std::uint8_t>(cell & 0xff), *view.learning};
            // The action above has already copied the target, so learning can end before the
            // action is applied.
            view.learning.reset();
            view.apply(learn, shared, now);
        } else if (ctx.input().key_pressed(gui::Key::Escape) && !ctx.wants_keyboard_input()) {
            view.learning.reset();
        }
    }
    patch::set_learn_target(ctx, view.learning);

    // Macro dials moved by the engine.
    DialMove d;
    while (shared.dial_moves.pop(d)) {
        // The bound keeps the index within the macro dials, whose descriptions follow one another
        // from p_macro1.
        if (d.dial < macro_count)
            host::gesture(gestures, param_descs()[p_macro1 + d.dial].id, d.value);
    }

    // Level meter: falls by 24 dB a second.
    const double dt = std::min(std::max(now - w.levels_at, 0.0), 0.5);
    const float decay = static_cast<float>(std::pow(10.0, dt * -24.0 / 20.0));
    for (std::size_t side = 0; side < 2; ++side) {
        // Reading also resets the peak, so each one is used once. A higher peak shows at once;
        // only the fall is gradual, and a value that is not a number counts as no peak.
        const float peak = shared.peak[side].exchange(0.0f);
        const float fallen = w.levels[side] * decay;
        w.levels[side] = std::isnan(peak) ? fallen : std::max(peak, fallen);
    }
    w.levels_at = now;

    // Processor load.
    const std::uint64_t busy = shared.busy_ns.exchange(0);
    const std::uint64_t audio = shared.audio_ns.exchange(0);
    const float peak_load = shared.peak_load.exchange(0.0f);
    if (audio != 0) {
        // Time spent over time rendered: 2 ms of work for 10 ms of audio is 0.2. The newest ratio
        // counts for half, so 0.2 followed by 0.4 gives 0.3.
        const float ratio =
            static_cast<float>(static_cast<double>(busy) / static_cast<double>(audio));
        if (w.load_pending.present) {
            w.load_pending.average = (w.load_pending.average + ratio) * 0.5f;
            if (!std::isnan(peak_load))
                w.load_pending.peak = std::max(w.load_pending.peak, peak_load);
        } else {
            w.load_pending = {true, ratio, peak_load};
        }
    }
    // The figures change twice a second to stay readable. If no audio was rendered since the last
    // change, they are shown as not present.
    if (now - w.load_shown_at >= 0.5) {
        w.load_shown = w.load_pending;
        w.load_pending.present = false;
        w.load_shown_at = now;
    }

    ctx.request_repaint_after(std::chrono::duration<double>(0.5));
    // Above -80 dB the meter is still falling and needs frame after frame; below that the
    // half-second repaint is enough.
    if (w.levels[0] > 1e-4f || w.levels[1] > 1e-4f)
        animate(ctx);
}

} // namespace kelplugin::editor::steps
