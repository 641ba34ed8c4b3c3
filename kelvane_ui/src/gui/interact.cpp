/*
 * Works out what the pointer and the keyboard did to a widget's rectangle in this frame. A Ui
 * carries a layer, a clip and a library window; interact records the rectangle as a hit, asks the
 * library for the hover, then takes the press kept in the context from button down to click or
 * drag. All widgets share that one press, matched by id, so a widget must come back with the same
 * id while its button is held.
 */
#include "gui/impl.hpp"

#include <cmath>

namespace kelvane_ui::gui {

Ui::Ui(Context& ctx, Layer layer, Rect max_rect, Rect clip)
    : Ui(ctx, layer, max_rect, clip, ContextAccess::impl(ctx).windows[index_of(layer)]) {}

Ui::Ui(Context& ctx, Layer layer, Rect max_rect, Rect clip, ImGuiWindow* window)
    : ctx_(&ctx), layer_(layer), max_rect_(max_rect), clip_(clip), window_(window) {}

bool Ui::adds_now() const {
    return ContextAccess::impl(*ctx_).in_frame && window_ != nullptr;
}

const InputState& Ui::input() const {
    return ctx_->input();
}

Ui Ui::child(Rect max_rect) const {
    return Ui(*ctx_, layer_, max_rect, clip_.intersect(max_rect), window_);
}

// Clips to the screen instead of this Ui's clip, so what opens on another layer may reach beyond
// the widget it came from.
Ui Ui::on_layer(Layer layer, Rect max_rect) const {
    return Ui(*ctx_, layer, max_rect, ctx_->screen_rect().intersect(max_rect));
}

// Only the part inside the clip counts. It goes to the area's own list if the window belongs to
// one, else to the layer's; a tooltip outside an area records nothing.
void Ui::block(Rect rect) {
    auto& im = ContextAccess::impl(*ctx_);
    Rect r = rect.intersect(clip_);
    if (!im.in_frame || !r.is_finite() || r.is_empty())
        return;
    if (AreaSlot* area = area_of(im, window_))
        area->hits.push_back(r);
    else if (layer_ != Layer::tooltip)
        im.hits[index_of(layer_)].push_back(r);
}

Response Ui::interact(Rect rect, Id id, Sense sense) {
    Response r{.ctx = ctx_, .id = id, .rect = rect, .layer = layer_, .sense = sense};
    auto& im = ContextAccess::impl(*ctx_);
    if (!adds_now() || !rect.is_finite())
        return r;
    ImGuiContext& g = *GImGui;
    const std::uint32_t iid = id.imgui_id();
    Rect bb = rect.intersect(clip_);
    block(rect);

    const bool focused = im.focused == id;
    if (focused) {
        im.focus_seen = true;
        r.has_focus = true;
    }

    WindowScope ws(window_);
    bool hovered = false;
    if (!bb.is_empty()) {
        // The library tests the hover against its current clip as well; replacing that clip lets
        // this Ui's alone decide.
        ImGui::PushClipRect(to_imgui(bb.min), to_imgui(bb.max), false);
        hovered = ImGui::ItemHoverable(ImRect(to_imgui(bb.min), to_imgui(bb.max)), iid);
        ImGui::PopClipRect();
    }
    // Yields to another widget hovered in the frame before; otherwise a widget added later may
    // still take the hover.
    if (hovered && sense.under) {
        if (g.HoveredIdPreviousFrame != 0 && g.HoveredIdPreviousFrame != iid) {
            hovered = false;
            g.HoveredId = 0;
        } else {
            g.HoveredIdAllowOverlap = true;
        }
    }
    r.hovered = hovered;

    const auto& p = im.input.pointer;
    if (hovered && (sense.click || sense.drag) && !im.press) {
        for (int b = 0; b < 3; ++b) {
            if (!p.pressed[b])
                continue;
            ImGui::SetActiveID(iid, window_);
            ImGui::SetFocusID(iid, window_);
            im.press = Press{iid,   b,     p.press_origin.value_or(Vec2{}),
                             false, false, b == 0 && p.double_pressed};
            if (focused)
                im.focus_pressed = true;
            break;
        }
    }

    if (im.press && im.press->imgui_id == iid && g.ActiveId == iid) {
        Press& press = *im.press;
        ImGui::KeepAliveID(iid);
        // Once set, this lasts for the whole press: a pointer that strays and comes back no longer
        // clicks.
        if (p.pos && (*p.pos - press.origin).length() > click_distance)
            press.moved_too_much = true;
        if (sense.drag && sense.hold && p.held_still >= longest_click_time)
            press.moved_too_much = true;
        if (press.dragging) {
            r.dragged = true;
            r.drag_delta = p.delta;
        } else if (sense.drag && press.moved_too_much) {
            // The drag takes the whole way from the press, also the part that
            // was still a click: a drag moves what it holds as far as the
            // pointer went, in however many frames its moves came.
            press.dragging = true;
            // With a click distance of 6, a press at x 100 and frames at 103 and 120, the drag
            // starts with a delta of 20, not the last frame's 17.
            r.drag_started = true;
            r.dragged = true;
            r.drag_delta = p.pos ? *p.pos - press.origin : Vec2{};
        }
        // The drag's last delta comes in the same response as drag_stopped. Testing the held state
        // too ends a press whose release came in a frame without this widget.
        if (p.released[press.button] || !p.down[press.button]) {
            if (press.dragging) {
                r.drag_stopped = true;
            } else if (sense.click && !press.moved_too_much && r.hovered) {
                r.clicked = press.button == 0;
                r.secondary_clicked = press.button == 1;
                r.middle_clicked = press.button == 2;
                r.double_clicked = press.button == 0 && press.double_click;
            }
            im.press.reset();
            ImGui::ClearActiveID();
        } else {
            r.pressed = true;
        }
        if (focused)
            im.focus_pressed = true;
    } else if (im.press && im.press->imgui_id == iid) {
        im.press.reset(); // the library took the pointer elsewhere
    }

    if (focused && sense.click &&
        (im.input.key_pressed(Key::Enter) || im.input.key_pressed(Key::Space))) {
        r.clicked = true;
    }
    // Keeps Tab, Escape and the arrows from the library's navigation while this widget is active;
    // a press that ended above has already given that up.
    if (focused && im.focus_locked && g.ActiveId == iid) {
        g.ActiveIdUsingKeyInputMask |= (ImU64{1} << ImGuiKey_Tab) | (ImU64{1} << ImGuiKey_Escape);
        g.ActiveIdUsingNavDirMask |= (1 << ImGuiDir_Left) | (1 << ImGuiDir_Right) |
                                     (1 << ImGuiDir_Up) | (1 << ImGuiDir_Down);
        g.ActiveIdUsingNavInputMask |= (1 << ImGuiNavInput_Cancel);
    }
    return r;
}

void Response::request_focus() const {
    if (ctx != nullptr)
        ctx->request_focus(id);
}

void Response::surrender_focus() const {
    if (ctx != nullptr)
        ctx->surrender_focus(id);
}

} // namespace kelvane_ui::gui
