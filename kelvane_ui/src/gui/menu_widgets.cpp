// Menu entries beyond the library's plain items: buttons that report hover,
// coloured labels, and a slider with a number field for amounts.

#include "gui/impl.hpp"

#include <imgui_stdlib.h>

#include <algorithm>
#include <cmath>

namespace kelvane_ui::gui {

namespace {

// What the library's last item, a slider or drag field, did this frame.
void dragged_item(Response& r, bool changed) {
    // Call this directly after the slider or drag field: these queries describe the last item
    // added, so another item in between would be reported instead. `changed` comes from the
    // caller, which compares the value before and after.
    r.changed = changed;
    r.hovered = ImGui::IsItemHovered();
    r.pressed = ImGui::IsItemActive();
    r.dragged = r.pressed;
    r.drag_stopped = ImGui::IsItemDeactivated();
    r.rect = {from_imgui(ImGui::GetItemRectMin()), from_imgui(ImGui::GetItemRectMax())};
}

} // namespace

Response Ui::menu_button(std::string_view label) {
    // The id comes from the label alone, so two entries with the same label in one menu share it.
    // Use menu_choice, which takes an id, where labels can repeat.
    Response r{.ctx = ctx_, .id = Id(label), .layer = layer_, .sense = Sense::click_only()};
    // When nothing is added now, the response goes back with only its context, id, layer and sense
    // filled in.
    if (!adds_now())
        return r;
    WindowScope ws(window_);
    std::string text = displayable(label);
    r.clicked = ImGui::MenuItem(text.c_str());
    r.hovered = ImGui::IsItemHovered();
    r.rect = {from_imgui(ImGui::GetItemRectMin()), from_imgui(ImGui::GetItemRectMax())};
    return r;
}

Response Ui::menu_choice(Id id, std::string_view label, bool selected, bool closes) {
    Response r{.ctx = ctx_, .id = id, .layer = layer_, .sense = Sense::click_only()};
    if (!adds_now())
        return r;
    WindowScope ws(window_);
    // The pushed id keeps entries with equal labels apart, since the library otherwise derives an
    // item's identity from its text. It has to be popped on the way out, after the item.
    ImGui::PushID(static_cast<int>(id.imgui_id()));
    std::string text = displayable(label);
    // A click on a selectable closes the popup around it by default; the flag keeps the menu open,
    // for instance for ticking several choices in a row.
    r.clicked = ImGui::Selectable(text.c_str(), selected,
                                  closes ? ImGuiSelectableFlags_None
                                         : ImGuiSelectableFlags_DontClosePopups);
    r.hovered = ImGui::IsItemHovered();
    r.rect = {from_imgui(ImGui::GetItemRectMin()), from_imgui(ImGui::GetItemRectMax())};
    ImGui::PopID();
    return r;
}

Response Ui::menu_text_edit(Id id, std::string& text, std::string_view hint, float width,
                            bool focus) {
    Response r{.ctx = ctx_, .id = id, .layer = layer_, .sense = Sense::click_only()};
    if (!adds_now())
        return r;
    WindowScope ws(window_);
    ImGui::PushID(static_cast<int>(id.imgui_id()));
    if (focus) {
        // This applies to the next item added, so it has to stay ahead of the input field. A
        // caller that passes `focus` in every frame would keep pulling the keyboard back here.
        ImGui::SetKeyboardFocusHere();
        ctx_->claim_keyboard();
    }
    ImGui::SetNextItemWidth(width);
    // A string view need not end in a zero byte, which the library's hint needs, so the hint is
    // copied.
    const std::string shown_hint(hint);
    r.changed = ImGui::InputTextWithHint("##text", shown_hint.c_str(), &text);
    r.hovered = ImGui::IsItemHovered();
    r.has_focus = ImGui::IsItemActive();
    r.lost_focus = ImGui::IsItemDeactivated();
    r.rect = {from_imgui(ImGui::GetItemRectMin()), from_imgui(ImGui::GetItemRectMax())};
    ImGui::PopID();
    return r;
}

void Ui::continue_row(float width) {
    if (!adds_now())
        return;
    WindowScope ws(window_);
    const ImGuiWindow* w = ImGui::GetCurrentWindow();
    // The room is judged from the right edge of the last item, so call this between two items.
    // With that edge at 200, a spacing of 8 and a work area ending at 268, an item 60 wide stays
    // on the row and one 61 wide starts a new one.
    const float after = ImGui::GetItemRectMax().x + ImGui::GetStyle().ItemSpacing.x;
    if (after + width <= w->WorkRect.Max.x)
        ImGui::SameLine();
}

void Ui::align_to_fields() {
    if (!adds_now())
        return;
    WindowScope ws(window_);
    // Lowers the text that follows by the frame padding, so its baseline matches framed fields on
    // the same row; it must come before that text.
    ImGui::AlignTextToFramePadding();
}

void Ui::menu_min_width(float width) {
    // Written as a negation so that a width that is not a number is turned away along with zero
    // and negative ones.
    if (!adds_now() || !(width > 0))
        return;
    WindowScope ws(window_);
    // Content as wide as that, without an item (and its spacing) below.
    ImGuiWindow* w = ImGui::GetCurrentWindow();
    // The furthest content position is only ever raised, so wider entries, earlier or later, still
    // decide the menu's width.
    w->DC.CursorMaxPos.x = std::max(w->DC.CursorMaxPos.x, w->DC.CursorStartPos.x + width);
}

Response Ui::small_button(Id id, std::string_view label) {
    Response r{.ctx = ctx_, .id = id, .layer = layer_, .sense = Sense::click_only()};
    if (!adds_now())
        return r;
    WindowScope ws(window_);
    // Buttons with the same label stay distinct through the id, as in menu_choice.
    ImGui::PushID(static_cast<int>(id.imgui_id()));
    std::string text = displayable(label);
    r.clicked = ImGui::SmallButton(text.c_str());
    r.hovered = ImGui::IsItemHovered();
    r.rect = {from_imgui(ImGui::GetItemRectMin()), from_imgui(ImGui::GetItemRectMax())};
    ImGui::PopID();
    return r;
}

void Ui::mark_next_row() {
    if (!adds_now())
        return;
    WindowScope ws(window_);
    ImGuiWindow* w = ImGui::GetCurrentWindow();
    const ImVec2 at = ImGui::GetCursorScreenPos();
    // A menu row reaches half the item spacing above and below its text.
    const float half = ImGui::GetStyle().ItemSpacing.y * 0.5f;
    // Call this before the row is added: the rectangle goes into the draw list first and the row's
    // text is drawn over it. With a spacing of 4 and a text height of 13 it reaches from 2 above
    // the cursor to 15 below. The cursor itself doesn't move.
    const ImVec2 min(at.x, at.y - half);
    const ImVec2 max(std::max(w->WorkRect.Max.x, at.x + 1),
                     at.y + ImGui::GetTextLineHeight() + half);
    w->DrawList->AddRectFilled(min, max, ImGui::GetColorU32(ImGuiCol_Header), 2.0f);
}

void Ui::label(std::string_view text, Color32 color, float size) {
    if (!adds_now())
        return;
    WindowScope ws(window_);
    // The font and the colour cover this text only; the colour is popped by hand, the font when
    // the scope ends.
    FontScope font(ContextAccess::impl(*ctx_), FontId::proportional(size));
    ImGui::PushStyleColor(ImGuiCol_Text, to_imgui_vec4(color));
    std::string shown = displayable(text);
    // Unformatted output keeps a percent sign in the text from being read as a format.
    ImGui::TextUnformatted(shown.data(), shown.data() + shown.size());
    ImGui::PopStyleColor();
}

Response Ui::menu_slider(Id id, float& value, float min, float max, bool clamp) {
    Response r{.ctx = ctx_, .id = id, .layer = layer_, .sense = Sense::click_and_drag()};
    if (!adds_now())
        return r;
    WindowScope ws(window_);
    ImGui::PushID(static_cast<int>(id.imgui_id()));
    ImGui::SetNextItemWidth(160);
    const float before = value;
    // The empty format hides the number, which leaves room for menu_number to show it beside the
    // slider. With `clamp`, a number typed into the slider is held to the range too; without it,
    // typing can go outside.
    ImGui::SliderFloat("##slider", &value, min, max, "",
                       clamp ? ImGuiSliderFlags_AlwaysClamp : ImGuiSliderFlags_None);
    dragged_item(r, value != before);
    ImGui::PopID();
    return r;
}

Response Ui::slider(Id id, float& value, float min, float max, float width) {
    Response r{.ctx = ctx_, .id = id, .layer = layer_, .sense = Sense::click_and_drag()};
    if (!adds_now())
        return r;
    WindowScope ws(window_);
    ImGui::PushID(static_cast<int>(id.imgui_id()));
    ImGui::SetNextItemWidth(width);
    // The change is judged by comparing values, so `changed` means that the number really differs
    // after this frame.
    const float before = value;
    ImGui::SliderFloat("##slider", &value, min, max);
    dragged_item(r, value != before);
    ImGui::PopID();
    return r;
}

Response Ui::drag_value(Id id, float& value, float min, float max, float speed, float width) {
    Response r{.ctx = ctx_, .id = id, .layer = layer_, .sense = Sense::click_and_drag()};
    if (!adds_now())
        return r;
    WindowScope ws(window_);
    ImGui::PushID(static_cast<int>(id.imgui_id()));
    ImGui::SetNextItemWidth(width);
    const float before = value;
    // The frame in which the pointer first goes past the click distance
    // hands the library the whole way from the press, however the moves
    // before fell into frames; within it the press stays a click.
    ImGuiIO& io = ImGui::GetIO();
    // The label must be the one given to DragFloat below, under the same pushed id, or the active
    // field would not be recognised. Only a mouse drag counts, not keyboard use of the field.
    const bool past = GImGui->ActiveId == ImGui::GetID("##drag") &&
                      GImGui->ActiveIdSource == ImGuiInputSource_Mouse &&
                      ImGui::IsMouseDown(ImGuiMouseButton_Left) &&
                      ImGui::IsMouseDragPastThreshold(ImGuiMouseButton_Left, library_drag_lock());
    // Remembered per field between frames, so the jump is handed over once per drag. It falls back
    // to false as soon as `past` does, for example when the button is released.
    bool& went_past = ctx_->memory().get_temp_mut_or<bool>(id.with("past"), false);
    const ImVec2 delta = io.MouseDelta;
    // With a press at x = 100 and a click distance of 6, frames at 102 and 104 change nothing; a
    // frame at 109 has a delta of 5, which becomes 9 here. Later frames keep their own delta.
    if (past && !went_past)
        io.MouseDelta = ImVec2(io.MousePos.x - io.MouseClickedPos[ImGuiMouseButton_Left].x,
                               io.MousePos.y - io.MouseClickedPos[ImGuiMouseButton_Left].y);
    went_past = past;
    ImGui::DragFloat("##drag", &value, speed, min, max, "%.2f", ImGuiSliderFlags_AlwaysClamp);
    // The input state is shared by all widgets, so the real delta goes back before another one
    // reads it.
    io.MouseDelta = delta;
    dragged_item(r, value != before);
    r.has_focus = r.pressed;
    r.lost_focus = r.drag_stopped;
    ImGui::PopID();
    return r;
}

void Ui::menu_scroll(Id id, float max_height, const std::function<void(Ui&)>& add) {
    if (!adds_now())
        return;
    WindowScope ws(window_);
    // The library sizes a child window before its content is laid out, so the
    // area keeps the content's size of the last frame.
    Vec2& fit = ctx_->memory().get_temp_mut_or<Vec2>(id.with("fit"), Vec2{1, 1});
    // An endless height becomes a large finite one, and the lower bound of 1 keeps the clamp's
    // range below in order.
    const float limit = std::isfinite(max_height) ? std::max(max_height, 1.0f) : 1e7f;
    const bool scrolls = fit.y > limit;
    const float bar = scrolls ? ImGui::GetStyle().ScrollbarSize : 0.0f;
    // Content of 300 by 500 under a limit of 400, with a scrollbar 14 wide, gives an area of 314
    // by 400; the extra width keeps the bar from covering the content.
    const ImVec2 size(std::max(fit.x + bar, 1.0f), std::clamp(fit.y, 1.0f, limit));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    ImGui::PushStyleColor(ImGuiCol_ChildBg, ImVec4(0, 0, 0, 0));
    const bool visible = ImGui::BeginChild(static_cast<ImGuiID>(id.imgui_id()), size, false,
                                           ImGuiWindowFlags_NoSavedSettings);
    // Both are popped right after the child begins, so the entries inside get the usual style.
    ImGui::PopStyleColor();
    ImGui::PopStyleVar();
    if (visible) {
        ImGuiWindow* child = ImGui::GetCurrentWindow();
        const Vec2 at = from_imgui(ImGui::GetCursorScreenPos());
        const Rect clip{from_imgui(child->InnerClipRect.Min), from_imgui(child->InnerClipRect.Max)};
        Ui inner(*ctx_, layer_, {at, at}, clip, child);
        if (add)
            add(inner);
        // Both positions move with scrolling, so their difference is the content's full size
        // wherever the area is scrolled to.
        const ImVec2 used(child->DC.CursorMaxPos.x - child->DC.CursorStartPos.x,
                          child->DC.CursorMaxPos.y - child->DC.CursorStartPos.y);
        const Vec2 now{std::ceil(std::max(used.x, 1.0f)), std::ceil(std::max(used.y, 1.0f))};
        // The new size takes effect in the next frame, hence the repaint; the very first frame
        // shows an area of 1 by 1. Rounding up and repainting only on a difference lets it settle.
        if (now.x != fit.x || now.y != fit.y) {
            fit = now;
            ctx_->request_repaint();
        }
    }
    // The library wants the child ended even when BeginChild answered false.
    ImGui::EndChild();
}

Response Ui::menu_number(Id id, std::string_view shown,
                         const std::function<void(std::string_view)>& commit) {
    Response r{.ctx = ctx_, .id = id, .layer = layer_, .sense = Sense::click_only()};
    if (!adds_now())
        return r;
    WindowScope ws(window_);
    ImGui::PushID(static_cast<int>(id.imgui_id()));
    // The typed text lives in the context's memory while the field is edited.
    auto& typed = ctx_->memory().get_temp_mut_or<std::string>(id.with("typed"), std::string());
    const ImGuiID field = ImGui::GetID("##number");
    // Outside editing, the text follows `shown` in each frame; during it, the user's typing is
    // left alone.
    if (ImGui::GetActiveID() != field)
        typed = displayable(shown);
    ImGui::SameLine();
    ImGui::SetNextItemWidth(64);
    // A click into the field selects its number, so what is typed replaces it.
    const bool entered =
        ImGui::InputText("##number", &typed,
                         ImGuiInputTextFlags_EnterReturnsTrue | ImGuiInputTextFlags_AutoSelectAll);
    r.hovered = ImGui::IsItemHovered();
    r.has_focus = ImGui::IsItemActive();
    // Enter commits even an unedited text, leaving the field only an edited one. The callback gets
    // the text as typed, so it has to cope with input that is no number.
    if (entered || ImGui::IsItemDeactivatedAfterEdit()) {
        if (commit)
            commit(typed);
        r.changed = true;
    }
    ImGui::PopID();
    return r;
}

} // namespace kelvane_ui::gui
