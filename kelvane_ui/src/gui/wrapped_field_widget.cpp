// The many-line text field, drawn and edited by the adapter itself: the
// library's field can't wrap lines without putting line feeds into the text
// it edits. Keys, typed text and clipboard events are taken from the frame's
// events in their order.

#include "gui/impl.hpp"
#include "gui/wrapped_field.hpp"

#include "kelvane_ui/theme/active.hpp"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <optional>

namespace kelvane_ui::gui {

namespace {

// Space in points between the field's edge and its text. It is taken off both sides for the line
// width and the visible height, and added to the child's corner to find the first line's origin.
constexpr Vec2 padding{6, 4};

// The lines of the field's text as last laid out, in the width and font they
// were laid out for: an edit lays out again only the lines around it.
struct LaidLines {
    // No real width matches -1, since line widths are kept at 1 or more, so the first layout of a
    // new field breaks the whole text.
    float width = -1;
    float size = 0;
    const ImFont* font = nullptr;
    FieldLines lines;
};

// What the field keeps between frames, under its id.
struct FieldState {
    // Holds the text being edited, its cursor, selection and undo steps. The caller's string is
    // compared with it at the start of a frame and written from it at the end.
    FieldText text;
    LaidLines laid;
    // The cursor stands where a broken word goes on, shown at the end of the
    // line before (after End, or a click past a line's end).
    bool cursor_at_end = false;
    // The x that moves up and down keep, while they follow each other.
    std::optional<float> column;
    // Focus as it stood at the end of the last frame the field was drawn in, so that losing it is
    // reported for one frame.
    bool had_focus = false;
};

// The field's lines in its font, placed from the first line's top-left corner.
class Shown {
public:
    Shown(const BakedFont& font, float points, float width, FieldText& text, LaidLines& laid)
        : font_(font.font), size_(font.library_size(points)), width_(width), laid_(laid) {
        lay_out(text);
    }
    // Follows what the text's edits changed since the last call.
    void lay_out(FieldText& text) {
        text_ = &text.text();
        // The change is taken even when the width or font differs and everything is laid out
        // again. Left in place, it would be applied by a later call to lines that already contain
        // it.
        const std::optional<TextChange> change = text.take_change();
        const auto measure = [this](std::string_view s) { return width(s); };
        if (laid_.width == width_ && laid_.size == size_ && laid_.font == font_) {
            if (change)
                laid_.lines.follow(*text_, *change, width_, measure);
            return;
        }
        laid_.lines = FieldLines::of(*text_, width_, measure);
        laid_.width = width_;
        laid_.size = size_;
        laid_.font = font_;
    }

    // Measures with no wrap width, so the result is that of one unbroken run. Layout, cursor,
    // clicks and selection share this measure, which keeps them in step with each other.
    float width(std::string_view s) const {
        return font_->CalcTextSizeA(size_, FLT_MAX, 0, s.data(), s.data() + s.size()).x;
    }
    // Rows are exactly one font size apart, with no extra spacing. Anything that turns a y into a
    // line number, or back, must use this value.
    float row() const { return size_; }
    float height() const { return static_cast<float>(laid_.lines.lines.size()) * size_; }
    const FieldLines& lines() const { return laid_.lines; }
    const LineSpan& line(std::size_t i) const { return laid_.lines.lines[i]; }
    std::size_t count() const { return laid_.lines.lines.size(); }
    // From the start of line i to the place.
    float x_of(std::size_t i, std::size_t place) const {
        const LineSpan& l = line(i);
        place = std::clamp(place, l.begin, l.end);
        return width(std::string_view(*text_).substr(l.begin, place - l.begin));
    }
    // The place of line i nearest to x; true with it when it shows at the
    // line's end while the next line begins there too.
    std::pair<std::size_t, bool> place_in(std::size_t i, float x) const {
        const LineSpan& l = line(i);
        const std::string_view part = std::string_view(*text_).substr(l.begin, l.end - l.begin);
        std::size_t best = l.begin;
        float best_d = std::abs(x);
        for (const std::size_t s : char_starts(part)) {
            const float d = std::abs(width(part.substr(0, s)) - x);
            if (d < best_d) {
                best = l.begin + s;
                best_d = d;
            }
        }
        // The end of a line broken inside a word is the same byte offset as the next line's
        // beginning. The flag tells the caller which of the two spots was meant.
        return {best, best == l.end && laid_.lines.splits_word_at(best)};
    }
    void draw(ImDrawList* list, ImVec2 at, std::size_t i, ImU32 colour) const {
        const LineSpan& l = line(i);
        list->AddText(font_, size_, at, colour, text_->data() + l.begin, text_->data() + l.end);
    }

private:
    ImFont* font_;
    float size_;
    float width_;
    const std::string* text_ = nullptr;
    LaidLines& laid_;
};

// What one event, or a whole frame of them, did to the field. In the frame's total an edit also
// counts as a move, since the view has to follow the cursor after both.
struct Outcome {
    bool edited = false;
    bool moved = false;
};

// One key pressed while the field has the keys.
Outcome key(Context& ctx, Id id, FieldState& st, const Shown& shown, const event::KeyEvent& k,
            std::size_t page_rows) {
    FieldText& t = st.text;
    // With Alt also down the key is not taken as a Ctrl shortcut, as some keyboard layouts report
    // AltGr as Ctrl and Alt together.
    const bool ctrl = k.modifiers.ctrl && !k.modifiers.alt;
    const bool shift = k.modifiers.shift;
    const std::uint64_t before = t.edits();
    Outcome o;
    // For moves that choose a new x: it forgets the column kept by up and down. Shift is passed on
    // so that the selection grows instead of being dropped.
    auto moved_to = [&](std::size_t place, bool at_end = false) {
        t.move_to(place, shift);
        st.cursor_at_end = at_end;
        st.column.reset();
        o.moved = true;
    };
    auto vertical = [&](long rows) {
        const std::size_t from = shown.lines().line_of(t.cursor(), st.cursor_at_end);
        const float x = st.column.value_or(shown.x_of(from, t.cursor()));
        const long to = static_cast<long>(from) + rows;
        if (to < 0) {
            moved_to(0);
        } else if (to >= static_cast<long>(shown.count())) {
            moved_to(t.text().size());
        } else {
            const auto [place, at_end] = shown.place_in(static_cast<std::size_t>(to), x);
            t.move_to(place, shift);
            st.cursor_at_end = at_end;
            o.moved = true;
        }
        // Set last, because moved_to has cleared the column when the step went past the first or
        // last line.
        st.column = x;
    };
    auto copy = [&] {
        if (t.has_selection())
            ctx.copy_text(t.selected());
    };
    auto cut = [&] {
        if (t.has_selection())
            ctx.copy_text(t.cut());
    };
    switch (k.key) {
    case Key::A:
        if (ctrl) {
            t.select_all();
            st.cursor_at_end = false;
        }
        break;
    case Key::C:
        if (ctrl)
            copy();
        break;
    case Key::Copy:
        copy();
        break;
    case Key::X:
        if (ctrl)
            cut();
        break;
    case Key::Cut:
        cut();
        break;
    // Only the copy form is handled here. Pasted text is taken from Paste events in take_events,
    // whichever keys caused them.
    case Key::Insert:
        if (ctrl && !shift)
            copy();
        break;
    case Key::Z:
        if (ctrl)
            (void)(shift ? t.redo() : t.undo());
        break;
    case Key::Y:
        if (ctrl)
            (void)t.redo();
        break;
    case Key::Backspace:
        t.erase_back(ctrl);
        break;
    // Shift and Delete cut the selection, and do nothing without one; they don't fall back to
    // erasing a character.
    case Key::Delete:
        if (shift && !ctrl)
            cut();
        else
            t.erase_forward(ctrl);
        break;
    case Key::Enter:
        if (!k.modifiers.alt)
            t.type("\n");
        break;
    // Without Shift an existing selection collapses to its start, even with Ctrl down, and the
    // cursor goes no further. ArrowRight does the same towards the selection's end.
    case Key::ArrowLeft:
        if (t.has_selection() && !shift)
            moved_to(t.selection().first);
        else
            moved_to(ctrl ? t.prev_word(t.cursor()) : t.prev_char(t.cursor()));
        break;
    case Key::ArrowRight:
        if (t.has_selection() && !shift)
            moved_to(t.selection().second);
        else
            moved_to(ctrl ? t.next_word(t.cursor()) : t.next_char(t.cursor()));
        break;
    case Key::ArrowUp:
        vertical(-1);
        break;
    case Key::ArrowDown:
        vertical(1);
        break;
    case Key::PageUp:
        vertical(-static_cast<long>(page_rows));
        break;
    case Key::PageDown:
        vertical(static_cast<long>(page_rows));
        break;
    // The flag is passed to line_of so that a cursor shown at the end of a broken line goes to the
    // start of that line, not of the next one.
    case Key::Home:
        moved_to(ctrl ? 0 : shown.line(shown.lines().line_of(t.cursor(), st.cursor_at_end)).begin);
        break;
    case Key::End: {
        if (ctrl) {
            moved_to(t.text().size());
        } else {
            // If "abcdefgh" is broken after "abcd", End on the first line gives place 4, which
            // also begins the second line. The flag keeps the cursor at the end of the first, and
            // a second End stays there.
            const std::size_t end =
                shown.line(shown.lines().line_of(t.cursor(), st.cursor_at_end)).end;
            moved_to(end, shown.lines().splits_word_at(end));
        }
        break;
    }
    // take_events asks for focus before each event, so once it is given up here the later events
    // of the frame are left alone.
    case Key::Escape:
        ctx.surrender_focus(id);
        break;
    default:
        break;
    }
    // Comparing edit counts catches all the editing keys in one spot, and leaves the cursor's
    // flags alone when a key found nothing to change, such as an undo with no steps left.
    if (t.edits() != before) {
        o.edited = true;
        st.cursor_at_end = false;
        st.column.reset();
    }
    return o;
}

// Everything the field takes from the frame's events, in their order.
Outcome take_events(Context& ctx, Id id, FieldState& st, Shown& shown, std::size_t page_rows) {
    Outcome all;
    for (const Event& e : ctx.input().events) {
        // Asked again for each event, as the one before may have given up the focus.
        if (!ctx.has_focus(id))
            break;
        Outcome o;
        const std::uint64_t before = st.text.edits();
        if (const auto* t = std::get_if<event::Text>(&e)) {
            st.text.type(t->text);
        } else if (const auto* p = std::get_if<event::Paste>(&e)) {
            st.text.paste(p->text);
        } else if (std::holds_alternative<event::Copy>(e)) {
            if (st.text.has_selection())
                ctx.copy_text(st.text.selected());
        } else if (std::holds_alternative<event::Cut>(e)) {
            if (st.text.has_selection())
                ctx.copy_text(st.text.cut());
        } else if (const auto* k = std::get_if<event::KeyEvent>(&e); k && k->pressed) {
            o = key(ctx, id, st, shown, *k, page_rows);
        }
        // Laid out after each edit rather than once at the end: an arrow key later in the same
        // frame needs lines that match the text it moves through.
        if (st.text.edits() != before) {
            o.edited = true;
            st.cursor_at_end = false;
            st.column.reset();
            shown.lay_out(st.text);
        }
        all.edited = all.edited || o.edited;
        all.moved = all.moved || o.moved || o.edited;
    }
    return all;
}

// Goes through the library's style, so its global alpha is applied to the colour too.
ImU32 style_colour(ImGuiCol c) {
    return ImGui::GetColorU32(c);
}

// The library's child window that scrolls the field, as last drawn.
ImGuiWindow* scroller_of(ImGuiID id) {
    char name[512];
    std::snprintf(name, sizeof name, "%s/%08X", ImGui::GetCurrentWindow()->Name, id);
    return ImGui::FindWindowByName(name);
}

// The scroll that shows the cursor's line, from the scroll now.
float scroll_showing(float scroll, float line_top, float row, float visible) {
    if (line_top < scroll)
        return line_top;
    if (line_top + row > scroll + visible)
        return line_top + row - visible;
    return scroll;
}

} // namespace

// Works in a fixed order: take over the caller's text, lay it out, apply keys, begin the scrolling
// child, apply the pointer, draw, then write the text back. The caller's string is touched only at
// the end, and only when an edit made it differ.
Response Ui::wrapped_text_edit(Rect rect, Id id, std::string& text,
                               const TextEditOptions& options) {
    Response r{.ctx = ctx_, .id = id, .rect = rect, .layer = layer_, .sense = Sense::click_only()};
    Context::Impl& im = ContextAccess::impl(*ctx_);
    const BakedFont* font = im.nearest(options.font.family, options.font.size);
    // Written as a negated comparison so that a NaN size is turned away too. Rows are as high as
    // the font, and later steps divide by that height.
    if (font == nullptr || font->font == nullptr || !(options.font.size > 0) ||
        !std::isfinite(options.font.size))
        return r;
    block(rect);
    WindowScope ws(window_);
    const ImGuiStyle& style = ImGui::GetStyle();

    FieldState& st = ctx_->memory().get_temp_mut_or<FieldState>(id, {});
    // The caller changed its string since the last frame, so the kept text is replaced. This comes
    // before the edit count is read, so such a change is not reported back as the user's.
    if (st.text.text() != text)
        st.text.reset(text);
    const std::uint64_t edits_before = st.text.edits();
    const bool focus_before = ctx_->has_focus(id);
    if (options.focus && !focus_before) {
        ctx_->request_focus(id);
        ctx_->set_focus_lock(id, true);
    }
    // Lines as wide as the field inside its padding and scroll bar.
    const float line_width = std::max(rect.width() - 2 * padding.x - style.ScrollbarSize -
                                          font->library_size(options.font.size) / 2,
                                      1.0f);
    Shown shown(*font, options.font.size, line_width, st.text, st.laid);
    // At least one row counts as visible, so a very low field still scrolls to the cursor's line.
    const float visible = std::max(rect.height() - 2 * padding.y, shown.row());
    // Whole rows only: 100 visible with rows of 16 gives 6. The minimum of 1 keeps the page keys
    // moving.
    const auto page_rows =
        static_cast<std::size_t>(std::max(std::floor(visible / shown.row()), 1.0f));

    const ImGuiID scroller_id = id.with("lines").imgui_id();
    ImGuiWindow* scroller = scroller_of(scroller_id);
    // The child is not begun yet, so its scroll is read from the window of the last frame, or is 0
    // on the first.
    const float scroll_before = scroller != nullptr ? scroller->Scroll.y : 0.0f;
    std::optional<float> scroll_to;
    // Sets scroll_to only when the cursor's line is out of view; left empty, the user's own
    // scrolling is not disturbed.
    auto follow_cursor = [&](float scroll) {
        const std::size_t line = shown.lines().line_of(st.text.cursor(), st.cursor_at_end);
        const float top = static_cast<float>(line) * shown.row();
        const float want = scroll_showing(scroll, top, shown.row(), visible);
        if (want != scroll)
            scroll_to = want;
    };

    // Keys first, so that the lines are shown as they are after them.
    if (ctx_->has_focus(id)) {
        const Outcome o = take_events(*ctx_, id, st, shown, page_rows);
        if (o.moved)
            follow_cursor(scroll_before);
    }

    painter().rect_filled(rect, style.FrameRounding, theme::color(theme::Role::well));
    // Measured after the keys, so lines they added or removed already count in the scroll range.
    const float content = shown.height() + 2 * padding.y;
    ImGui::SetCursorScreenPos(to_imgui(rect.min));
    ImGui::SetNextWindowContentSize(ImVec2(0, content));
    // Given before the child begins, so the new scroll holds in this very frame. The -1 leaves the
    // horizontal scroll as it is.
    if (scroll_to)
        ImGui::SetNextWindowScroll(ImVec2(-1, *scroll_to));
    // The field adds its own padding and has painted its own background, so the child's padding is
    // zero and its background clear.
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    ImGui::PushStyleColor(ImGuiCol_ChildBg, ImVec4(0, 0, 0, 0));
    const bool open = ImGui::BeginChild(scroller_id, ImVec2(rect.width(), rect.height()), false,
                                        ImGuiWindowFlags_NoSavedSettings);
    ImGui::PopStyleColor();
    ImGui::PopStyleVar();
    bool hovered = false;
    // False when the child is clipped away: there is no drawing or pointer handling then, but
    // EndChild must still be called.
    if (open) {
        ImGuiWindow* child = ImGui::GetCurrentWindow();
        const Vec2 origin = from_imgui(child->Pos) + padding - Vec2{0, child->Scroll.y};
        const Rect seen = rect.intersect(clip_).intersect(
            {from_imgui(child->InnerClipRect.Min), from_imgui(child->InnerClipRect.Max)});
        Ui inner(*ctx_, layer_, rect, seen, child);
        const Response hit = inner.interact(rect, id, Sense::click_and_drag());
        hovered = hit.hovered;
        r.clicked = hit.clicked;
        r.pressed = hit.pressed;
        const PointerState& p = input().pointer;
        // Above the text gives the very start, below it the last line. The row is clamped as a
        // float before it becomes an index, and at least one line must exist, since count() - 1 is
        // unsigned.
        const auto place_at = [&](Vec2 at) {
            const float y = (at.y - origin.y) / shown.row();
            const auto line = static_cast<std::size_t>(
                std::clamp(std::floor(y), 0.0f, static_cast<float>(shown.count() - 1)));
            return y < 0 ? std::pair<std::size_t, bool>{0, false}
                         : shown.place_in(line, at.x - origin.x);
        };
        // A press places the cursor where it went down (a double press
        // selects the word there); moved while held, the selection follows,
        // also to where a drag's last move came with its release.
        const bool released_drag = hit.drag_stopped && p.went_up(PointerButton::primary);
        const bool primary = p.went_down(PointerButton::primary) ||
                             p.is_down(PointerButton::primary) || released_drag;
        if ((hit.pressed || released_drag) && p.pos && primary) {
            bool moved = p.delta != Vec2{};
            if (p.went_down(PointerButton::primary)) {
                if (!ctx_->has_focus(id)) {
                    ctx_->request_focus(id);
                    ctx_->set_focus_lock(id, true);
                }
                // The pointer may have moved on within the frame of the press. The cursor is set
                // where the button went down, and the step below then extends the selection to
                // where the pointer is now.
                const Vec2 origin = p.press_origin.value_or(*p.pos);
                const auto [place, at_end] = place_at(origin);
                if (p.double_pressed) {
                    const auto [from, to] = st.text.word_at(place);
                    st.text.select(from, to);
                } else {
                    st.text.move_to(place, input().modifiers.shift);
                }
                st.cursor_at_end = at_end && !p.double_pressed;
                st.column.reset();
                moved = *p.pos != origin;
            }
            if (moved) {
                const auto [place, at_end] = place_at(*p.pos);
                st.text.move_to(place, true);
                st.cursor_at_end = at_end;
                st.column.reset();
                // The child has begun, so a scroll set now is applied when it next begins; the
                // repaint makes that frame come without waiting for input.
                follow_cursor(child->Scroll.y);
                if (scroll_to) {
                    ImGui::SetScrollY(child, *scroll_to);
                    ctx_->request_repaint();
                }
            }
        }
        // The press belongs to the focused field, also on its scroll bar.
        if (ctx_->has_focus(id) && p.pos && seen.contains(*p.pos) &&
            p.went_down(PointerButton::primary))
            im.focus_pressed = true;
        if (hit.hovered || hit.pressed)
            ctx_->set_cursor(CursorIcon::text);

        ImDrawList* list = child->DrawList;
        // The lines scroll under the field's outline, not over it.
        const Rect inside = seen.intersect(rect.shrink(1));
        list->PushClipRect(to_imgui(inside.min), to_imgui(inside.max), false);
        // The first row that shows, even in part: (100 - 72) / 16 = 1.75 gives row 1. With the
        // break below the visible edge, only rows in view are drawn, however long the text.
        const std::size_t first =
            static_cast<std::size_t>(std::clamp(std::floor((inside.top() - origin.y) / shown.row()),
                                                0.0f, static_cast<float>(shown.count() - 1)));
        const auto [sel_from, sel_to] = st.text.selection();
        const float gap_mark = shown.width(" ");
        for (std::size_t i = first; i < shown.count(); ++i) {
            const float top = origin.y + static_cast<float>(i) * shown.row();
            if (top > inside.bottom())
                break;
            const LineSpan& l = shown.line(i);
            const ImVec2 at(origin.x, top);
            if (sel_from < sel_to) {
                // The byte after the line (a line feed or a wrap's space) is
                // shown selected as a space's width beyond it.
                const bool gap = i + 1 < shown.count() ? shown.line(i + 1).begin > l.end
                                                       : l.end < st.text.text().size();
                const std::size_t lo = std::max(sel_from, l.begin);
                const std::size_t hi = std::min(sel_to, l.end);
                // Selecting bytes 1 to 3 of that text marks the "b" and a space's width after it.
                // An empty line inside a selection has lo equal to hi and shows only through this
                // mark.
                const bool through = gap && sel_from <= l.end && sel_to > l.end;
                if (lo < hi || through) {
                    const float x0 = origin.x + shown.x_of(i, lo);
                    const float x1 = origin.x + shown.x_of(i, hi) + (through ? gap_mark : 0.0f);
                    list->AddRectFilled(ImVec2(x0, top), ImVec2(x1, top + shown.row()),
                                        style_colour(ImGuiCol_TextSelectedBg));
                }
            }
            // Drawn after the selection's rectangle, so that the letters lie on top of it.
            shown.draw(list, at, i, style_colour(ImGuiCol_Text));
        }
        if (st.text.text().empty() && !options.hint.empty()) {
            if (const BakedFont* hf = im.nearest(options.hint_font.family, options.hint_font.size);
                hf != nullptr && hf->font != nullptr) {
                const ImU32 colour = options.hint_color ? to_imgui(*options.hint_color)
                                                        : style_colour(ImGuiCol_TextDisabled);
                list->AddText(hf->font, hf->library_size(options.hint_font.size), to_imgui(origin),
                              colour, options.hint.data(),
                              options.hint.data() + options.hint.size());
            }
        }
        if (ctx_->has_focus(id)) {
            const std::size_t line = shown.lines().line_of(st.text.cursor(), st.cursor_at_end);
            const float x = origin.x + shown.x_of(line, st.text.cursor());
            const float top = origin.y + static_cast<float>(line) * shown.row();
            list->AddLine(ImVec2(x + 0.5f, top), ImVec2(x + 0.5f, top + shown.row()),
                          style_colour(ImGuiCol_Text));
        }
        list->PopClipRect();
        // The lines go straight to the draw list, which the child's layout doesn't see. This empty
        // item gives it their full height.
        ImGui::SetCursorScreenPos(child->DC.CursorStartPos);
        ImGui::Dummy(ImVec2(1, content));

        // Asked again, since a press handled above may just have given the field the focus.
        const bool focused = ctx_->has_focus(id);
        const theme::Role outline = focused   ? theme::Role::accent
                                    : hovered ? theme::Role::button_hover_border
                                              : theme::Role::button_border;
        Painter(*ctx_, layer_, rect.intersect(clip_), child)
            .rect_stroke(rect, style.FrameRounding, {1, theme::color(outline)});
    }
    ImGui::EndChild();

    // Both tests are needed: a letter typed and erased within one frame raises the edit count but
    // leaves the text equal, and is no change.
    if (st.text.edits() != edits_before && st.text.text() != text) {
        text = st.text.text();
        r.changed = true;
    }
    r.hovered = hovered;
    r.has_focus = ctx_->has_focus(id);
    r.lost_focus = st.had_focus && !r.has_focus;
    st.had_focus = r.has_focus;
    // Done after the pointer, so that the click that brought the focus doesn't undo the selection.
    if (r.has_focus && !focus_before && options.select_all)
        st.text.select_all();
    if (scroll_to)
        ctx_->request_repaint();
    return r;
}

} // namespace kelvane_ui::gui
