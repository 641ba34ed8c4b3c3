// Serving the editor's copy to the programs that paste it: the text as
// UTF-8 or Latin-1, in one piece or, past what one request carries, piece by
// piece, each piece once the reader has taken the last.

#include "editor/x_clipboard.hpp"

#include <algorithm>
#include <limits>

namespace gui_host::editor::x {

Owner::Owner(Link& link) : link_(link), window_(link.make_window()) {}

void Owner::own(std::shared_ptr<const std::string> text) {
    text_ = std::move(text);
    // The editor's copy takes the primary selection too, as it always has
    // (a middle click pastes it elsewhere).
    xcb_set_selection_owner(link_.c(), window_, link_.atoms().clipboard, XCB_CURRENT_TIME);
    xcb_set_selection_owner(link_.c(), window_, XCB_ATOM_PRIMARY, XCB_CURRENT_TIME);
}

bool Owner::owns(std::initializer_list<xcb_atom_t> selections) {
    xcb_connection_t* c = link_.c();
    std::vector<xcb_get_selection_owner_cookie_t> asked;
    for (const xcb_atom_t selection : selections)
        asked.push_back(xcb_get_selection_owner(c, selection));
    bool all = true;
    for (const xcb_get_selection_owner_cookie_t& cookie : asked) {
        Freed<xcb_get_selection_owner_reply_t> reply(
            xcb_get_selection_owner_reply(c, cookie, nullptr));
        all = all && reply && reply->owner == window_;
    }
    return all;
}

std::shared_ptr<const std::string> Owner::clipboard() {
    return text_ && owns({link_.atoms().clipboard}) ? text_ : nullptr;
}

std::shared_ptr<const std::string> Owner::still_owned() {
    return text_ && owns({link_.atoms().clipboard, XCB_ATOM_PRIMARY}) ? text_ : nullptr;
}

void Owner::handle(const xcb_generic_event_t& e, Clock::time_point now) {
    switch (e.response_type & 0x7f) {
    case XCB_SELECTION_REQUEST:
        request(reinterpret_cast<const xcb_selection_request_event_t&>(e), now);
        break;
    case XCB_PROPERTY_NOTIFY:
        next_piece(reinterpret_cast<const xcb_property_notify_event_t&>(e), now);
        break;
    default:
        break;
    }
}

void Owner::request(const xcb_selection_request_event_t& r, Clock::time_point now) {
    const Atoms& atoms = link_.atoms();
    // The server takes 32 bytes of every event sent, more than this one has.
    union {
        xcb_selection_notify_event_t event;
        char bytes[32];
    } sent{};
    xcb_selection_notify_event_t& answer = sent.event;
    answer.response_type = XCB_SELECTION_NOTIFY;
    answer.time = r.time;
    answer.requestor = r.requestor;
    answer.selection = r.selection;
    answer.target = r.target;
    answer.property = XCB_NONE; // refused
    // Requestors of the oldest kind name no property: the target is the property.
    const xcb_atom_t property = r.property != XCB_NONE ? r.property : r.target;
    // The server asks the selection's owner of the moment: a request that
    // reaches this window is for its text, whatever came after it. (The
    // notice that another program took a selection over may be older than
    // the window's latest copy, so it tells nothing here.)
    const bool ours = r.owner == window_ && text_ &&
                      (r.selection == atoms.clipboard || r.selection == XCB_ATOM_PRIMARY);
    if (ours && r.target == atoms.targets) {
        const xcb_atom_t offered[] = {atoms.targets, atoms.utf8, XCB_ATOM_STRING};
        xcb_change_property(link_.c(), XCB_PROP_MODE_REPLACE, r.requestor, property, XCB_ATOM_ATOM,
                            32, static_cast<std::uint32_t>(std::size(offered)), offered);
        answer.property = property;
    } else if (ours && (r.target == atoms.utf8 || r.target == XCB_ATOM_STRING)) {
        std::shared_ptr<const std::string> data =
            r.target == atoms.utf8 ? text_
                                   : std::make_shared<const std::string>(utf8_as_latin1(*text_));
        send(r.requestor, property, r.target, std::move(data), now);
        answer.property = property;
    }
    xcb_send_event(link_.c(), 0, r.requestor, XCB_EVENT_MASK_NO_EVENT, sent.bytes);
}

void Owner::send(xcb_window_t requestor, xcb_atom_t property, xcb_atom_t type,
                 std::shared_ptr<const std::string> data, Clock::time_point now) {
    xcb_connection_t* c = link_.c();
    if (data->size() <= link_.piece()) {
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, requestor, property, type, 8,
                            static_cast<std::uint32_t>(data->size()), data->data());
        return;
    }
    // Piece by piece: the reader is told the size first and deletes the
    // property each time it has taken what is there, which asks for the
    // next piece; an empty piece ends the text.
    const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(c, requestor, XCB_CW_EVENT_MASK, &events);
    const auto size = static_cast<std::uint32_t>(
        std::min<std::size_t>(data->size(), std::numeric_limits<std::uint32_t>::max()));
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, requestor, property, link_.atoms().incr, 32, 1,
                        &size);
    std::erase_if(transfers_, [&](const Transfer& t) {
        return t.requestor == requestor && t.property == property;
    });
    transfers_.push_back({requestor, property, type, std::move(data), 0, now + piece_wait});
}

void Owner::next_piece(const xcb_property_notify_event_t& n, Clock::time_point now) {
    if (n.state != XCB_PROPERTY_DELETE)
        return;
    for (std::size_t i = 0; i < transfers_.size(); ++i) {
        Transfer& t = transfers_[i];
        if (t.requestor != n.window || t.property != n.atom)
            continue;
        const std::size_t length = std::min(link_.piece(), t.data->size() - t.sent);
        xcb_change_property(link_.c(), XCB_PROP_MODE_REPLACE, t.requestor, t.property, t.type, 8,
                            static_cast<std::uint32_t>(length), t.data->data() + t.sent);
        t.sent += length;
        t.until = now + piece_wait;
        if (length == 0)
            forget(i);
        return;
    }
}

void Owner::forget(std::size_t transfer) {
    const xcb_window_t requestor = transfers_[transfer].requestor;
    transfers_.erase(transfers_.begin() + static_cast<std::ptrdiff_t>(transfer));
    const bool more = std::any_of(transfers_.begin(), transfers_.end(),
                                  [&](const Transfer& t) { return t.requestor == requestor; });
    // Another program's window stops telling this one about its properties;
    // windows of this connection keep what they asked for themselves.
    if (!more && !link_.made_here(requestor)) {
        const std::uint32_t none = XCB_EVENT_MASK_NO_EVENT;
        xcb_change_window_attributes(link_.c(), requestor, XCB_CW_EVENT_MASK, &none);
    }
}

void Owner::expire(Clock::time_point now) {
    for (std::size_t i = transfers_.size(); i-- > 0;)
        if (now >= transfers_[i].until)
            forget(i);
}

std::optional<Clock::time_point> Owner::deadline() const {
    std::optional<Clock::time_point> first;
    for (const Transfer& t : transfers_)
        first = std::min(first.value_or(t.until), t.until);
    return first;
}

} // namespace gui_host::editor::x
