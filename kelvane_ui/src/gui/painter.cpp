/*
 * Shapes, text and images are added to a window's draw list, in screen coordinates and within the
 * painter's clip. A drawing method first turns away input that can't be drawn, such as values that
 * are not finite or fully transparent colours, and then opens a DrawScope, which picks the draw
 * list and sets clip and texture until the method returns. A scope may come up empty, so it is
 * tested before use. The methods are const and keep nothing in the painter; what they leave behind
 * are vertices and commands in the list.
 */
#include "gui/impl.hpp"

#include <cmath>
#include <numbers>
#include <optional>
#include <vector>

namespace kelvane_ui::gui {

namespace {

bool finite(float v) {
    return std::isfinite(v);
}

// The layer's draw list with the painter's clip rectangle and the font atlas
// (whose white pixel plain shapes use) in place for the scope; null outside a
// frame.
class DrawScope {
public:
    DrawScope(Context& ctx, Layer layer, Rect clip, ImGuiWindow* window) {
        auto& im = ContextAccess::impl(ctx);
        // A window given explicitly goes before the layer's own, which is how a painter can draw
        // into a child area.
        ImGuiWindow* w = window != nullptr ? window : im.windows[index_of(layer)];
        // Each early return leaves `list_` null, so the destructor pops nothing that was not
        // pushed.
        if (!im.in_frame || w == nullptr || !clip.is_finite())
            return;
        clip = clip.intersect(im.input.screen_rect);
        if (clip.is_empty())
            return;
        list_ = w->DrawList;
        // The last argument replaces the list's current clip instead of intersecting with it; the
        // painter's clip, cut to the screen, is the whole limit.
        list_->PushClipRect(to_imgui(clip.min), to_imgui(clip.max), false);
        list_->PushTextureID(ImGui::GetIO().Fonts->TexID);
    }
    ~DrawScope() {
        if (list_ == nullptr)
            return;
        // Popped in the reverse order of the pushes; shapes added later to the same list get back
        // the state they had.
        list_->PopTextureID();
        list_->PopClipRect();
    }
    // A copy would pop the same clip and texture a second time.
    DrawScope(const DrawScope&) = delete;
    DrawScope& operator=(const DrawScope&) = delete;
    ImDrawList* operator->() const { return list_; }
    explicit operator bool() const { return list_ != nullptr; }
    ImDrawList* get() const { return list_; }

private:
    ImDrawList* list_ = nullptr;
};

// One ring of a rounded rectangle: `per_corner` + 1 points on each corner arc,
// clockwise from the top-left corner.
void rounded_ring(std::vector<ImVec2>& out, Rect r, float radius, int per_corner) {
    // The radius can't exceed half the shorter side, or neighbouring arcs would overlap. At radius
    // 0 the points of a corner coincide but their number stays the same, which blurred_rect needs
    // to pair two rings point by point.
    radius = std::clamp(radius, 0.0f, std::min(r.width(), r.height()) / 2);
    const Vec2 centers[4] = {{r.min.x + radius, r.min.y + radius},
                             {r.max.x - radius, r.min.y + radius},
                             {r.max.x - radius, r.max.y - radius},
                             {r.min.x + radius, r.max.y - radius}};
    constexpr float pi = std::numbers::pi_v<float>;
    for (int c = 0; c < 4; ++c) {
        // With y pointing down, pi points left and 3/2 pi up, so the first arc runs from the left
        // edge to the top edge and each next corner starts a quarter turn on.
        float start = pi + c * pi / 2;
        for (int i = 0; i <= per_corner; ++i) {
            float a = start + (pi / 2) * static_cast<float>(i) / static_cast<float>(per_corner);
            out.push_back(
                {centers[c].x + radius * std::cos(a), centers[c].y + radius * std::sin(a)});
        }
    }
}

// The points for the library, or none when one is not a number.
std::optional<std::vector<ImVec2>> library_points(std::span<const Vec2> points) {
    std::vector<ImVec2> pts;
    pts.reserve(points.size());
    for (Vec2 p : points) {
        if (!p.is_finite())
            return std::nullopt;
        pts.push_back(to_imgui(p));
    }
    return pts;
}

} // namespace

float Painter::pixels_per_point() const {
    return ctx_->pixels_per_point();
}

void Painter::rect_filled(Rect r, float rounding, Color32 fill) const {
    if (!r.is_finite() || !finite(rounding) || fill.a == 0 || r.is_empty())
        return;
    DrawScope dl(*ctx_, layer_, clip_, window_);
    if (!dl)
        return;
    dl->AddRectFilled(to_imgui(r.min), to_imgui(r.max), to_imgui(fill), std::max(rounding, 0.0f));
}

void Painter::rect_stroke(Rect r, float rounding, Stroke stroke) const {
    if (!r.is_finite() || !finite(rounding) || !finite(stroke.width) || !stroke.is_visible())
        return;
    float half = stroke.width / 2;
    // The path is moved in by half the width, so the line lies inside `r` instead of straddling
    // its edge: for 0 to 100 and a width of 4 it runs from 2 to 98. The corner radius shrinks by
    // the same half, so 8 becomes 6.
    Rect inner = r.shrink(half);
    // The stroke is wider than the rectangle, so its sides would meet; a fill in the stroke's
    // colour covers the same area.
    if (inner.width() < 0 || inner.height() < 0) {
        rect_filled(r, rounding, stroke.color);
        return;
    }
    DrawScope dl(*ctx_, layer_, clip_, window_);
    if (!dl)
        return;
    dl->AddRect(to_imgui(inner.min), to_imgui(inner.max), to_imgui(stroke.color),
                std::max(rounding - half, 0.0f), 0, stroke.width);
}

void Painter::blurred_rect(Rect r, float rounding, Color32 fill, float blur_width) const {
    if (!r.is_finite() || !finite(rounding) || !finite(blur_width) || fill.a == 0 || r.is_empty())
        return;
    rounding = std::max(rounding, 0.0f);
    float half = std::max(blur_width, 0.0f) / 2;
    // A fade narrower than half a point in all is drawn as a plain rectangle.
    if (half < 0.25f) {
        rect_filled(r, rounding, fill);
        return;
    }
    DrawScope dl(*ctx_, layer_, clip_, window_);
    if (!dl)
        return;
    // For 0 to 100 and a blur of 10, the solid part spans 5 to 95 and the fade ends at -5 and 105.
    // A side shorter than the blur shrinks to its middle rather than turning inside out: 6 wide is
    // moved in by 3 on each side.
    Rect inner{{r.min.x + std::min(half, r.width() / 2), r.min.y + std::min(half, r.height() / 2)},
               {r.max.x - std::min(half, r.width() / 2), r.max.y - std::min(half, r.height() / 2)}};
    Rect outer = r.expand(half);
    constexpr int per_corner = 8;
    std::vector<ImVec2> in;
    std::vector<ImVec2> out;
    rounded_ring(in, inner, rounding - half, per_corner);
    rounded_ring(out, outer, rounding + half, per_corner);
    const int n = static_cast<int>(in.size());
    ImU32 solid = to_imgui(fill);
    // The same colour with no alpha, so only the opacity changes across the fade.
    ImU32 clear = solid & ~IM_COL32_A_MASK;
    ImVec2 uv = dl->_Data->TexUvWhitePixel;

    // The reservation has to match what is written below exactly. Each ring has 4 * 9 = 36 points,
    // so this is 34 * 3 + 36 * 6 = 318 indices and 72 vertices.
    dl->PrimReserve((n - 2) * 3 + n * 6, 2 * n);
    // Read after the reservation, which may restart the vertex count for a new command, and before
    // the writes, which advance it.
    auto base = static_cast<ImDrawIdx>(dl->_VtxCurrentIdx);
    for (int i = 0; i < n; ++i)
        dl->PrimWriteVtx(in[static_cast<std::size_t>(i)], uv, solid);
    for (int i = 0; i < n; ++i)
        dl->PrimWriteVtx(out[static_cast<std::size_t>(i)], uv, clear);
    // A fan from the first point fills the inner ring; this works because the ring is convex.
    for (int i = 1; i + 1 < n; ++i) {
        dl->PrimWriteIdx(base);
        dl->PrimWriteIdx(static_cast<ImDrawIdx>(base + i));
        dl->PrimWriteIdx(static_cast<ImDrawIdx>(base + i + 1));
    }
    for (int i = 0; i < n; ++i) {
        auto a = static_cast<ImDrawIdx>(base + i);
        // The last point joins the first: for i = 35 the inner pair is 35 and 0, and their outer
        // partners, n further on, are 71 and 36.
        auto b = static_cast<ImDrawIdx>(base + (i + 1) % n);
        dl->PrimWriteIdx(a);
        dl->PrimWriteIdx(b);
        dl->PrimWriteIdx(static_cast<ImDrawIdx>(b + n));
        dl->PrimWriteIdx(a);
        dl->PrimWriteIdx(static_cast<ImDrawIdx>(b + n));
        dl->PrimWriteIdx(static_cast<ImDrawIdx>(a + n));
    }
}

void Painter::line_segment(Vec2 a, Vec2 b, Stroke stroke) const {
    const Vec2 pts[2] = {a, b};
    polyline(pts, stroke);
}

void Painter::polyline(std::span<const Vec2> points, Stroke stroke, bool closed) const {
    if (points.size() < 2 || !finite(stroke.width) || !stroke.is_visible())
        return;
    // One bad point drops the whole line, as leaving it out would join its neighbours by a segment
    // that isn't there.
    auto pts = library_points(points);
    DrawScope dl(*ctx_, layer_, clip_, window_);
    if (!dl || !pts)
        return;
    dl->AddPolyline(pts->data(), static_cast<int>(pts->size()), to_imgui(stroke.color),
                    closed ? ImDrawFlags_Closed : ImDrawFlags_None, stroke.width);
}

void Painter::convex_polygon(std::span<const Vec2> points, Color32 fill) const {
    if (points.size() < 3 || fill.a == 0)
        return;
    auto pts = library_points(points);
    DrawScope dl(*ctx_, layer_, clip_, window_);
    if (!dl || !pts)
        return;
    // The library fills this without checking the shape; a concave outline comes out wrong.
    dl->AddConvexPolyFilled(pts->data(), static_cast<int>(pts->size()), to_imgui(fill));
}

void Painter::circle_filled(Vec2 center, float radius, Color32 fill) const {
    if (!center.is_finite() || !finite(radius) || radius <= 0 || fill.a == 0)
        return;
    DrawScope dl(*ctx_, layer_, clip_, window_);
    if (!dl)
        return;
    // A segment count of 0 lets the library choose one to suit the radius.
    dl->AddCircleFilled(to_imgui(center), radius, to_imgui(fill), 0);
}

void Painter::circle_stroke(Vec2 center, float radius, Stroke stroke) const {
    if (!center.is_finite() || !finite(radius) || radius <= 0 || !finite(stroke.width) ||
        !stroke.is_visible())
        return;
    DrawScope dl(*ctx_, layer_, clip_, window_);
    if (!dl)
        return;
    // Unlike in rect_stroke the path is not moved in, so a radius of 10 with a width of 4 covers
    // about 8 to 12.
    dl->AddCircle(to_imgui(center), radius, to_imgui(stroke.color), 0, stroke.width);
}

Rect Painter::text(Vec2 pos, Align2 anchor, std::string_view text, FontId font,
                   Color32 color) const {
    if (!pos.is_finite() || !finite(font.size) || font.size <= 0)
        return {pos, pos};
    auto& im = ContextAccess::impl(*ctx_);
    const BakedFont* f = im.nearest(font.family, font.size);
    if (f == nullptr || f->font == nullptr)
        return {pos, pos};
    std::string shown = displayable(text);
    const float size_in_library = f->library_size(font.size);
    // Measured without wrapping, at the same size it is drawn with below, so the returned
    // rectangle matches the glyphs.
    ImVec2 size = f->font->CalcTextSizeA(size_in_library, FLT_MAX, 0, shown.data(),
                                         shown.data() + shown.size());
    Rect r = anchor.place(pos, {size.x, size.y});
    // Even when nothing is drawn the measured rectangle is returned, so a transparent colour can
    // be used to measure text.
    if (color.a == 0 || shown.empty())
        return r;
    DrawScope dl(*ctx_, layer_, clip_, window_);
    if (!dl)
        return r;
    dl->AddText(f->font, size_in_library, to_imgui(r.min), to_imgui(color), shown.data(),
                shown.data() + shown.size());
    return r;
}

void Painter::text_rotated(Vec2 corner, float angle, std::string_view text, FontId font,
                           Color32 color) const {
    if (!corner.is_finite() || !finite(angle) || !finite(font.size) || font.size <= 0 ||
        color.a == 0)
        return;
    auto& im = ContextAccess::impl(*ctx_);
    const BakedFont* f = im.nearest(font.family, font.size);
    if (f == nullptr || f->font == nullptr)
        return;
    std::string shown = displayable(text);
    if (shown.empty())
        return;
    DrawScope dl(*ctx_, layer_, clip_, window_);
    if (!dl)
        return;
    // The library lays text out upright only and drops lines outside its clip
    // before they are turned; so lay it out unclipped at the corner, then turn
    // the glyphs' corners about it.
    const int first = dl->VtxBuffer.Size;
    // Finite but far beyond any screen, so no line is dropped; the draw list's own clip still
    // applies when the turned text is shown.
    constexpr float far = 1e30f;
    f->font->RenderText(dl.get(), f->library_size(font.size), to_imgui(corner), to_imgui(color),
                        ImVec4(-far, -far, far, far), shown.data(), shown.data() + shown.size());
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    // Only vertices added since `first` are turned; earlier ones belong to other shapes. With y
    // pointing down, a positive angle turns clockwise: at a quarter turn, a point 10 to the right
    // of the corner ends up 10 below it.
    for (int i = first; i < dl->VtxBuffer.Size; ++i) {
        ImVec2& p = dl->VtxBuffer[i].pos;
        const float x = p.x - corner.x;
        const float y = p.y - corner.y;
        p = ImVec2(corner.x + c * x - s * y, corner.y + s * x + c * y);
    }
}

void Painter::image(TextureId texture, Rect r, Rect uv, Color32 tint, float rounding) const {
    if (!r.is_finite() || !uv.is_finite() || r.is_empty() || tint.a == 0)
        return;
    DrawScope dl(*ctx_, layer_, clip_, window_);
    if (!dl)
        return;
    const auto id = reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(texture.value));
    // A rounding that is not a number fails this comparison too and gives the plain image.
    if (rounding > 0)
        dl->AddImageRounded(id, to_imgui(r.min), to_imgui(r.max), to_imgui(uv.min),
                            to_imgui(uv.max), to_imgui(tint), rounding);
    else
        dl->AddImage(id, to_imgui(r.min), to_imgui(r.max), to_imgui(uv.min), to_imgui(uv.max),
                     to_imgui(tint));
}

} // namespace kelvane_ui::gui
