/*
 * Holds the state that the plug-in's threads exchange: the waiting engine, the published patch,
 * the lights and the saved session bytes. Each slot has its own lock, and old values are mostly
 * moved out and freed after unlocking, so others wait only briefly. Stamps order the work, so a
 * late result from older work can't replace a newer one.
 */
#include "kelplugin/shared.hpp"

#include "kelplugin/factory.hpp"
#include "rovivev/modules/kel/samples.hpp"
#include "rovivev/modules/kel/wavetables.hpp"

#include <cstdlib>
#include <utility>

namespace kelplugin {

const rovivev::patch::Patch& default_patch() {
    static const rovivev::patch::Patch patch = [] {
        auto p = rovivev::patch::Patch::from_json(default_patch_text());
        if (!p)
            std::abort(); // the built-in text is part of the program: valid default patch
        return std::move(p).value();
    }();
    return patch;
}

// The change counts are taken at the start, so only sample or table changes made after this point
// look new.
Shared::Shared()
    : seen_samples(rovivev::modules::kel::samples::change_count()),
      seen_tables(rovivev::modules::kel::wavetables::table_change_count()) {
    published.value.patch = std::make_shared<const rovivev::patch::Patch>(default_patch());
}

void Shared::hand_over(std::unique_ptr<Engine> engine, bool carry_modules, std::uint64_t stamp) {
    // Has to come before the engine is moved into the slot, as `engine` is null afterwards.
    auto shown = engine->lights();
    std::optional<Pending> dropped;
    {
        std::lock_guard lock(pending.lock);
        // With stamp 5 waiting, an engine stamped 4 is dropped and another stamped 5 takes its
        // place. When dropped, the lights aren't changed either.
        if (pending.value && pending.value->stamp > stamp)
            return; // `engine` is freed here
        dropped = std::move(pending.value);
        pending.value = Pending{std::move(engine), carry_modules, stamp};
    }
    {
        std::lock_guard lock(lights_slot.lock);
        lights_slot.value = std::move(shown);
    }
    // `dropped` (an engine the audio thread did not adopt) is freed here.
}

void Shared::show_lights(const Engine& engine) {
    auto l = engine.lights();
    std::lock_guard lock(lights_slot.lock);
    lights_slot.value = std::move(l);
}

std::shared_ptr<const rovivev::Lights> Shared::lights() const {
    std::lock_guard lock(lights_slot.lock);
    return lights_slot.value;
}

bool Shared::publish(PatchInfo new_info, rovivev::patch::Patch patch, std::uint64_t stamp) {
    auto shared_patch = std::make_shared<const rovivev::patch::Patch>(std::move(patch));
    std::shared_ptr<const rovivev::patch::Patch> old; // freed once unlocked
    std::lock_guard lock(published.lock);
    // A refused patch leaves the info and the count alone as well; an equal stamp is accepted.
    if (stamp < published.value.stamp)
        return false;
    // fetch_add returns the count before the increment, so the first patch published from a count
    // of 0 gets number 1.
    const std::uint64_t n = publish_count.fetch_add(1, std::memory_order_relaxed);
    {
        // Taken while `published` is held, so info and patch change as a pair. Code that needs
        // both locks must take them in this order.
        std::lock_guard info_lock(info.lock);
        info.value = std::move(new_info);
    }
    old = std::move(published.value.patch);
    published.value = Published{n + 1, std::move(shared_patch), stamp};
    return true;
}

std::optional<PatchFile> Shared::kept_file() const {
    std::shared_lock lock(file.lock);
    return file.value;
}

std::vector<std::uint8_t> Shared::kept_bytes() const {
    Kept k;
    std::uint32_t w = window[0].load(std::memory_order_relaxed);
    std::uint32_t h = window[1].load(std::memory_order_relaxed);
    // Zero in either dimension means that no window size is known, and none is saved.
    if (w != 0 && h != 0)
        k.window = WindowSize{w, h};
    k.patch = kept_file();
    k.play = play.saved();
    std::string text = write_kept(k);
    return {text.begin(), text.end()};
}

std::vector<std::uint8_t> Shared::bytes_to_save() const {
    {
        std::lock_guard guard(loaded.lock);
        // A loaded state not yet put in place is saved as it came; kept_bytes() would still
        // describe the session before it.
        if (loaded.value && !loaded.value->empty())
            return *loaded.value;
    }
    return kept_bytes();
}

void Shared::drop_waiting() {
    std::optional<std::vector<std::uint8_t>> dropped; // freed once unlocked
    {
        std::lock_guard guard(loaded.lock);
        dropped = std::exchange(loaded.value, std::nullopt);
    }
    // Wakes Kelvane::settle, which waits for this slot to become empty.
    loaded_left.notify_all();
}

void Shared::free_retired() {
    std::lock_guard lock(retired.lock);
    retired.value.reset();
}

} // namespace kelplugin
