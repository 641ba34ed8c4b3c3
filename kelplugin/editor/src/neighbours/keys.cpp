#include "kelplugin/editor/keys.hpp"

#include "kelvane_ui/theme/active.hpp"
#include "kelvane_ui/widgets/widgets.hpp"
#include "rovivev/json/error.hpp"
#include "rovivev/json/reader.hpp"

namespace keyboards {

std::optional<Keyboard> Keyboard::from_json(std::string_view text, std::string* error) {
    try {
        rovivev::json::Reader in(text);
        in.begin_object("a keyboard definition");
        Keyboard k;
        bool format = false;
        bool version = false;
        std::string_view key;
        while (in.next_key(key)) {
            if (key == "format") {
                format = in.read_string() == "kelvane-keyboard";
            } else if (key == "version") {
                version = in.read_int<int>() == 1;
            } else if (key == "name") {
                k.name = in.read_string();
            } else {
                in.skip();
            }
        }
        in.finish();
        if (!format || !version || k.name.empty()) {
            if (error)
                *error = "not a keyboard definition of version 1";
            return std::nullopt;
        }
        return k;
    } catch (const rovivev::json::Error& e) {
        if (error)
            *error = e.what();
        return std::nullopt;
    }
}

} // namespace keyboards

namespace kelplugin::editor::keys {

const std::array<Layout, 3> LAYOUTS{{
    {"Piano", R"({"format": "kelvane-keyboard", "version": 1, "name": "Piano"})"},
    {"Isomorphic", R"({"format": "kelvane-keyboard", "version": 1, "name": "Isomorphic"})"},
    {"Drumpad", R"({"format": "kelvane-keyboard", "version": 1, "name": "Drumpad"})"},
}};

std::size_t layout_number(const std::optional<std::string>& setting) {
    if (setting == "Isomorphic")
        return 1;
    if (setting == "Drumpad")
        return 2;
    return 0;
}

std::optional<std::string> KeyPanel::show(Keys& keys, kelvane_ui::gui::Ui& ui,
                                          kelvane_ui::gui::Rect rect, Shared&,
                                          const std::optional<Hint>&) {
    kelvane_ui::widgets::section(ui, rect, keys.keyboard.name);
    return std::nullopt;
}

} // namespace kelplugin::editor::keys
