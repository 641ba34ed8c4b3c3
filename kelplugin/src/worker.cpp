#include "kelplugin/worker.hpp"

#include "kelplugin/host_state.hpp"
#include "kelplugin/kelvane.hpp"
#include "kelplugin/log.hpp"
#include "kelplugin/module_kinds.hpp"
#include "kelplugin/modules.hpp"
#include "kelplugin/patch_files.hpp"
#include "rovivev/manifest.hpp"
#include "rovivev/modules/kel/samples.hpp"
#include "rovivev/modules/kel/wavetables.hpp"
#include "rovivev/process_end.hpp"

#include <pthread.h>

#include <algorithm>
#include <chrono>

namespace kelplugin {

namespace {

using clock = std::chrono::steady_clock;

std::uint64_t current_generation() {
    return rovivev::external::generation();
}

// Whether a module of the patch (or of its composite definitions) uses a kind
// that changed since `old`, or a file named in `changed`.
bool needs_rebuild(const rovivev::patch::Patch& patch, std::uint64_t old,
                   const std::vector<std::string>& changed) {
    auto affected = [&](const rovivev::patch::ModuleInst& m) {
        if (!m.type_id && rovivev::external::changed_since(m.kind, old))
            return true;
        return m.file && std::find(changed.begin(), changed.end(), *m.file) != changed.end();
    };
    for (const auto& m : patch.modules)
        if (affected(m))
            return true;
    for (const auto& def : patch.composites)
        for (const auto& m : def.modules)
            if (affected(m))
                return true;
    return false;
}

// The script kinds of the kept patch and of a record that waits to be
// applied: their compiles go first.
std::set<std::string> wanted_scripts(const Shared& shared) {
    std::set<std::string> kinds;
    const auto add = [&](const std::optional<PatchFile>& file) {
        if (!file)
            return;
        if (auto parsed = parse(*file)) {
            auto more = script_kinds_of(parsed->patch);
            kinds.insert(more.begin(), more.end());
        }
    };
    add(shared.kept_file());
    std::optional<std::vector<std::uint8_t>> waiting;
    {
        std::lock_guard guard(shared.loaded.lock);
        waiting = shared.loaded.value;
    }
    if (waiting)
        if (auto kept =
                read_kept({reinterpret_cast<const char*>(waiting->data()), waiting->size()}))
            add(kept->patch);
    return kinds;
}

struct Publication {
    std::uint64_t changes = 0;
    std::optional<SavedPlay> play;
    bool operator==(const Publication&) const = default;
};

} // namespace

Worker::Worker(std::weak_ptr<Shared> shared) {
    try {
        thread_ = std::thread([this, shared = std::move(shared)] { main(shared); });
        pthread_setname_np(thread_.native_handle(), "kelvane-worker");
    } catch (const std::system_error& e) {
        log_line(std::string("Warning: No worker thread: ") + e.what());
    }
}

Worker::~Worker() {
    {
        std::lock_guard guard(lock_);
        stop_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

namespace {

// Puts a loaded record in place: the kept patch, the dials and the window
// size. False (and logged) when it does not read.
bool keep_loaded(Shared& shared, std::span<const std::uint8_t> bytes) {
    auto kept = read_kept({reinterpret_cast<const char*>(bytes.data()), bytes.size()});
    if (!kept) {
        log_unread_state(kept.error());
        return false;
    }
    {
        std::unique_lock guard(shared.file.lock);
        shared.file.value = std::move(kept->patch);
    }
    shared.play.hold(kept->play);
    if (kept->window) {
        shared.window[0].store(kept->window->width, std::memory_order_relaxed);
        shared.window[1].store(kept->window->height, std::memory_order_relaxed);
    }
    shared.changes.fetch_add(1, std::memory_order_relaxed);
    return true;
}

void rebuild(Shared& shared);

// Builds for a record just put in place, once the instance has been reset.
// (A reset that comes meanwhile sees the record: the rate is read after the
// record was put in place, and reset stores the rate before it builds.)
void build_loaded(Shared& shared) {
    if (shared.engine_rate.load() > 0.0f)
        rebuild(shared);
}

} // namespace

bool apply_loaded(Shared& shared, std::span<const std::uint8_t> bytes) {
    std::lock_guard building(shared.building);
    if (!keep_loaded(shared, bytes))
        return false;
    build_loaded(shared);
    return true;
}

bool apply_pending_state(Shared& shared) {
    // A loaded record leaves `loaded` only once it is in place, so a save
    // meanwhile finds it in the one or the other; one that came in the
    // meantime waits for the next pass. Who waits for `loaded` to empty and
    // then for `building` finds the record's engine handed over.
    std::optional<std::vector<std::uint8_t>> loaded;
    {
        std::lock_guard guard(shared.loaded.lock);
        loaded = shared.loaded.value;
    }
    if (!loaded)
        return false;
    std::lock_guard building(shared.building);
    const bool kept = keep_loaded(shared, *loaded);
    {
        std::lock_guard guard(shared.loaded.lock);
        if (shared.loaded.value == loaded)
            shared.loaded.value.reset();
    }
    shared.loaded_left.notify_all();
    if (kept)
        build_loaded(shared);
    return kept;
}

void Worker::wake() {
    {
        std::lock_guard guard(lock_);
        woken_ = true;
    }
    wake_.notify_all();
}

void Worker::main(std::weak_ptr<Shared> weak) {
    auto last_save = clock::now();
    auto last_check = clock::now();
    std::optional<Publication> last_published;
    for (;;) {
        {
            std::unique_lock guard(lock_);
            if (wake_.wait_for(guard, std::chrono::milliseconds(20),
                               [&] { return stop_ || woken_; }) &&
                stop_)
                return;
            woken_ = false;
        }
        // Each pass is one piece of work that the process's end waits for.
        // Once the process ends the worker does nothing more: it waits for
        // good, or until a host deleting the instance meanwhile stops it.
        const rovivev::process_end::Pass pass;
        if (!pass) {
            std::unique_lock guard(lock_);
            wake_.wait(guard, [&] { return stop_; });
            return;
        }
        std::shared_ptr<Shared> shared = weak.lock();
        if (!shared)
            return;
        // An engine the audio thread let go of goes at once: what it held
        // (a script's stopped instance, which its note counts) ends with
        // its playing, not at the next build.
        shared->free_retired();
        std::uint8_t requests = shared->requests.exchange(0, std::memory_order_relaxed);
        // Each of these builds for the current rate: one build serves them all.
        bool built = false;
        if (requests & request_rescan) {
            refresh_scripts([&] { return wanted_scripts(*shared); });
            shared->seen_generation.store(current_generation(), std::memory_order_relaxed);
            run_task(*shared, false);
            built = true;
        }
        if (apply_pending_state(*shared))
            built = true;
        if ((requests & request_rebuild) && !built)
            run_task(*shared, false);
        if (LOOKED.load() && clock::now() - last_check >= std::chrono::seconds(1)) {
            last_check = clock::now();
            run_task(*shared, true);
        }
        if (clock::now() - last_save >= std::chrono::milliseconds(250)) {
            last_save = clock::now();
            Publication now{shared->changes.load(std::memory_order_relaxed), shared->play.saved()};
            if (now != last_published) {
                std::shared_ptr<StatePublisher> publisher;
                {
                    std::lock_guard guard(shared->publisher.lock);
                    publisher = shared->publisher.value;
                }
                if (publisher) {
                    publisher->publish(shared->kept_bytes());
                    last_published = now;
                }
            }
        }
    }
}

namespace {

// A build for the current engine rate; `building` is held.
void rebuild(Shared& shared) {
    float host_rate = shared.host_rate.load(std::memory_order_relaxed);
    std::size_t factor =
        shared.want_96k.load(std::memory_order_relaxed) && host_rate < 80000.0f ? 2 : 1;
    float engine_rate = host_rate * static_cast<float>(factor);
    std::size_t engine_block = shared.host_block.load(std::memory_order_relaxed) * factor;
    if (!(engine_rate > 0.0f))
        return;
    shared.engine_rate.store(engine_rate, std::memory_order_relaxed);
    shared.engine_block.store(engine_block, std::memory_order_relaxed);
    shared.free_retired();
    Playing playing = build_playing(shared, engine_block, engine_rate);
    if (!playing.restored)
        shared.play.keep_built(playing.stamp, playing.hash, playing.engine.get(), &playing.own);
    shared.hand_over(std::move(playing.engine), false, playing.stamp);
}

// The sample and user wavetable files that changed since this instance last
// asked. The caches serve every instance: each keeps its own count of the
// changes it heard, so that it hears each one even when another instance's
// worker looked first and has reloaded the file meanwhile.
std::vector<std::string> changed_files(Shared& shared) {
    std::uint64_t tables = shared.seen_tables.load(std::memory_order_relaxed);
    std::uint64_t samples = shared.seen_samples.load(std::memory_order_relaxed);
    std::vector<std::string> changed = rovivev::modules::kel::wavetables::changed_tables(tables);
    std::vector<std::string> more = rovivev::modules::kel::samples::changed(samples);
    changed.insert(changed.end(), more.begin(), more.end());
    shared.seen_tables.store(tables, std::memory_order_relaxed);
    shared.seen_samples.store(samples, std::memory_order_relaxed);
    return changed;
}

// A build when something the playing patch uses changed; `building` is held.
void rebuild_changed(Shared& shared) {
    std::uint64_t gen = current_generation();
    std::uint64_t old = shared.seen_generation.exchange(gen, std::memory_order_relaxed);
    std::vector<std::string> changed = changed_files(shared);
    if (gen == old && changed.empty())
        return;
    float engine_rate = shared.engine_rate.load(std::memory_order_relaxed);
    std::size_t engine_block = shared.engine_block.load(std::memory_order_relaxed);
    const std::uint64_t stamp = shared.play.stamp(); // before the patch is read
    std::optional<PatchFile> file = shared.kept_file();
    if (!file)
        return;
    auto parsed = parse(*file);
    if (!parsed)
        return;
    if (!needs_rebuild(parsed->patch, old, changed) || !(engine_rate > 0.0f))
        return;
    Built built = engine_kit().build(parsed->patch, 32, engine_block, engine_rate);
    std::vector<std::string> warnings = std::move(parsed->warnings);
    warnings.insert(warnings.end(), built.warnings.begin(), built.warnings.end());
    if (!shared.play.restore(fnv1a(file->text()), *built.engine)) {
        built.engine->set_variation(static_cast<std::size_t>(
            std::max<std::int64_t>(shared.variation.load(std::memory_order_relaxed) - 1ll, 0)));
        for (std::size_t k = 0; k < macro_count; ++k)
            built.engine->set_morph(k, shared.macros[k].load(std::memory_order_relaxed));
    }
    {
        std::lock_guard guard(shared.info.lock);
        PatchInfo& info = shared.info.value;
        bool edited = info.edited;
        info = PatchInfo(info.name, info.path, parsed->patch, std::move(warnings));
        info.edited = edited;
    }
    shared.free_retired();
    shared.hand_over(std::move(built.engine), false, stamp);
}

} // namespace

void run_task(Shared& shared, bool check) {
    if (check)
        refresh_scripts([&] { return wanted_scripts(shared); });
    std::lock_guard building(shared.building);
    if (check)
        rebuild_changed(shared);
    else
        rebuild(shared);
}

void swap_in(KelParams& params, Shared& shared, const rovivev::patch::Patch& patch,
             std::unique_ptr<Engine> engine, std::vector<std::string> warnings) {
    std::uint64_t hash = 0;
    if (auto file = shared.kept_file())
        hash = fnv1a(file->text());
    const std::uint64_t stamp = shared.play.stamp();
    if (!shared.play.restore(hash, *engine)) {
        auto variation = static_cast<std::int64_t>(params.plain(p_variation));
        engine->set_variation(static_cast<std::size_t>(std::max<std::int64_t>(variation - 1, 0)));
        for (std::size_t k = 0; k < macro_count; ++k)
            engine->set_morph(k, params.macro(k));
    }
    {
        std::lock_guard guard(shared.info.lock);
        PatchInfo& info = shared.info.value;
        info = PatchInfo(info.name, info.path, patch, std::move(warnings));
        info.edited = true;
    }
    shared.free_retired();
    shared.hand_over(std::move(engine), true, stamp);
}

} // namespace kelplugin
