// The UI side of the background picture and its reading thread.

#include "kelplugin/editor/backdrop.hpp"

#include "kelplugin/log.hpp"
#include "rovivev/process_end.hpp"

#include <chrono>
#include <system_error>
#include <thread>

namespace kelplugin::editor::backdrop {

// The write time is part of the key, so a file saved again gets a different key and is read anew.
// A file whose time can't be had still gets a key, with an empty time.
Key key_of(const std::filesystem::path& path, kelvane_ui::gui::TextureOptions options) {
    std::error_code ec;
    const auto time = std::filesystem::last_write_time(path, ec);
    return {path, ec ? std::nullopt : std::optional(time), options};
}

std::shared_ptr<Slot> read_off(const std::filesystem::path& path) {
    auto slot = std::make_shared<Slot>();
    // Detached: the thread keeps its own share of the slot and ends by itself;
    // a view dropped meanwhile never waits for it.
    rovivev::process_end::start_detached([slot, path] {
        // Exceptions become the error alternative, so the slot gets a result either way; without
        // one, step would poll it forever.
        Result result = [&]() -> Result {
            try {
                return read_picture(path);
            } catch (const std::exception& e) {
                return std::string(e.what());
            }
        }();
        // The lock is taken only after the reading, so step never waits for the decoder, just for
        // a move.
        std::lock_guard hold(slot->lock);
        slot->result = std::move(result);
    });
    return slot;
}

// Reads on the calling thread and leaves a finished slot in pending; the texture is still made by
// the next step with the same key.
void Backdrop::read_now(const Key& wanted) {
    auto slot = std::make_shared<Slot>();
    try {
        slot->result = read_picture(wanted.path);
    } catch (const std::exception& e) {
        slot->result = std::string(e.what());
    }
    pending.emplace(wanted, std::move(slot));
}

Key Backdrop::key_at(const std::filesystem::path& path, kelvane_ui::gui::TextureOptions options,
                     double now) {
    // Looks at the file at most once a second per path: after a look at 10.0, a call at 10.9 uses
    // the kept time and one at 11.0 looks again. The negated comparison makes a NaN difference
    // count as due.
    if (looked_path != path || !(now - looked_at < 1.0)) {
        std::error_code ec;
        const auto time = std::filesystem::last_write_time(path, ec);
        looked_path = path;
        looked_time = ec ? std::nullopt : std::optional(time);
        looked_at = now;
    }
    return {path, looked_time, options};
}

std::optional<kelvane_ui::gui::TextureId> Backdrop::step(kelvane_ui::gui::Context& ctx,
                                                         const std::optional<Key>& wanted) {
    if (!wanted)
        return std::nullopt;
    // A key that failed isn't tried again until its path, time or options change.
    if (key != *wanted && failed != *wanted) {
        if (!pending || pending->first != *wanted)
            pending.emplace(*wanted, read_off(wanted->path));
        std::optional<Result> result;
        {
            std::lock_guard hold(pending->second->lock);
            // Moving from an optional leaves it engaged, so both outcomes below must drop pending,
            // or a later step would take an emptied result.
            result = std::move(pending->second->result);
        }
        if (!result) {
            // The reading thread doesn't wake the view, so another frame is asked for to look at
            // the slot again.
            ctx.request_repaint_after(std::chrono::milliseconds(50));
        } else if (auto* error = std::get_if<std::string>(&*result)) {
            log_line("The theme's background " + wanted->path.string() + ": " + *error);
            failed = *wanted;
            failure = *error;
            pending.reset();
        } else {
            texture = ctx.load_texture("theme-background", std::get<0>(std::move(*result)),
                                       wanted->options);
            key = *wanted;
            failure.reset();
            pending.reset();
        }
    }
    // The last good picture of the same file stays while a newer one is read
    // or after it failed.
    if (key && key->path == wanted->path && texture.valid())
        return texture.id();
    return std::nullopt;
}

} // namespace kelplugin::editor::backdrop
