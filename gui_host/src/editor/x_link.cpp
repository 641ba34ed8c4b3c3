/*
 * Converts text between Latin-1 and UTF-8, and opens the X connection with the root window, atoms
 * and transfer size that go with it. The Link constructor reports no error: it returns early or
 * leaves a member empty, and ok() then answers false. Check ok() before make_window() or
 * made_here(), since both use the connection without a check of their own.
 */
#include "editor/x_clipboard.hpp"

#include <algorithm>

namespace gui_host::editor::x {

std::string latin1_as_utf8(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (const char ch : s) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x80) {
            out += ch;
        } else {
            // Every Latin-1 character from 0x80 up fits in two bytes: 0xe9 (é) gives 0xc0 | 3 =
            // 0xc3, then 0x80 | 0x29 = 0xa9.
            out += static_cast<char>(0xc0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3f));
        }
    }
    return out;
}

std::string utf8_as_latin1(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            out += s[i++];
            continue;
        }
        // A character of several bytes: its lead byte tells how many.
        const std::size_t n = c >= 0xf8 ? 1 : c >= 0xf0 ? 4 : c >= 0xe0 ? 3 : c >= 0xc0 ? 2 : 1;
        // The mask keeps the lead byte's payload: 0x1f for two bytes, 0x0f for three, 0x07 for
        // four. A stray continuation byte has n == 1 and ends up as '?'.
        std::uint32_t code = n == 1 ? 0xfffd : c & (0x7f >> n);
        std::size_t used = 1;
        for (; used < n && i + used < s.size(); ++used) {
            const auto next = static_cast<unsigned char>(s[i + used]);
            if ((next & 0xc0) != 0x80)
                break;
            code = (code << 6) | (next & 0x3f);
        }
        if (used < n || code < 0x80)
            code = 0xfffd; // cut short, or an ASCII character spelt long
        out += code < 0x100 ? static_cast<char>(code) : '?';
        // Only the bytes taken are skipped, so the byte that broke a sequence off is read again by
        // itself: 0xc3 followed by 'A' gives "?A".
        i += used;
    }
    return out;
}

Link::Link() {
    int screen = 0;
    c_ = xcb_connect(nullptr, &screen);
    // xcb_connect returns an object even when it fails, and that too must be given to
    // xcb_disconnect, which the destructor does.
    if (xcb_connection_has_error(c_))
        return;
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c_));
    for (; screens.rem > 0 && screen > 0; --screen)
        xcb_screen_next(&screens);
    if (screens.rem == 0)
        return;
    root_ = screens.data->root;

    const auto intern = [&](std::string_view name) {
        return xcb_intern_atom(c_, 0, static_cast<std::uint16_t>(name.size()), name.data());
    };
    // All five requests go out before the first reply is awaited, which saves a round trip for
    // each further atom.
    const xcb_intern_atom_cookie_t asked[] = {intern("CLIPBOARD"), intern("UTF8_STRING"),
                                              intern("TARGETS"), intern("INCR"),
                                              intern("KELVANE_PASTE")};
    xcb_atom_t* into[] = {&atoms_.clipboard, &atoms_.utf8, &atoms_.targets, &atoms_.incr,
                          &atoms_.paste};
    for (std::size_t i = 0; i < std::size(asked); ++i) {
        Freed<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(c_, asked[i], nullptr));
        *into[i] = reply ? reply->atom : XCB_NONE;
    }
    // In units of four bytes; a property request takes 24 of them for itself.
    const std::size_t request = std::size_t{xcb_get_maximum_request_length(c_)} * 4;
    // The test keeps the unsigned subtraction from wrapping; a result of 0 makes ok() false. A
    // limit of 65535 units is 262140 bytes and gives 262040, just under the cap of 262144.
    piece_ = std::min<std::size_t>(request > 100 ? request - 100 : 0, 256 * 1024);
}

Link::~Link() {
    if (c_ != nullptr)
        xcb_disconnect(c_);
}

bool Link::ok() const {
    return c_ != nullptr && !xcb_connection_has_error(c_) && root_ != XCB_NONE &&
           atoms_.clipboard != XCB_NONE && atoms_.utf8 != XCB_NONE && atoms_.targets != XCB_NONE &&
           atoms_.incr != XCB_NONE && atoms_.paste != XCB_NONE && piece_ > 0;
}

xcb_window_t Link::make_window() {
    const xcb_window_t w = xcb_generate_id(c_);
    const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    // An input-only window must have depth 0 and no border. It is never mapped here and serves to
    // receive property changes.
    xcb_create_window(c_, 0, w, root_, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);
    return w;
}

bool Link::made_here(xcb_window_t w) const {
    const xcb_setup_t* setup = xcb_get_setup(c_);
    // The server gives each client its own base for ids, and the mask covers the bits the client
    // picks itself.
    return (w & ~setup->resource_id_mask) == setup->resource_id_base;
}

} // namespace gui_host::editor::x
