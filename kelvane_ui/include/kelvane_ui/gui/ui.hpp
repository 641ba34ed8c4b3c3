#pragma once

// A UI region: a layer (or a popup) of the frame, a rectangle to work in and a
// clip rectangle. Callers place everything at exact rectangles: interact() makes
// a rectangle interactive under an id; the built-in widgets below are placed the
// same way. Inside menus and popups the region flows top to bottom instead, and
// the menu helpers lay themselves out.

#include "kelvane_ui/gui/fonts.hpp"
#include "kelvane_ui/gui/geometry.hpp"
#include "kelvane_ui/gui/id.hpp"
#include "kelvane_ui/gui/input.hpp"
#include "kelvane_ui/gui/layer.hpp"
#include "kelvane_ui/gui/painter.hpp"
#include "kelvane_ui/gui/response.hpp"

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

struct ImGuiWindow;

namespace kelvane_ui::gui {

class Context;

class Ui {
public:
    Ui(Context& ctx, Layer layer, Rect max_rect, Rect clip);

    Context& ctx() const { return *ctx_; }
    const InputState& input() const;
    Layer layer() const { return layer_; }
    Rect max_rect() const { return max_rect_; }
    Rect clip_rect() const { return clip_; }
    Painter painter() const { return Painter(*ctx_, layer_, clip_, window_); }
    // A region inside this one (clipped to it), on the same layer.
    Ui child(Rect max_rect) const;
    // A region on another layer of the frame, clipped to the screen.
    Ui on_layer(Layer layer, Rect max_rect) const;
    // A region on an area of its own (a card, a panel over others), clipped to
    // the screen. An area lies over the layers below the tooltips, and over
    // the areas shown before it in the frame: it draws over them, and wherever
    // it blocks or places an interactive rectangle it takes the pointer
    // (hover, clicks, the wheel) from everything under it. Its widgets report
    // the foreground layer. Areas are told apart by their ids.
    Ui area(Id id, Rect max_rect) const;

    // Makes the rectangle interactive under the id.
    Response interact(Rect rect, Id id, Sense sense);
    // Keeps the pointer from reaching earlier layers over the rectangle (a card
    // over the areas under it) without making it interactive.
    void block(Rect rect);
    bool is_rect_visible(Rect rect) const { return !rect.intersect(clip_).is_empty(); }

    // The GUI library's widgets, themed, at exact rectangles (height is the
    // widget's own), cut to the region's clip rectangle: outside it they are
    // not drawn and take no pointer. changed reports an edit or a toggle.
    struct TextEditOptions {
        std::string_view hint;
        bool password = false;
        bool multiline = false;
        FontId font = FontId::proportional(13);
        // The many-line field's hint; the one-line field draws its hint in the
        // field's font and the library's dimmed text colour.
        FontId hint_font = FontId::proportional(13);
        std::optional<Color32> hint_color;
        bool focus = false;      // take the keyboard focus
        bool select_all = false; // select the whole text when the field takes the focus
    };
    Response text_edit(Rect rect, Id id, std::string& text, const TextEditOptions& options);
    Response text_edit(Rect rect, Id id, std::string& text) {
        return text_edit(rect, id, text, {});
    }
    // A disabled box is drawn dimmed and can't be clicked. The label is drawn
    // in the font and colour given (the look's text colour when none is); the
    // box is as high as the label's line, or the rectangle when that is lower.
    Response checkbox(Rect rect, Id id, bool& value, std::string_view label, bool enabled = true,
                      FontId font = FontId::proportional(14),
                      std::optional<Color32> color = std::nullopt);
    // A combo box showing `shown`; while open, `add` fills its list.
    Response combo(Rect rect, Id id, std::string_view shown, const std::function<void(Ui&)>& add);
    // A scrolling area: `add` gets a region whose rectangle is the content's
    // (width of the area, height as given) and draws in it. With `to_top` it
    // shows its content from the top in this frame.
    void scroll_area(Rect rect, Id id, float content_height, const std::function<void(Ui&)>& add,
                     bool to_top = false);
    // A scrolling area whose content's height depends on its width (wrapped
    // text): `height_at` gives the height at a width. Content taller than the
    // area is laid out beside the scroll bar, at the width `add` gets.
    void scroll_area(Rect rect, Id id, const std::function<float(float width)>& height_at,
                     const std::function<void(Ui&)>& add, bool to_top = false);

    // Menus (inside a menu, combo or context menu: they flow).
    bool menu_item(std::string_view label, bool selected = false, bool enabled = true);
    // True while the sub-menu is open. A disabled one is drawn dimmed and
    // never opens.
    bool submenu(std::string_view label, const std::function<void(Ui&)>& add, bool enabled = true);
    // A vertical scrolling area that flows in a menu: as wide as its content
    // and as tall, up to `max_height`. It takes the size its content had in
    // the last frame (asking for one more frame when that changed).
    void menu_scroll(Id id, float max_height, const std::function<void(Ui&)>& add);
    // An entry that closes the menu when clicked; clicked and hovered are set.
    Response menu_button(std::string_view label);
    // An entry with the selected look when `selected`; with `closes`, a click
    // closes the menu. clicked and hovered are set.
    Response menu_choice(Id id, std::string_view label, bool selected, bool closes = true);
    // A one-line text field `width` wide; with `focus` it takes the keyboard
    // focus. changed, has_focus and lost_focus are set.
    Response menu_text_edit(Id id, std::string& text, std::string_view hint, float width,
                            bool focus);
    // Menu rows that wrap: call before an item that continues the row, with
    // its width; it stays on the line of the item before when it fits before
    // the menu's right edge, else it begins the next line.
    void continue_row(float width);
    // Lowers the menu's next line of text to the text of the fields beside it.
    void align_to_fields();
    // Makes the menu at least this wide.
    void menu_min_width(float width);
    // A small framed button as wide as its label; clicked and hovered are set.
    Response small_button(Id id, std::string_view label);
    // Paints the selection fill, corner radius 2, behind the menu's next row.
    void mark_next_row();
    void label(std::string_view text);
    void label(std::string_view text, Color32 color, float size);
    // A slider in a menu without a number of its own. pressed: held by the
    // pointer; changed: the value changed this frame; drag_stopped: let go
    // this frame. With `clamp`, values outside min..max are brought back.
    Response menu_slider(Id id, float& value, float min, float max, bool clamp);
    // The library's own slider, `width` wide, with its number display and
    // clamping; flows in menus. Reports as menu_slider does.
    Response slider(Id id, float& value, float min, float max, float width);
    // A number field that drags at `speed` per point and takes a typed value
    // on a double-click or Ctrl+click; held to min..max and shown with at most
    // two decimals. Reports as menu_slider does; lost_focus: typing ended.
    Response drag_value(Id id, float& value, float min, float max, float speed, float width);
    // A one-line field beside the last item showing `shown` (a click into it
    // selects the whole text); when the typed
    // text is committed (Enter, or the field loses focus after an edit), it
    // is handed to `commit` and changed is set.
    Response menu_number(Id id, std::string_view shown,
                         const std::function<void(std::string_view)>& commit);
    void separator();
    // Closes the menu or popup this region is in.
    void close_menu();

private:
    friend class Context;
    friend struct Response;
    Ui(Context& ctx, Layer layer, Rect max_rect, Rect clip, ImGuiWindow* window);
    // Whether a frame is running and the region has a window to add to.
    bool adds_now() const;
    // The many-line text field, whose lines wrap at its width.
    Response wrapped_text_edit(Rect rect, Id id, std::string& text, const TextEditOptions& options);
    Context* ctx_;
    Layer layer_;
    Rect max_rect_;
    Rect clip_;
    ImGuiWindow* window_; // the GUI library's window this region adds to
};

} // namespace kelvane_ui::gui
