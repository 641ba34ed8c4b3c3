#include "gui_host/editor/clipboard.hpp"

#include "editor/x_clipboard.hpp"

#include "rovivev/process_end.hpp"

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <deque>
#include <optional>
#include <system_error>
#include <utility>
#include <variant>

namespace gui_host::editor {

namespace {

using Clock = std::chrono::steady_clock;

constexpr int events_a_pass = 64;

struct Own {
    std::shared_ptr<const std::string> text;
};
struct Read {
    std::shared_ptr<ClipboardRead> read;
    std::uint32_t when = 0;
    Clock::time_point until;
};
using Command = std::variant<Own, Read>;

} // namespace

// What the window and the clipboard's thread share.
struct SystemClipboard::State {
    std::mutex lock;
    std::deque<Command> commands;
    bool started = false;
    bool running = false; // the thread takes commands
    bool stop = false;
    std::shared_ptr<const std::string> kept; // the copy still served when the thread ended
    int wake = -1;                           // an event counter that ends the thread's wait

    ~State() {
        if (wake >= 0)
            ::close(wake);
    }
    void wake_up() const {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = ::write(wake, &one, sizeof one);
    }
    void take_wake() const {
        std::uint64_t count = 0;
        [[maybe_unused]] const ssize_t n = ::read(wake, &count, sizeof count);
    }
    // Waits on the event counter alone until the window stops the thread.
    void wait_for_stop() {
        for (;;) {
            {
                std::lock_guard guard(lock);
                if (stop)
                    return;
            }
            pollfd waits{wake, POLLIN, 0};
            ::poll(&waits, 1, -1);
            take_wake();
        }
    }
};

// The window's commands in the order given, every event as it comes, and
// waits that end with a command, an event or the first deadline.
void SystemClipboard::serve(State& s, x::Link& link) {
    x::Owner owner(link);
    x::Reader reader(link);
    xcb_connection_t* c = link.c();
    // A pass takes a bounded number of events, so that a program sending
    // requests without end holds up neither the window's commands nor the
    // end; whether some may be left.
    const auto take_events = [&] {
        const Clock::time_point now = Clock::now();
        for (int n = 0; n < events_a_pass; ++n) {
            xcb_generic_event_t* raw = xcb_poll_for_event(c);
            if (raw == nullptr)
                return false;
            const x::Freed<xcb_generic_event_t> e(raw);
            owner.handle(*raw, now);
            reader.handle(*raw);
        }
        return true;
    };
    // One pass: the commands and events that came, and how long to wait
    // for more (none: the thread ends).
    const auto step = [&]() -> std::optional<int> {
        // What other programs did before the commands came goes first.
        take_events();
        std::deque<Command> commands;
        bool stop = false;
        {
            std::lock_guard guard(s.lock);
            commands.swap(s.commands);
            stop = s.stop;
        }
        for (Command& command : commands) {
            if (Own* o = std::get_if<Own>(&command)) {
                owner.own(std::move(o->text));
            } else if (Read& r = std::get<Read>(command); auto text = owner.clipboard()) {
                // The window's own copy is the clipboard's text: no need to
                // send it to itself.
                r.read->finish(*text);
            } else {
                reader.start(std::move(r.read), r.when, r.until);
            }
        }
        if (stop) {
            std::shared_ptr<const std::string> kept = owner.still_owned();
            std::lock_guard guard(s.lock);
            s.kept = std::move(kept);
            return std::nullopt;
        }
        const bool more = take_events();
        owner.expire(Clock::now());
        reader.expire(Clock::now());
        xcb_flush(c);
        if (xcb_connection_has_error(c))
            return std::nullopt;

        // Events already read from the connection don't wake the wait.
        int timeout = more ? 0 : -1;
        std::optional<Clock::time_point> first = owner.deadline();
        if (const auto other = reader.deadline())
            first = std::min(first.value_or(*other), *other);
        if (first && !more) {
            const auto left =
                std::chrono::ceil<std::chrono::milliseconds>(*first - Clock::now()).count();
            timeout = static_cast<int>(std::clamp<long long>(left, 0, 60'000));
        }
        return timeout;
    };
    for (;;) {
        std::optional<int> timeout;
        {
            // A pass is one piece of work that the process's end waits for;
            // once the process ends the thread serves nothing more and waits
            // only for the window's stop.
            const rovivev::process_end::Pass pass;
            if (!pass) {
                s.wait_for_stop();
                return;
            }
            timeout = step();
        }
        if (!timeout)
            return;
        pollfd waits[2] = {{xcb_get_file_descriptor(c), POLLIN, 0}, {s.wake, POLLIN, 0}};
        ::poll(waits, 2, *timeout);
        if ((waits[1].revents & POLLIN) != 0)
            s.take_wake();
    }
}

void SystemClipboard::run(const std::shared_ptr<State>& s) {
    ::pthread_setname_np(::pthread_self(), thread_name);
    try {
        x::Link link;
        if (link.ok())
            serve(*s, link);
    } catch (...) {
        // Out of memory: the clipboard stops serving; the window goes on.
    }
    std::deque<Command> left;
    {
        std::lock_guard guard(s->lock);
        s->running = false;
        left.swap(s->commands);
    }
    for (Command& command : left)
        if (Read* r = std::get_if<Read>(&command))
            r->read->finish({});
}

SystemClipboard::SystemClipboard() : state_(std::make_shared<State>()) {}

SystemClipboard::~SystemClipboard() {
    close();
}

// Under the state's lock; the thread starts with the first command.
void SystemClipboard::start() {
    state_->started = true;
    state_->wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (state_->wake < 0)
        return;
    try {
        thread_ = std::thread([s = state_] { run(s); });
        state_->running = true;
    } catch (const std::system_error&) {
    }
}

void SystemClipboard::own(std::shared_ptr<const std::string> text) {
    if (!text)
        return;
    {
        std::lock_guard guard(state_->lock);
        if (state_->stop)
            return;
        if (!state_->started)
            start();
        if (!state_->running)
            return;
        state_->commands.push_back(Own{std::move(text)});
    }
    state_->wake_up();
}

std::shared_ptr<ClipboardRead> SystemClipboard::read(std::uint32_t when,
                                                     std::chrono::milliseconds deadline) {
    auto read = std::make_shared<ClipboardRead>();
    {
        std::lock_guard guard(state_->lock);
        if (!state_->stop && !state_->started)
            start();
        if (state_->stop || !state_->running) {
            read->finish({});
            return read;
        }
        state_->commands.push_back(Read{read, when, Clock::now() + deadline});
    }
    state_->wake_up();
    return read;
}

std::shared_ptr<const std::string> SystemClipboard::close() {
    {
        std::lock_guard guard(state_->lock);
        if (state_->stop)
            return nullptr;
        state_->stop = true;
    }
    if (!thread_.joinable())
        return nullptr;
    state_->wake_up();
    thread_.join();
    std::lock_guard guard(state_->lock);
    return std::exchange(state_->kept, nullptr);
}

} // namespace gui_host::editor
