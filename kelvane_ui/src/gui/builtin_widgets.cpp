// The library's own widgets placed at exact rectangles, in the roles of the
// active look. The library has one frame fill for text fields, check boxes and
// combo boxes, and one border colour for windows and widgets: each wrapper
// pushes its own fill and draws its own 1-point outline per state.

#include "gui/impl.hpp"
#include "gui/line_breaks.hpp"

#include "kelvane_ui/theme/active.hpp"

#include <imgui_stdlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace kelvane_ui::gui {

namespace {

using theme::Role;

// The one state that picks a widget's outline colour. Several can hold at once, so item_state()
// and combo() rank them: pressed first, then open, then hovered.
enum class State { inactive, hovered, pressed, open };

// Open and hovered share a colour. Inactive leaves the switch and takes the plain border at the
// end. The colours are read from the active look at each call, so nothing here needs refreshing
// when the look changes.
Color32 outline_of(State s) {
    switch (s) {
    case State::hovered:
        return theme::color(Role::button_hover_border);
    case State::pressed:
        return theme::color(Role::accent);
    case State::open:
        return theme::color(Role::button_hover_border);
    case State::inactive:
        break;
    }
    return theme::color(Role::button_border);
}

// Asks about the library's last item, so it has to run after the widget and before another item is
// submitted. A text field stays active while it is being edited, so it keeps the pressed outline
// after the mouse button is up.
State item_state(bool open = false) {
    if (ImGui::IsItemActive())
        return State::pressed;
    if (open)
        return State::open;
    if (ImGui::IsItemHovered())
        return State::hovered;
    return State::inactive;
}

// Also reads the last item, so the same order applies. A click counts when the button goes down
// over the item, not on release. `rect` is the caller's rectangle, which can differ from what the
// library drew.
Response library_response(Context& ctx, Layer layer, Id id, Rect rect) {
    Response r{.ctx = &ctx, .id = id, .rect = rect, .layer = layer, .sense = Sense::click_only()};
    r.hovered = ImGui::IsItemHovered();
    r.pressed = ImGui::IsItemActive();
    r.clicked = ImGui::IsItemClicked(ImGuiMouseButton_Left);
    r.secondary_clicked = ImGui::IsItemClicked(ImGuiMouseButton_Right);
    return r;
}

// Keeps infinite, NaN and empty rectangles away from the library's layout; the wrappers then
// return before pushing anything.
bool usable(Rect r) {
    return r.is_finite() && !r.is_empty();
}

// The region's clip rectangle around one of the library's widgets: it draws
// and takes the pointer only inside it, wherever its rectangle reaches.
class ClipScope {
public:
    // The last argument intersects the rectangle with the clip already in force, so a scope can
    // narrow the clip but not widen it. The clip stack belongs to the current window, so the
    // wrappers declare this after their WindowScope and it is undone first.
    explicit ClipScope(Rect clip) {
        ImGui::PushClipRect(to_imgui(clip.min), to_imgui(clip.max), true);
    }
    ~ClipScope() { ImGui::PopClipRect(); }
    ClipScope(const ClipScope&) = delete;
    ClipScope& operator=(const ClipScope&) = delete;
};

} // namespace

Response Ui::text_edit(Rect rect, Id id, std::string& text, const TextEditOptions& options) {
    Response r{.ctx = ctx_, .id = id, .rect = rect, .layer = layer_, .sense = Sense::click_only()};
    if (!adds_now() || !usable(rect))
        return r;
    if (options.multiline)
        return wrapped_text_edit(rect, id, text, options);
    block(rect);
    WindowScope ws(window_);
    ClipScope cs(clip_);
    FontScope fs(ContextAccess::impl(*ctx_), options.font);
    // Every field uses the label "##text", so the pushed id is what tells two fields in one window
    // apart.
    ImGui::PushID(static_cast<int>(id.imgui_id()));
    // The three fills are equal on purpose: hovering and editing change the outline only.
    ImGui::PushStyleColor(ImGuiCol_FrameBg, to_imgui_vec4(theme::color(Role::well)));
    ImGui::PushStyleColor(ImGuiCol_FrameBgHovered, to_imgui_vec4(theme::color(Role::well)));
    ImGui::PushStyleColor(ImGuiCol_FrameBgActive, to_imgui_vec4(theme::color(Role::well)));
    // The library makes a field as tall as its font plus twice this padding. A 24-point rectangle
    // with a 14-point font gives 5, and 14 + 2 × 5 fills it. With a rectangle lower than the font
    // the padding is 0 and the field is taller than the rectangle.
    float pad_y = std::max(0.0f, (rect.height() - ImGui::GetFontSize()) / 2);
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(6, pad_y));
    ImGui::SetCursorScreenPos(to_imgui(rect.min));
    ImGuiInputTextFlags flags = options.password ? ImGuiInputTextFlags_Password : 0;
    if (options.select_all)
        flags |= ImGuiInputTextFlags_AutoSelectAll;
    std::string hint(options.hint);
    if (options.focus) {
        // The library hands the field the focus in the next frame.
        ImGui::SetKeyboardFocusHere();
        ctx_->claim_keyboard();
    }
    ImGui::SetNextItemWidth(rect.width());
    r.changed = ImGui::InputTextWithHint("##text", hint.c_str(), &text, flags);
    // The state, the focus flags and the rectangle are all taken while the field is still the last
    // item; the outline is drawn from these copies, over the fill.
    State state = item_state();
    r.hovered = ImGui::IsItemHovered();
    r.pressed = ImGui::IsItemActive();
    r.has_focus = ImGui::IsItemActive();
    r.lost_focus = ImGui::IsItemDeactivated();
    Rect item{from_imgui(ImGui::GetItemRectMin()), from_imgui(ImGui::GetItemRectMax())};
    ImGui::PopStyleVar();
    ImGui::PopStyleColor(3);
    ImGui::PopID();
    painter().rect_stroke(item, GImGui->Style.FrameRounding, {1, outline_of(state)});
    return r;
}

Response Ui::checkbox(Rect rect, Id id, bool& value, std::string_view label, bool enabled,
                      FontId font, std::optional<Color32> color) {
    Response r{.ctx = ctx_, .id = id, .rect = rect, .layer = layer_, .sense = Sense::click_only()};
    if (!adds_now() || !usable(rect))
        return r;
    block(rect);
    WindowScope ws(window_);
    ClipScope cs(clip_);
    FontScope fs(ContextAccess::impl(*ctx_), font);
    ImGui::PushID(static_cast<int>(id.imgui_id()));
    // Capped at the style's own padding, so a tall row doesn't enlarge the box. With a font of 14
    // and a style padding of 3, a height of 30 gives 3 and a box of 20, while a height of 18 gives
    // 2 and a box of 18.
    const float pad_y =
        std::clamp((rect.height() - ImGui::GetFontSize()) / 2, 0.0f, GImGui->Style.FramePadding.y);
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(GImGui->Style.FramePadding.x, pad_y));
    if (color)
        ImGui::PushStyleColor(ImGuiCol_Text, to_imgui_vec4(*color));
    ImGui::SetCursorScreenPos(to_imgui(rect.min));
    // The part from "##" on is not drawn but counts towards the item's identity, so an empty label
    // still has one.
    std::string text = displayable(label) + "##check";
    ImGui::BeginDisabled(!enabled);
    bool changed = ImGui::Checkbox(text.c_str(), &value);
    ImGui::EndDisabled();
    // Must be read before the padding is popped, because the frame height includes it.
    const float box = ImGui::GetFrameHeight();
    if (color)
        ImGui::PopStyleColor();
    ImGui::PopStyleVar();
    // Replaces the whole response, so `changed` can only be set afterwards.
    r = library_response(*ctx_, layer_, id, rect);
    r.changed = changed;
    State state = enabled ? item_state() : State::inactive;
    ImGui::PopID();
    Vec2 min = from_imgui(ImGui::GetItemRectMin());
    // Outlines the square box alone; the item's rectangle would take in the label too.
    painter().rect_stroke(Rect::from_min_size(min, {box, box}), GImGui->Style.FrameRounding,
                          {1, outline_of(state)});
    return r;
}

Response Ui::combo(Rect rect, Id id, std::string_view shown, const std::function<void(Ui&)>& add) {
    Response r{.ctx = ctx_, .id = id, .rect = rect, .layer = layer_, .sense = Sense::click_only()};
    if (!adds_now() || !usable(rect))
        return r;
    block(rect);
    WindowScope ws(window_);
    ClipScope cs(clip_);
    ImGui::PushID(static_cast<int>(id.imgui_id()));
    float pad_y = std::max(0.0f, (rect.height() - ImGui::GetFontSize()) / 2);
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(6, pad_y));
    ImGui::SetCursorScreenPos(to_imgui(rect.min));
    ImGui::SetNextItemWidth(rect.width());
    std::string preview = displayable(shown);
    // An open combo box begins its popup, which becomes the last item: its own
    // state is read by id.
    const ImGuiID cid = ImGui::GetID("##combo");
    // Worked out in advance, while the padding is still pushed: once the list is open, the last
    // item's rectangle is no longer the box's.
    const Rect item = Rect::from_min_size(rect.min, {rect.width(), ImGui::GetFrameHeight()});
    bool open = ImGui::BeginCombo("##combo", preview.c_str());
    ImGui::PopStyleVar();
    const ImGuiContext& g = *GImGui;
    r.hovered = g.HoveredId == cid;
    r.pressed = g.ActiveId == cid;
    // Counts on release over the box while the list is open, unlike library_response(), which
    // counts the press.
    r.clicked = open && r.hovered && ImGui::IsMouseReleased(ImGuiMouseButton_Left);
    State state = r.pressed   ? State::pressed
                  : open      ? State::open
                  : r.hovered ? State::hovered
                              : State::inactive;
    painter().rect_stroke(item, g.Style.FrameRounding, {1, outline_of(state)});
    if (open) {
        ImGuiWindow* popup = ImGui::GetCurrentWindow();
        // An empty rectangle at the cursor: the library lays the entries out one after another, so
        // there is no fixed area to hand on. The clip is unbounded because the popup may reach
        // beyond this region.
        Rect area{from_imgui(ImGui::GetCursorScreenPos()), from_imgui(ImGui::GetCursorScreenPos())};
        Ui inner(*ctx_, Layer::tooltip, area, Rect::everything(), popup);
        if (add)
            add(inner);
        ImGui::EndCombo();
    }
    // The id stack belongs to the window, so this has to wait until EndCombo() has made the box's
    // window current again.
    ImGui::PopID();
    return r;
}

void Ui::scroll_area(Rect rect, Id id, float content_height, const std::function<void(Ui&)>& add,
                     bool to_top) {
    if (!adds_now() || !usable(rect))
        return;
    block(rect);
    WindowScope ws(window_);
    ImGui::SetCursorScreenPos(to_imgui(rect.min));
    if (to_top) {
        // The area's window is found under the name the library gives a child
        // window; its scroll target is taken in when the window begins.
        char name[512];
        std::snprintf(name, sizeof name, "%s/%08X", ImGui::GetCurrentWindow()->Name,
                      static_cast<ImGuiID>(id.imgui_id()));
        // No window has this name before the area is first shown, and a new area starts at the top
        // anyway.
        if (ImGuiWindow* area = ImGui::FindWindowByName(name))
            ImGui::SetScrollY(area, 0.0f);
    }
    // A height that isn't finite counts as 0.
    const float h = std::isfinite(content_height) ? std::clamp(content_height, 0.0f, 1e7f) : 0.0f;
    // The content's height decides the scroll bar in this frame already.
    ImGui::SetNextWindowContentSize(ImVec2(0, std::max(h, 1.0f)));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    ImGui::PushStyleColor(ImGuiCol_ChildBg, ImVec4(0, 0, 0, 0));
    bool visible =
        ImGui::BeginChild(static_cast<ImGuiID>(id.imgui_id()), ImVec2(rect.width(), rect.height()),
                          false, ImGuiWindowFlags_NoSavedSettings);
    // Popped straight after the child begins, so the contents draw with the usual style.
    ImGui::PopStyleColor();
    ImGui::PopStyleVar();
    if (visible) {
        ImGuiWindow* child = ImGui::GetCurrentWindow();
        Vec2 origin = from_imgui(ImGui::GetCursorScreenPos());
        // The width leaves out the scroll bar. The origin moves with scrolling: 50 points down,
        // the content starts 50 above the rectangle's top, and the clip below hides that part.
        Rect content = Rect::from_min_size(origin, {child->InnerRect.GetWidth(), h});
        Rect clip = rect.intersect(clip_).intersect(
            {from_imgui(child->InnerClipRect.Min), from_imgui(child->InnerClipRect.Max)});
        Ui inner(*ctx_, layer_, content, clip, child);
        if (add)
            add(inner);
        // The contents may leave the cursor anywhere. Going back to the origin and adding one item
        // of the full height makes the child's extent independent of them.
        ImGui::SetCursorScreenPos(to_imgui(origin));
        ImGui::Dummy(ImVec2(1, h));
    }
    // Needed even when BeginChild() returned false.
    ImGui::EndChild();
}

// For content whose height depends on its width, such as wrapped text. If it is too tall at full
// width, a scroll bar will take room, so it is measured again without that strip: 200 wide with a
// bar of 14 is measured at 186. `height_at` may thus run twice in a frame.
void Ui::scroll_area(Rect rect, Id id, const std::function<float(float width)>& height_at,
                     const std::function<void(Ui&)>& add, bool to_top) {
    if (!adds_now() || !usable(rect) || !height_at)
        return;
    float h = height_at(rect.width());
    if (h > rect.height())
        h = height_at(std::max(rect.width() - GImGui->Style.ScrollbarSize, 1.0f));
    scroll_area(rect, id, h, add, to_top);
}

// True in the frame the entry is chosen. `selected` only sets the check mark; the caller changes
// its own value. Entries are identified by their label, so equal labels in one menu clash.
bool Ui::menu_item(std::string_view label, bool selected, bool enabled) {
    if (!adds_now())
        return false;
    WindowScope ws(window_);
    std::string text = displayable(label);
    return ImGui::MenuItem(text.c_str(), nullptr, selected, enabled);
}

// True as long as the submenu is open, not just when it is clicked; `add` runs in each such frame.
// EndMenu() may only follow a BeginMenu() that returned true.
bool Ui::submenu(std::string_view label, const std::function<void(Ui&)>& add, bool enabled) {
    if (!adds_now())
        return false;
    WindowScope ws(window_);
    std::string text = displayable(label);
    if (!ImGui::BeginMenu(text.c_str(), enabled))
        return false;
    Vec2 at = from_imgui(ImGui::GetCursorScreenPos());
    Ui inner(*ctx_, Layer::tooltip, {at, at}, Rect::everything(), ImGui::GetCurrentWindow());
    if (add)
        add(inner);
    ImGui::EndMenu();
    return true;
}

void Ui::label(std::string_view text) {
    if (!adds_now())
        return;
    WindowScope ws(window_);
    std::string shown = displayable(text);
    // Takes the text as a range without formatting, so a percent sign is shown as it stands.
    ImGui::TextUnformatted(shown.data(), shown.data() + shown.size());
}

void Ui::separator() {
    if (!adds_now())
        return;
    WindowScope ws(window_);
    ImGui::Separator();
}

// Acts on the popup being built, so it belongs inside the callback that fills the menu.
void Ui::close_menu() {
    if (!adds_now())
        return;
    WindowScope ws(window_);
    ImGui::CloseCurrentPopup();
}

const Response& Response::on_hover_text(std::string_view text) const {
    return on_hover_ui([&](Ui& ui) {
        // Lines of a comfortable reading width, about 70 characters, that
        // never reach past the window. The font size is its line's height.
        const ImGuiStyle& style = ImGui::GetStyle();
        // Padding and safe margin count on both sides: a screen 300 wide with 8 and 3 leaves 278.
        // A 14-point font asks for 350, so 278 wins.
        const float room = ui.ctx().screen_rect().width() -
                           2 * (style.WindowPadding.x + style.DisplaySafeAreaPadding.x);
        const float width = std::max(std::min(ImGui::GetFontSize() * 25, room), 1.0f);
        const auto width_of = [](std::string_view s) {
            return ImGui::CalcTextSize(s.data(), s.data() + s.size()).x;
        };
        const std::string whole = displayable(text);
        const std::string_view all = whole;
        std::string shown;
        for (const LineSpan& line : break_lines(all, width, width_of, true)) {
            // Testing `shown` alone would lose leading blank lines: after an empty first line it
            // is still empty, but the second line's start is no longer 0.
            if (!shown.empty() || line.begin != 0)
                shown += '\n';
            shown += all.substr(line.begin, line.end - line.begin);
        }
        ImGui::TextUnformatted(shown.data(), shown.data() + shown.size());
    });
}

// Uses the hover state stored in the response, so it can be called after other widgets were added.
// A held mouse button hides the tooltip, and so does a call outside a frame. `add` runs before
// this returns, so it may capture locals by reference.
const Response& Response::on_hover_ui(const std::function<void(Ui&)>& add) const {
    if (ctx == nullptr || !hovered || ctx->input().pointer.any_down() ||
        !ContextAccess::impl(*ctx).in_frame) {
        return *this;
    }
    ImGui::BeginTooltip();
    Vec2 at = from_imgui(ImGui::GetCursorScreenPos());
    Ui inner(*ctx, Layer::tooltip, {at, at}, Rect::everything(), ImGui::GetCurrentWindow());
    if (add)
        add(inner);
    ImGui::EndTooltip();
    return *this;
}

} // namespace kelvane_ui::gui
