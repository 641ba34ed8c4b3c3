// The process-wide cache of own panels, one entry per compiled module kind,
// and the threads that read their art.

#include "kelplugin/editor/own_panels.hpp"

#include "kelplugin/log.hpp"
#include "rovivev/process_end.hpp"

#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

namespace kelplugin::editor::own_panels {

namespace {

// Where a reading thread leaves the record with the art.
struct Reading {
    std::mutex lock;
    std::condition_variable done;
    std::shared_ptr<const OwnPanel> result;
};

struct Kept {
    // The kind record the entry was built from; compared by identity, and
    // never mistaken for a later record at the same address.
    std::weak_ptr<const native_host::Native> from;
    std::shared_ptr<const OwnPanel> panel;
    // While the art is read.
    std::shared_ptr<Reading> reading;
};

// Only ever held to look up or change an entry: never while a panel is
// built or its art read.
struct Cache {
    std::mutex lock;
    std::map<std::string, Kept, std::less<>> kinds;
};

Cache& cache() {
    static Cache c;
    return c;
}

thread_local bool at_once = false;

bool same(const std::weak_ptr<const native_host::Native>& a,
          const std::shared_ptr<const native_host::Native>& b) {
    return !a.owner_before(b) && !b.owner_before(a);
}

std::shared_ptr<const OwnPanel> made(const std::shared_ptr<const native_host::Native>& native) {
    std::shared_ptr<const native_host::Panel> panel = native->panel();
    if (!panel)
        return nullptr;
    auto p = std::make_shared<OwnPanel>(build(*panel, native->spec()));
    p->native = native;
    return p;
}

// The record with its art. The module's own art function is called here, on
// the reading thread, too.
std::shared_ptr<const OwnPanel> read(const OwnPanel& plain) {
    std::shared_ptr<OwnPanel> out;
    try {
        out = std::make_shared<OwnPanel>(with_art(plain, plain.native->art()));
    } catch (const std::exception& e) {
        out = std::make_shared<OwnPanel>(with_art(plain, std::nullopt));
        out->art_note = std::string("it couldn't be read (") + e.what() + ")";
    }
    if (out->art_note)
        log_line("Warning: the panel art of " + std::string(plain.native->kind()) +
                 " isn't drawn: " + *out->art_note);
    return out;
}

void start(const std::shared_ptr<Reading>& reading, std::shared_ptr<const OwnPanel> plain) {
    // Detached: the thread holds the plain record, and through it the kind
    // record whose art it reads, and ends by itself; nothing waits for it.
    try {
        rovivev::process_end::start_detached([reading, plain = std::move(plain)] {
            std::shared_ptr<const OwnPanel> result = read(*plain);
            {
                std::lock_guard hold(reading->lock);
                reading->result = std::move(result);
            }
            reading->done.notify_all();
        });
    } catch (const std::system_error&) {
        auto failed = std::make_shared<OwnPanel>(with_art(*plain, std::nullopt));
        failed->art_note = "it couldn't be read (no thread could be started)";
        std::lock_guard hold(reading->lock);
        reading->result = std::move(failed);
    }
}

// The reading's record when it is there; with `wait`, once it is.
std::shared_ptr<const OwnPanel> result_of(Reading& reading, bool wait) {
    std::unique_lock hold(reading.lock);
    if (wait)
        reading.done.wait(hold, [&] { return reading.result != nullptr; });
    return reading.result;
}

} // namespace

AtOnce::AtOnce() : before_(at_once) {
    at_once = true;
}

AtOnce::~AtOnce() {
    at_once = before_;
}

std::shared_ptr<const OwnPanel> of(std::string_view kind) {
    if (kind.size() < 7 || !kind.starts_with("native/"))
        return nullptr;
    std::shared_ptr<const native_host::Native> native = native_host::native(kind);
    if (!native)
        return nullptr;
    Cache& c = cache();
    std::shared_ptr<Reading> reading;
    {
        std::lock_guard hold(c.lock);
        auto found = c.kinds.find(kind);
        if (found != c.kinds.end() && same(found->second.from, native)) {
            Kept& kept = found->second;
            if (kept.reading)
                if (auto done = result_of(*kept.reading, false)) {
                    kept.panel = std::move(done);
                    kept.reading.reset();
                }
            if (!kept.reading || !at_once)
                return kept.panel;
            reading = kept.reading;
        }
    }
    if (!reading) {
        // A failure while building shows no panel and is tried again later.
        std::shared_ptr<const OwnPanel> panel;
        try {
            panel = made(native);
        } catch (const std::exception&) {
            return nullptr;
        }
        std::lock_guard hold(c.lock);
        auto found = c.kinds.find(kind);
        if (found != c.kinds.end() && same(found->second.from, native)) {
            // Another thread was quicker: its record stands.
            if (!found->second.reading || !at_once)
                return found->second.panel;
            reading = found->second.reading;
        } else {
            Kept& slot = found != c.kinds.end() ? found->second : c.kinds[std::string(kind)];
            slot = {native, panel, nullptr};
            if (!panel || !panel->art_pending)
                return panel;
            slot.reading = reading = std::make_shared<Reading>();
            start(reading, panel);
            if (!at_once)
                return panel;
        }
    }
    // Off the screen: the art is waited for, and kept for every caller.
    std::shared_ptr<const OwnPanel> done = result_of(*reading, true);
    std::lock_guard hold(c.lock);
    auto found = c.kinds.find(kind);
    if (found != c.kinds.end() && found->second.reading == reading) {
        found->second.panel = done;
        found->second.reading.reset();
    }
    return done;
}

std::optional<std::string> art_note(std::string_view kind) {
    Cache& c = cache();
    std::lock_guard hold(c.lock);
    auto found = c.kinds.find(kind);
    if (found == c.kinds.end())
        return std::nullopt;
    std::shared_ptr<const OwnPanel> panel = found->second.panel;
    if (found->second.reading)
        if (auto done = result_of(*found->second.reading, false))
            panel = std::move(done);
    return panel ? panel->art_note : std::nullopt;
}

} // namespace kelplugin::editor::own_panels
