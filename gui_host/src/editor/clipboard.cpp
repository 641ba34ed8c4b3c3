#include "gui_host/editor/clipboard.hpp"

#include <xcb/xcb.h>

#include <poll.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <system_error>
#include <thread>

namespace gui_host::editor {

namespace {

using Clock = std::chrono::steady_clock;

template <class T> struct Freed {
    T* p = nullptr;
    explicit Freed(T* p) : p(p) {}
    ~Freed() { std::free(p); }
    Freed(const Freed&) = delete;
    Freed& operator=(const Freed&) = delete;
    T* operator->() const { return p; }
    explicit operator bool() const { return p != nullptr; }
};

std::string latin1_as_utf8(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (const char ch : s) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x80) {
            out += ch;
        } else {
            out += static_cast<char>(0xc0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3f));
        }
    }
    return out;
}

// A conversation with the display as a window of its own, which asks the
// clipboard's owner for its text and takes it in, in one piece or, for a long
// text, piece by piece (the owner's "INCR" protocol).
class Asker {
public:
    Asker(xcb_connection_t* c, Clock::time_point deadline) : c_(c), deadline_(deadline) {}

    std::string text(int screen, std::uint32_t when) {
        xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c_));
        for (; screens.rem > 0 && screen > 0; --screen)
            xcb_screen_next(&screens);
        if (screens.rem == 0)
            return {};
        window_ = xcb_generate_id(c_);
        const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(c_, 0, window_, screens.data->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK,
                          &events);
        const xcb_atom_t clipboard = atom("CLIPBOARD");
        const xcb_atom_t utf8 = atom("UTF8_STRING");
        property_ = atom("KELVANE_PASTE");
        incr_ = atom("INCR");
        if (clipboard == XCB_NONE || utf8 == XCB_NONE || property_ == XCB_NONE)
            return {};
        // UTF-8 first; an owner that refuses it is asked for Latin-1.
        for (const xcb_atom_t target : {utf8, xcb_atom_t{XCB_ATOM_STRING}}) {
            xcb_convert_selection(c_, window_, clipboard, target, property_, when);
            xcb_flush(c_);
            std::optional<bool> sent = wait_for_selection();
            if (!sent)
                return {}; // no answer in time
            if (!*sent)
                continue;
            std::optional<std::string> got = take_property();
            if (!got)
                return {};
            return target == XCB_ATOM_STRING || type_ == XCB_ATOM_STRING ? latin1_as_utf8(*got)
                                                                         : std::move(*got);
        }
        return {};
    }

private:
    xcb_atom_t atom(std::string_view name) {
        Freed<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
            c_, xcb_intern_atom(c_, 0, static_cast<std::uint16_t>(name.size()), name.data()),
            nullptr));
        return reply ? reply->atom : XCB_NONE;
    }

    // The next event, or null once the deadline has passed or the
    // connection broke.
    xcb_generic_event_t* next_event() {
        for (;;) {
            if (xcb_generic_event_t* e = xcb_poll_for_event(c_))
                return e;
            if (xcb_connection_has_error(c_))
                return nullptr;
            const auto left =
                std::chrono::ceil<std::chrono::milliseconds>(deadline_ - Clock::now()).count();
            if (left <= 0)
                return nullptr;
            pollfd p{xcb_get_file_descriptor(c_), POLLIN, 0};
            ::poll(&p, 1, static_cast<int>(std::min<long long>(left, 1000)));
        }
    }

    // Whether the owner put the text on the window's property; none when it
    // didn't answer in time.
    std::optional<bool> wait_for_selection() {
        while (xcb_generic_event_t* raw = next_event()) {
            Freed<xcb_generic_event_t> e(raw);
            if ((e->response_type & 0x7f) != XCB_SELECTION_NOTIFY)
                continue;
            const auto* n = reinterpret_cast<const xcb_selection_notify_event_t*>(e.p);
            if (n->requestor == window_)
                return n->property != XCB_NONE;
        }
        return std::nullopt;
    }

    // Reads the property and deletes it (which tells an owner sending piece
    // by piece to send the next); none when it holds more than the limit.
    std::optional<std::string> read_property() {
        const std::uint32_t longs = static_cast<std::uint32_t>(clipboard_text_limit / 4 + 1);
        Freed<xcb_get_property_reply_t> reply(xcb_get_property_reply(
            c_, xcb_get_property(c_, 1, window_, property_, XCB_GET_PROPERTY_TYPE_ANY, 0, longs),
            nullptr));
        if (!reply || reply->bytes_after > 0)
            return std::nullopt;
        type_ = reply->type;
        const int length = xcb_get_property_value_length(reply.p);
        // An owner that sends piece by piece first puts a size there, in
        // 32-bit form, which tells nothing the pieces don't.
        if (type_ == incr_ && incr_ != XCB_NONE)
            return std::string();
        if (reply->format != 8 && length > 0)
            return std::nullopt;
        const auto* bytes = static_cast<const char*>(xcb_get_property_value(reply.p));
        return std::string(bytes, static_cast<std::size_t>(std::max(length, 0)));
    }

    std::optional<std::string> take_property() {
        std::optional<std::string> first = read_property();
        if (!first || type_ != incr_ || incr_ == XCB_NONE)
            return first;
        // Piece by piece: each new value of the property is the next piece,
        // an empty one the end.
        std::string text;
        xcb_atom_t type = XCB_NONE;
        while (xcb_generic_event_t* raw = next_event()) {
            Freed<xcb_generic_event_t> e(raw);
            if ((e->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
                continue;
            const auto* n = reinterpret_cast<const xcb_property_notify_event_t*>(e.p);
            if (n->window != window_ || n->atom != property_ || n->state != XCB_PROPERTY_NEW_VALUE)
                continue;
            std::optional<std::string> piece = read_property();
            if (!piece)
                return std::nullopt;
            if (piece->empty()) {
                type_ = type;
                return text;
            }
            type = type_;
            if (text.size() + piece->size() > clipboard_text_limit)
                return std::nullopt;
            text += *piece;
        }
        return std::nullopt;
    }

    xcb_connection_t* c_;
    Clock::time_point deadline_;
    xcb_window_t window_ = XCB_NONE;
    xcb_atom_t property_ = XCB_NONE;
    xcb_atom_t incr_ = XCB_NONE;
    xcb_atom_t type_ = XCB_NONE;
};

std::string read_text(std::uint32_t when, Clock::time_point deadline) {
    int screen = 0;
    xcb_connection_t* c = xcb_connect(nullptr, &screen);
    if (c == nullptr)
        return {};
    std::string text;
    if (!xcb_connection_has_error(c))
        text = Asker(c, deadline).text(screen, when);
    xcb_disconnect(c);
    return text;
}

} // namespace

std::shared_ptr<ClipboardRead> read_clipboard(std::uint32_t when,
                                              std::chrono::milliseconds deadline) {
    auto read = std::make_shared<ClipboardRead>();
    const Clock::time_point until = Clock::now() + deadline;
    try {
        std::thread([read, when, until] {
            std::string text;
            try {
                text = read_text(when, until);
            } catch (...) {
                text.clear();
            }
            read->finish(std::move(text));
        }).detach();
    } catch (const std::system_error&) {
        read->finish({});
    }
    return read;
}

} // namespace gui_host::editor
