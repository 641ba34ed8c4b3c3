// The background rebuild of the engine after edits. One build runs at a time;
// edits made meanwhile raise the edit count, and one more build covers them all
// when the running one is done.
//
// The build's thread owns copies of everything it reads and is never joined:
// when the view is gone before it ends, its result is freed on that thread.
// (The plug-in module stays loaded once opened, so the thread's code does too.)

#include "kelplugin/editor/patch/view.hpp"
#include "kelplugin/log.hpp"
#include "kelplugin/worker.hpp"

#include <exception>

namespace kelplugin::editor::patch {

namespace {

// The engine's voice pool for editor builds.
constexpr std::size_t build_voices = 32;

} // namespace

void PatchView::tick(KelParams& params, Shared& shared) {
    follow(shared);
    lights = shared.lights();
    receive_rebuild(params, shared);
    start_rebuild(shared);
}

void PatchView::receive_rebuild(KelParams& params, Shared& shared) {
    if (!rebuild)
        return;
    std::optional<Built> built = rebuild->take();
    if (!built) {
        if (!rebuild->pending()) {
            // The build ended without a result; the next edit tries again.
            rebuild.reset();
            rebuild_started_at.reset();
        }
        return;
    }
    rebuild.reset();
    // An engine built from a patch the view has since left (another patch was
    // loaded meanwhile) would play that patch: it is dropped, and the patch
    // now shown is built instead.
    const bool same_patch = rebuild_published == published_seen;
    if (patch && built->engine && same_patch)
        swap_in(params, shared, *patch, std::move(built->engine), std::move(built->warnings));
    else if (built->engine && !same_patch)
        log_line("The engine built for an edit was dropped: another patch came in meanwhile");
    if (rebuild_started_at != edit_count || !same_patch)
        rebuild_wanted = true;
    rebuild_started_at.reset();
}

void PatchView::start_rebuild(Shared& shared) {
    if (!rebuild_wanted || rebuild)
        return;
    rebuild_wanted = false;
    if (!patch)
        return;
    const float rate = shared.engine_rate.load(std::memory_order_relaxed);
    const std::size_t block = shared.engine_block.load(std::memory_order_relaxed);
    // Without a rate the plug-in side builds its own engine at its first reset.
    if (!(rate > 0.0f))
        return;
    auto task = std::make_unique<kelvane_ui::background::PendingTask<Built>>();
    try {
        task->start([kit = &engine_kit(), p = *patch, ids = followed, block, rate]() mutable {
            Built built = kit->build(std::move(p), build_voices, block, rate);
            if (built.engine)
                built.engine->follow_states(std::move(ids));
            return built;
        });
    } catch (const std::exception& e) {
        log_line(std::string("Warning: the engine was not rebuilt: ") + e.what());
        return;
    }
    rebuild = std::move(task);
    rebuild_started_at = edit_count;
    rebuild_published = published_seen;
}

} // namespace kelplugin::editor::patch
