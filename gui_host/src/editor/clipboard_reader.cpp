// Asking the clipboard's owner for its text: UTF-8 first, then Latin-1, in
// one piece or piece by piece. Only an answer that is text is taken: an
// owner that offers a picture (and sends it whatever is asked for) pastes
// nothing.

#include "editor/x_clipboard.hpp"

#include <algorithm>

namespace gui_host::editor::x {

Reader::~Reader() {
    for (Asking& a : reads_)
        a.read->finish({});
}

void Reader::start(std::shared_ptr<ClipboardRead> read, std::uint32_t when,
                   Clock::time_point until) {
    Asking a;
    a.read = std::move(read);
    a.window = link_.make_window();
    a.when = when;
    a.until = until;
    ask(a, link_.atoms().utf8);
    reads_.push_back(std::move(a));
}

void Reader::ask(Asking& a, xcb_atom_t target) {
    xcb_convert_selection(link_.c(), a.window, link_.atoms().clipboard, target, link_.atoms().paste,
                          a.when);
}

std::optional<Reader::Value> Reader::take(xcb_window_t window) {
    // Taking the value deletes it, which asks an owner that sends piece by
    // piece for the next piece.
    const auto longs = static_cast<std::uint32_t>(clipboard_text_limit / 4 + 1);
    Freed<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(link_.c(),
                               xcb_get_property(link_.c(), 1, window, link_.atoms().paste,
                                                XCB_GET_PROPERTY_TYPE_ANY, 0, longs),
                               nullptr));
    if (!reply || reply->bytes_after > 0)
        return std::nullopt;
    const int length = std::max(xcb_get_property_value_length(reply.p), 0);
    const auto* bytes = static_cast<const char*>(xcb_get_property_value(reply.p));
    return Value{reply->type, reply->format, std::string(bytes, static_cast<std::size_t>(length))};
}

bool Reader::is_text(const Value& v) const {
    return (v.type == link_.atoms().utf8 || v.type == XCB_ATOM_STRING) &&
           (v.format == 8 || v.bytes.empty());
}

void Reader::handle(const xcb_generic_event_t& e) {
    const int type = e.response_type & 0x7f;
    for (std::size_t i = 0; i < reads_.size(); ++i) {
        Asking& a = reads_[i];
        bool goes_on = true;
        if (type == XCB_SELECTION_NOTIFY) {
            const auto& n = reinterpret_cast<const xcb_selection_notify_event_t&>(e);
            if (n.requestor != a.window)
                continue;
            goes_on = answered(a, n);
        } else if (type == XCB_PROPERTY_NOTIFY) {
            const auto& n = reinterpret_cast<const xcb_property_notify_event_t&>(e);
            if (n.window != a.window || n.atom != link_.atoms().paste ||
                n.state != XCB_PROPERTY_NEW_VALUE || !a.pieces)
                continue;
            goes_on = piece_came(a);
        } else {
            return;
        }
        if (!goes_on)
            reads_.erase(reads_.begin() + static_cast<std::ptrdiff_t>(i));
        return;
    }
}

bool Reader::answered(Asking& a, const xcb_selection_notify_event_t& n) {
    std::optional<Value> v;
    if (n.property != XCB_NONE)
        v = take(a.window);
    if (v && v->type == link_.atoms().incr) {
        // The size it gives first tells nothing the pieces don't.
        a.pieces = true;
        return true;
    }
    if (v && is_text(*v)) {
        end(a, v->type == XCB_ATOM_STRING ? latin1_as_utf8(v->bytes) : std::move(v->bytes));
        return false;
    }
    // Refused, or not text: an owner that refuses UTF-8 may give Latin-1.
    if (!a.latin1_asked && (n.property == XCB_NONE || v)) {
        a.latin1_asked = true;
        ask(a, XCB_ATOM_STRING);
        return true;
    }
    end(a, {});
    return false;
}

bool Reader::piece_came(Asking& a) {
    std::optional<Value> v = take(a.window);
    if (!v || !is_text(*v) || (a.type != XCB_NONE && v->type != a.type) ||
        a.text.size() + v->bytes.size() > clipboard_text_limit) {
        end(a, {});
        return false;
    }
    a.type = v->type;
    if (!v->bytes.empty()) {
        a.text += v->bytes;
        return true;
    }
    end(a, a.type == XCB_ATOM_STRING ? latin1_as_utf8(a.text) : std::move(a.text));
    return false;
}

void Reader::end(Asking& a, std::string text) {
    a.read->finish(std::move(text));
    xcb_destroy_window(link_.c(), a.window);
}

void Reader::expire(Clock::time_point now) {
    std::erase_if(reads_, [&](Asking& a) {
        if (now < a.until)
            return false;
        end(a, {});
        return true;
    });
}

std::optional<Clock::time_point> Reader::deadline() const {
    std::optional<Clock::time_point> first;
    for (const Asking& a : reads_)
        first = std::min(first.value_or(a.until), a.until);
    return first;
}

} // namespace gui_host::editor::x
