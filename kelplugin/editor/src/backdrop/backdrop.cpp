// The UI side of the background picture and its reading thread.

#include "kelplugin/editor/backdrop.hpp"

#include "kelplugin/log.hpp"

#include <chrono>
#include <system_error>
#include <thread>

namespace kelplugin::editor::backdrop {

// When the time can't be read, the key holds the path alone, so a missing picture keeps an equal
// key from frame to frame.
Key key_of(const std::filesystem::path& path) {
    std::error_code ec;
    const auto time = std::filesystem::last_write_time(path, ec);
    return {path, ec ? std::nullopt : std::optional(time)};
}

std::shared_ptr<Slot> read_off(const std::filesystem::path& path) {
    auto slot = std::make_shared<Slot>();
    // Detached: the thread keeps its own share of the slot and ends by itself;
    // a view dropped meanwhile never waits for it.
    std::thread([slot, path] {
        // An exception leaving a thread's function would end the whole program, so it becomes the
        // error text here.
        Result result = [&]() -> Result {
            try {
                return read_picture(path);
            } catch (const std::exception& e) {
                return std::string(e.what());
            }
        }();
        // Locked only once the picture is decoded, so the frame looking into the slot never waits
        // for the read itself.
        std::lock_guard hold(slot->lock);
        slot->result = std::move(result);
    }).detach();
    return slot;
}

void Backdrop::step(kelvane_ui::gui::Context& ctx, const std::optional<Key>& wanted) {
    if (!wanted)
        return;
    const bool started = pending && pending->first == *wanted;
    // An empty key also differs from the wanted one, which starts the first read. Replacing a
    // pending read drops this side's share of its slot, so its late result goes unseen.
    if (key != *wanted && !started)
        pending.emplace(*wanted, read_off(wanted->path));
    if (!pending)
        return;
    std::optional<Result> result;
    {
        std::lock_guard hold(pending->second->lock);
        result = std::move(pending->second->result);
    }
    if (!result) {
        ctx.request_repaint_after(std::chrono::milliseconds(50));
        return;
    }
    Key done = std::move(pending->first);
    pending.reset();
    if (auto* error = std::get_if<std::string>(&*result)) {
        log_line("The theme's background " + done.path.string() + ": " + *error);
        failure = *error;
        // A failed picture counts as done too: without its key, every frame would start the read
        // again. The earlier texture stays.
        key = std::move(done);
        return;
    }
    texture = ctx.load_texture("theme-background", std::get<0>(std::move(*result)));
    key = std::move(done);
    failure.reset();
}

} // namespace kelplugin::editor::backdrop
