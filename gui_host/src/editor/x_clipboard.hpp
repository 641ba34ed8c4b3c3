#pragma once

// The X side of the system clipboard, for the clipboard's own thread: one
// connection to the display, the window that owns the clipboard while the
// editor's copy is its text, and the conversations with other programs,
// serving that text and asking the clipboard's owner for its own. Nothing
// here waits for another program: each event is handled as it comes, and
// what is left over waits for the next, or for its deadline.

#include "gui_host/editor/clipboard.hpp"

#include <xcb/xcb.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gui_host::editor::x {

using Clock = std::chrono::steady_clock;

// What xcb hands out, freed at the end of the scope.
template <class T> struct Freed {
    T* p = nullptr;
    explicit Freed(T* p) : p(p) {}
    ~Freed() { std::free(p); }
    Freed(const Freed&) = delete;
    Freed& operator=(const Freed&) = delete;
    T* operator->() const { return p; }
    explicit operator bool() const { return p != nullptr; }
};

struct Atoms {
    xcb_atom_t clipboard = XCB_NONE;
    xcb_atom_t utf8 = XCB_NONE;
    xcb_atom_t targets = XCB_NONE;
    xcb_atom_t incr = XCB_NONE;
    xcb_atom_t paste = XCB_NONE; // where the owner puts a text asked for
};

// The text as the target names it: UTF-8 as it is, Latin-1 ("STRING")
// converted, characters it lacks as "?".
std::string latin1_as_utf8(std::string_view latin1);
std::string utf8_as_latin1(std::string_view utf8);

// A connection to the display that DISPLAY names.
class Link {
public:
    Link();
    ~Link();
    Link(const Link&) = delete;
    Link& operator=(const Link&) = delete;

    // Whether the display was reached and answers.
    bool ok() const;
    xcb_connection_t* c() const { return c_; }
    const Atoms& atoms() const { return atoms_; }
    // The most bytes one property holds at a time: a longer text goes piece
    // by piece (the "INCR" protocol). As large as one request carries, at most
    // 256 KiB, as the desktop's toolkits do.
    std::size_t piece() const { return piece_; }
    // A new window of this connection that reports changes of its properties.
    xcb_window_t make_window();
    // Whether this connection made the window.
    bool made_here(xcb_window_t w) const;

private:
    xcb_connection_t* c_ = nullptr;
    xcb_window_t root_ = XCB_NONE;
    Atoms atoms_;
    std::size_t piece_ = 0;
};

// The editor's copy, served to every program that asks for the clipboard's
// (or the primary selection's) text while it is theirs.
class Owner {
public:
    explicit Owner(Link& link);

    // Takes the clipboard and the primary selection, with `text`.
    void own(std::shared_ptr<const std::string> text);
    // The text when the server says that the clipboard is still this
    // window's (a round trip); null once another program took it over.
    std::shared_ptr<const std::string> clipboard();
    // The same for both selections.
    std::shared_ptr<const std::string> still_owned();

    void handle(const xcb_generic_event_t& e, Clock::time_point now);
    // Drops the transfers whose reader stopped taking pieces.
    void expire(Clock::time_point now);
    std::optional<Clock::time_point> deadline() const;

    // How long a reader may take for each piece of a long text.
    static constexpr std::chrono::seconds piece_wait{10};

private:
    // One long text going piece by piece to a reader's property.
    struct Transfer {
        xcb_window_t requestor = XCB_NONE;
        xcb_atom_t property = XCB_NONE;
        xcb_atom_t type = XCB_NONE;
        std::shared_ptr<const std::string> data;
        std::size_t sent = 0;
        Clock::time_point until;
    };
    void request(const xcb_selection_request_event_t& r, Clock::time_point now);
    void send(xcb_window_t requestor, xcb_atom_t property, xcb_atom_t type,
              std::shared_ptr<const std::string> data, Clock::time_point now);
    void next_piece(const xcb_property_notify_event_t& n, Clock::time_point now);
    void forget(std::size_t transfer);
    // Whether the server says that these selections are this window's.
    bool owns(std::initializer_list<xcb_atom_t> selections);

    Link& link_;
    xcb_window_t window_ = XCB_NONE;
    std::shared_ptr<const std::string> text_; // the last copy
    std::vector<Transfer> transfers_;
};

// Reads of the clipboard's text from whichever program owns it, each on a
// window of its own, so that an answer that comes too late finds none.
class Reader {
public:
    explicit Reader(Link& link) : link_(link) {}
    // Every read still going ends with no text.
    ~Reader();
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    // Asks the owner for its text as of the server time `when` (0: now).
    void start(std::shared_ptr<ClipboardRead> read, std::uint32_t when, Clock::time_point until);
    void handle(const xcb_generic_event_t& e);
    // Ends the reads whose owner took too long with no text.
    void expire(Clock::time_point now);
    std::optional<Clock::time_point> deadline() const;

private:
    struct Asking {
        std::shared_ptr<ClipboardRead> read;
        xcb_window_t window = XCB_NONE;
        std::uint32_t when = 0;
        Clock::time_point until;
        bool latin1_asked = false; // UTF-8 first, then Latin-1
        bool pieces = false;       // the owner sends the text piece by piece
        xcb_atom_t type = XCB_NONE;
        std::string text;
    };
    // The property's value, taken off the window; none when the server
    // has none or it holds more than a paste takes.
    struct Value {
        xcb_atom_t type = XCB_NONE;
        std::uint8_t format = 0;
        std::string bytes;
    };
    std::optional<Value> take(xcb_window_t window);
    bool is_text(const Value& v) const;
    void ask(Asking& a, xcb_atom_t target);
    // Whether the read goes on.
    bool answered(Asking& a, const xcb_selection_notify_event_t& n);
    bool piece_came(Asking& a);
    void end(Asking& a, std::string text);

    Link& link_;
    std::vector<Asking> reads_;
};

} // namespace gui_host::editor::x
