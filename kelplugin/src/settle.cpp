// An offline render's first block: everything the session's patch plays with
// is there before it sounds, unless the host stops waiting for it.
#include "kelplugin/kelvane.hpp"

#include "kelplugin/module_kinds.hpp"
#include "kelplugin/modules.hpp"
#include "kelplugin/patch_files.hpp"
#include "kelplugin/worker.hpp"
#include "rovivev/manifest.hpp"
#include "rovivev/process_end.hpp"

#include <chrono>
#include <condition_variable>

namespace kelplugin {

namespace {

// The Faust script kinds of the kept patch.
std::set<std::string> kept_scripts(const Shared& shared) {
    if (auto file = shared.kept_file())
        if (auto parsed = parse(*file))
            return script_kinds_of(parsed->patch);
    return {};
}

} // namespace

void Kelvane::halt() {
    std::lock_guard guard(halt_lock_);
    halted_.request_stop();
}

void Kelvane::resume() {
    std::lock_guard guard(halt_lock_);
    if (halted_.stop_requested())
        halted_ = std::stop_source();
}

bool Kelvane::settle(KelParams& params) {
    Shared& sh = *shared_;
    if (!(sh.engine_rate.load() > 0.0f))
        return true; // not prepared: nothing plays yet
    const std::stop_token halted = [&] {
        std::lock_guard guard(halt_lock_);
        return halted_.get_token();
    }();
    // The host's stop ends the waits, and so does the process's end: the
    // block then returns silent instead of building.
    std::stop_source either;
    const std::stop_callback by_host(halted, [&] { either.request_stop(); });
    const std::stop_callback by_end(rovivev::process_end::stop_token(),
                                    [&] { either.request_stop(); });
    const std::stop_token stop = either.get_token();
    // The end is marked before its stop is asked for: a compile the end
    // stopped doesn't pass for one that finished.
    const auto stopped = [&] { return stop.stop_requested() || rovivev::process_end::begun(); };
    // The worker puts the given state in place within a pass or two.
    if (worker_ && worker_->running()) {
        std::unique_lock guard(sh.loaded.lock);
        sh.loaded_left.wait_until(guard, stop, std::chrono::steady_clock::now() + settle_deadline,
                                  [&] { return !sh.loaded.value.has_value(); });
    }
    if (stopped())
        return false;
    // A scan now finds a script that came since the last one (its compile
    // starts, the patch's first); then its compile ends, by its deadline at
    // the latest.
    const std::set<std::string> scripts = kept_scripts(sh);
    refresh_scripts([&] { return scripts; });
    if (const auto& wait = module_hosts().faust_wait_kinds; wait && !scripts.empty())
        wait(scripts, stop);
    if (stopped())
        return false;
    // An engine the worker is building is handed over first; the one built
    // here replaces it, and the worker's next check finds nothing new to
    // build for.
    std::lock_guard building(sh.building);
    sh.seen_generation.store(rovivev::external::generation());
    {
        std::optional<Shared::Pending> dropped;
        std::lock_guard guard(sh.pending.lock);
        dropped = std::move(sh.pending.value);
        sh.pending.value.reset();
    }
    build_in_place(params);
    last_variation_ = static_cast<std::int64_t>(params.plain(p_variation));
    last_voice_mode_ = {3, 0};
    if (fade_.old)
        to_holding(std::move(fade_.old));
    return true;
}

} // namespace kelplugin
