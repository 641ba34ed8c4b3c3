/*
 * Parses a module's menu from JSON into nested entries, tidies its separators and tells whether it
 * holds something to pick. read_entries and read_entry call each other, so a submenu is read the
 * same way as the menu around it. tidy and offers follow the same nesting through items.
 */
#include "native_host/menu.hpp"

#include "kelvane_module/text.hpp"
#include "rovivev/json/record.hpp"

namespace native_host {

namespace {

using rovivev::json::Reader;

MenuEntry read_entry(Reader& in);

std::vector<MenuEntry> read_entries(Reader& in) {
    std::vector<MenuEntry> out;
    rovivev::json::read_list(in, [&] { out.push_back(read_entry(in)); });
    return out;
}

MenuEntry read_entry(Reader& in) {
    static constexpr std::string_view keys[] = {"kind",    "id",    "text",  "right",
                                                "checked", "value", "items", "disabled"};
    // Just "kind", at position 0, is required; an entry without the other keys keeps MenuEntry's
    // defaults for them.
    static constexpr rovivev::json::Shape shape{
        "struct MenuEntry", "struct MenuEntry with 8 elements", keys, rovivev::json::required({0})};
    MenuEntry e;
    rovivev::json::read_record(in, shape, [&](std::size_t field) {
        switch (field) {
        case 0:
            e.kind = in.read_string();
            break;
        case 1:
            e.id = in.read_int<std::uint32_t>();
            break;
        case 2:
            e.text = in.read_string();
            break;
        case 3:
            e.right = in.read_string();
            break;
        case 4:
            e.checked = in.read_bool();
            break;
        case 5:
            e.value = in.read_f32();
            break;
        case 6:
            // A null leaves items unset, which differs from an empty list: offers counts an "item"
            // without items as a choice, but one with an empty list as none.
            if (!in.read_null())
                e.items = read_entries(in);
            break;
        case 7:
            e.disabled = in.read_bool();
            break;
        }
    });
    return e;
}

} // namespace

std::vector<MenuEntry> read_menu(std::string_view bytes) {
    // Text ends at the first NUL; without one, find gives npos and substr keeps everything.
    const std::string text = kelvane_module::lossy_utf8(bytes.substr(0, bytes.find('\0')));
    try {
        Reader in(text);
        std::vector<MenuEntry> entries = read_entries(in);
        in.finish();
        return entries;
    } catch (const rovivev::json::Error&) {
        // One error anywhere empties the whole menu, so a caller never gets half of it.
        return {};
    }
}

std::vector<MenuEntry> tidy(std::vector<MenuEntry> entries) {
    std::vector<MenuEntry> out;
    for (MenuEntry& e : entries) {
        const bool separator = e.kind == "separator";
        // The comparison is with the last entry kept, not the last one read: separator, A,
        // separator, separator, B, separator becomes A, separator, B once the trailing one is
        // popped below.
        if (separator && (out.empty() || out.back().kind == "separator"))
            continue;
        if (e.items)
            e.items = tidy(std::move(*e.items));
        out.push_back(std::move(e));
    }
    // One pop is enough, because the loop never keeps two separators in a row.
    if (!out.empty() && out.back().kind == "separator")
        out.pop_back();
    return out;
}

bool offers(const std::vector<MenuEntry>& entries) {
    for (const MenuEntry& e : entries) {
        if (e.kind == "slider")
            return true;
        if (e.kind == "item" && (!e.items || offers(*e.items)))
            return true;
    }
    return false;
}

} // namespace native_host
