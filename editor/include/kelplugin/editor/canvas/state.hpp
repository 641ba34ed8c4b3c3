#pragma once

// What an area's canvas keeps between frames: the drag in progress, what the
// context menu is about, where modules added without a place go, and the
// module browser it opens. The view holds one of these.

#include "kelplugin/editor/patch/action.hpp"
#include "kelplugin/editor/patch/module_browser.hpp"

#include "kelvane_ui/gui/geometry.hpp"
#include "rovivev/modules/kel/samples.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace kelplugin::editor::canvas {

namespace gui = kelvane_ui::gui;
using patch::Area;
using patch::Cell;

// One jack of a module: an input or an output port.
struct Jack {
    std::uint64_t port = 0;
    std::uint32_t module = 0;
    bool input = false;
    bool operator==(const Jack&) const = default;
};

// What lies under a point of an area.
struct MenuTarget {
    struct Spot {
        float x = 0.0f; // pixels at zoom 1 from the area's origin
        float y = 0.0f;
        bool operator==(const Spot&) const = default;
    };
    struct Module {
        std::uint32_t id = 0;
        bool operator==(const Module&) const = default;
    };
    // The ring of cables beside a knob.
    struct Knob {
        std::uint32_t module = 0;
        std::uint64_t param = 0;
        bool operator==(const Knob&) const = default;
    };
    struct Cable {
        std::uint64_t index = 0;
        bool operator==(const Cable&) const = default;
    };

    std::variant<std::monostate, Spot, Module, Jack, Knob, Cable> what;

    template <class T> const T* get() const { return std::get_if<T>(&what); }
    bool none() const { return std::holds_alternative<std::monostate>(what); }
    bool operator==(const MenuTarget&) const = default;
};

// The drag in progress.
struct Drag {
    struct Pan {
        bool operator==(const Pan&) const = default;
    };
    struct Module {
        gui::Vec2 grab; // press point less the panel's top-left corner
        std::uint32_t id = 0;
        bool operator==(const Module&) const = default;
    };
    struct NewCable {
        Jack from;
        bool operator==(const NewCable&) const = default;
    };
    // The destination end of a cable lifted off its jack.
    struct MoveEnd {
        std::uint64_t cable = 0;
        gui::Vec2 press;
        bool operator==(const MoveEnd&) const = default;
    };
    struct Lasso {
        gui::Vec2 press;
        bool operator==(const Lasso&) const = default;
    };
    struct CableAmount {
        std::uint64_t cable = 0;
        gui::Vec2 press;
        float start = 0.0f;
        float now = 0.0f;
        bool shift = false; // held at the start, until let go once
        bool operator==(const CableAmount&) const = default;
    };
    // A press that a native module's screen took.
    struct Screen {
        std::uint64_t view = 0;
        gui::Vec2 last;
        std::uint32_t module = 0;
        bool operator==(const Screen&) const = default;
    };

    std::variant<Pan, Module, NewCable, MoveEnd, Lasso, CableAmount, Screen> what;

    template <class T> const T* get() const { return std::get_if<T>(&what); }
    template <class T> T* get() { return std::get_if<T>(&what); }
    bool operator==(const Drag&) const = default;
};

// The native module screen under the pointer: its view, its module and the
// pointer on it in panel pixels at zoom 1.
struct ScreenHover {
    std::uint64_t view = 0;
    std::uint32_t module = 0;
    gui::Vec2 pos;
    bool operator==(const ScreenHover&) const = default;
};

struct State {
    // The drag slot: the area the drag belongs to and the drag.
    Area drag_area = Area::voice;
    std::optional<Drag> drag;
    // What the context menu is about, and in which area.
    Area menu_area = Area::voice;
    MenuTarget menu_target;
    // Where a module added without a pointed place goes, per area.
    std::array<Cell, 2> default_spot{};
    // The screen the pointer was over in the last frame, per area.
    std::array<std::optional<ScreenHover>, 2> screen_hover;
    // Input time of the last wheel turn that scrolled a canvas.
    double wheel_time = -1e9;
    // The modules folder's definitions, read again each time a menu opens.
    std::vector<patch::LibraryFile> folder;
    // A rename the module menu asked for: the text to start from, the module,
    // and whether the field opens fresh.
    struct Rename {
        std::string text;
        std::uint32_t module = 0;
        bool fresh = true;
    };
    std::optional<Rename> rename;
    // What the table and sample choosers list, read again each time a
    // wavetable or sample picture is clicked.
    std::vector<std::string> user_tables;
    std::vector<rovivev::modules::kel::samples::Entry> samples;
    // The module whose title shows its delete button.
    std::optional<std::uint32_t> expanded;

    // This area's drag, or null.
    const Drag* drag_of(Area area) const { return drag && drag_area == area ? &*drag : nullptr; }
    Drag* drag_of(Area area) { return drag && drag_area == area ? &*drag : nullptr; }
};

} // namespace kelplugin::editor::canvas
