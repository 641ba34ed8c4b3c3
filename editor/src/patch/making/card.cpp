// The make-module card over the right side of the patch body: the dialog's
// content and its make step.

#include "kelplugin/editor/patch/canvas_frame.hpp"
#include "kelplugin/editor/patch/groups.hpp"
#include "kelplugin/editor/patch/titles.hpp"
#include "kelplugin/editor/patch/view.hpp"

#include "kelplugin/folders.hpp"
#include "kelvane_ui/theme/active.hpp"
#include "kelvane_ui/widgets/widgets.hpp"

#include <algorithm>
#include <optional>
#include <utility>

namespace kelplugin::editor::patch {

namespace {

using kelvane_ui::theme::color;
using kelvane_ui::theme::Role;
using rovivev::composite::Endpoint;
namespace gui = kelvane_ui::gui;

constexpr std::size_t label_chars = 16;
// Used both for adding up the list's height and for drawing its rows, which must agree.
constexpr float row_height = 18;
constexpr float name_width = 118;

// The text cut to its first n characters (UTF-8 code points).
void keep_chars(std::string& s, std::size_t n) {
    // Counts lead bytes and cuts where character n + 1 begins, so a multi-byte character is not
    // split. "aéb" with n = 2 has lead bytes at 0, 1 and 3 and is cut to 3 bytes, "aé".
    std::size_t count = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if ((static_cast<unsigned char>(s[i]) & 0xC0) == 0x80)
            continue;
        if (count++ == n) {
            s.resize(i);
            return;
        }
    }
}

// A knob counts as a switch only when its spec says it is stepped; with no spec or an index past
// the list it stays "Knob".
std::string_view kind_word(const Endpoint& e, const rovivev::spec::Spec* spec) {
    switch (e.kind) {
    case Endpoint::Kind::Input:
        return "In";
    case Endpoint::Kind::Output:
        return "Out";
    case Endpoint::Kind::Knob:
        return spec && e.index < spec->params.size() &&
                       spec->params[e.index].scaling == rovivev::spec::Scaling::stepped
                   ? "Switch"
                   : "Knob";
    case Endpoint::Kind::Mode:
        break;
    }
    return "Mode";
}

std::string item_name(const Endpoint& e, const rovivev::spec::Spec* spec) {
    if (!spec)
        return "?";
    // The index comes from the patch and may not match the spec's list, so it is checked before
    // use and "?" stands in.
    auto pick = [&](auto list) -> std::string {
        return e.index < list.size() ? std::string(list[e.index].name) : "?";
    };
    switch (e.kind) {
    case Endpoint::Kind::Input:
        return pick(spec->inputs);
    case Endpoint::Kind::Output:
        return pick(spec->outputs);
    case Endpoint::Kind::Knob:
        return pick(spec->params);
    case Endpoint::Kind::Mode:
        break;
    }
    return pick(spec->modes);
}

// The name of the preview input that takes this inner input when it is not
// that input's first target.
std::optional<std::string> fed_with(const rovivev::composite::CompositeDef& def,
                                    const Endpoint& e) {
    if (e.kind != Endpoint::Kind::Input)
        return std::nullopt;
    // Starts at the second target, since the first one carries the name field. For an input
    // feeding A, B and C, this gives the name for B and C and nothing for A.
    for (const auto& in : def.inputs)
        for (std::size_t t = 1; t < in.to.size(); ++t)
            if (in.to[t].module == e.module && in.to[t].port == e.index)
                return in.name;
    return std::nullopt;
}

gui::FontId font(float size) {
    return gui::FontId::proportional(size);
}

// The text at size 10.5 broken into lines of the width.
kelvane_ui::widgets::Laid lines(const gui::Painter& p, std::string_view text, float width) {
    return kelvane_ui::widgets::lay_out(p.ctx(), text, font(10.5f), width);
}
// Its lines drawn from `at`; their height.
float draw(const gui::Painter& p, gui::Vec2 at, const kelvane_ui::widgets::Laid& laid, Role role) {
    return kelvane_ui::widgets::draw(p, at, laid, color(role)).height();
}

// The dialog's body; true when "Make module" was clicked.
bool dialog_body(gui::Ui& ui, gui::Rect area, Making& m, const rovivev::patch::Patch& patch,
                 std::uint64_t variation) {
    const gui::Painter p = ui.painter();
    // The running top edge: each part draws at y and then adds its own height, so parts that are
    // left out close up by themselves.
    float y = area.top();
    const float l = area.left(), r = area.right();
    ui.checkbox({{l, y}, {r, y + 20}}, gui::Id("make-save"), m.save_module, "Save module", true,
                font(10.5f), color(Role::text))
        .on_hover_text("Keep it in your modules folder, under its name and category, to add to "
                       "other patches. Unticked, the modules become one in this patch only.");
    y += 24;
    // Name and category matter only for a module kept in the folder, so both rows vanish when the
    // box is unticked.
    if (m.save_module) {
        p.text({l, y + 10}, gui::Align2::left_center(), "Name", font(10.5f), color(Role::label));
        ui.text_edit({{l + 64, y}, {l + 64 + (r - l) - 76, y + 20}}, gui::Id("make-name-field"),
                     m.name);
        y += 24;
        p.text({l, y + 10}, gui::Align2::left_center(), "Category", font(10.5f),
               color(Role::label));
        // The index is capped for the heading, so a category past the end shows the last group
        // instead of reading outside the list.
        ui.combo({{l + 64, y}, {l + 64 + (r - l) - 76, y + 20}}, gui::Id("make-category"),
                 groups[std::min(m.category, groups.size() - 1)].heading, [&](gui::Ui& list) {
                     for (std::size_t i = 0; i < groups.size(); ++i)
                         if (list.menu_item(groups[i].heading, i == m.category))
                             m.category = i;
                 });
        y += 24;
    }
    y += draw(p, {l, y},
              lines(p,
                    "What shows outside, under a name of your own where you type one. "
                    "The jacks cables reach and the knobs morphs move always show.",
                    r - l),
              Role::muted) +
         6;

    const std::string_view category =
        m.save_module ? groups[std::min(m.category, groups.size() - 1)].key : "custom";
    // Built anew on each pass from the current ticks and labels, before the list is drawn. The
    // rows take their placeholder names and the "with" notes from it, so a tick changed below
    // shows up in the preview on the next pass.
    const rovivev::composite::CompositeDef preview =
        patch.define_named("", category, m.ids, m.shown(), variation);

    // Rows and headings, top to bottom.
    float content = 0;
    // Must add up the same steps as the drawing code below, or the scroll range would not match
    // the rows. Three items of one module and one of another make two headings and four rows: 2 *
    // 22 + 4 * 22 = 132.
    std::optional<std::uint32_t> last_module;
    for (const MakeItem& item : m.items) {
        // A heading starts whenever the module changes from one item to the next, so a module's
        // items need to lie together to share one.
        if (item.key.module != last_module)
            content += 4 + 18;
        last_module = item.key.module;
        content += row_height + 4;
    }
    // The problem's lines go under the list, which leaves them their height.
    std::optional<kelvane_ui::widgets::Laid> problem;
    if (m.problem)
        problem = lines(p, *m.problem, r - l);
    const float problem_height = problem ? problem->size.y + 4 : 0;
    const float bottom_space = 52 + problem_height;
    // Gives the list what is left above the button and the problem text, but at least 40. With y
    // at 200, the bottom at 500 and no problem, that is 500 - 200 - 52 = 248.
    const float list_height = std::max(area.bottom() - y - bottom_space, 40.0f);
    const gui::Rect list{{l, y}, {r, y + list_height}};
    // Reads the request and clears it in one step, so the list jumps to the top once and can then
    // be scrolled freely.
    const bool to_top = std::exchange(m.scroll_to_top, false);
    const auto rows = [&](gui::Ui& in) {
        const gui::Painter ip = in.painter();
        float iy = in.max_rect().top();
        const float il = in.max_rect().left(), ir = in.max_rect().right();
        std::optional<std::uint32_t> previous;
        // Items and labels are paired by index, so the loop stops at the shorter list.
        for (std::size_t i = 0; i < m.items.size() && i < m.labels.size(); ++i) {
            MakeItem& item = m.items[i];
            const rovivev::patch::ModuleInst* module = patch.find(item.key.module);
            const rovivev::spec::Spec* spec = module ? patch.spec_of(*module) : nullptr;
            // previous starts empty, so the first item gets a heading even if its module id is 0.
            if (item.key.module != previous) {
                iy += 4;
                // Falls back from the module's own name to the short name of its kind, and to "?"
                // when the patch no longer has the module.
                const std::string title = !module ? "?"
                                          : module->name.empty()
                                              ? std::string(short_name(module->kind))
                                              : module->name;
                ip.text({il, iy}, gui::Align2::left_top(), title, font(11), color(Role::text));
                iy += 18;
            }
            previous = item.key.module;
            std::string text =
                std::string(kind_word(item.key, spec)) + "  " + item_name(item.key, spec);
            if (item.note)
                text += " (" + std::string(*item.note) + ")";
            // A shown item gives up the right part of its row to the name field and a gap of 6; a
            // hidden one uses the full width.
            const float tick_right = item.shown ? ir - name_width - 6 : ir;
            // Kept from before the checkbox, which may change the tick during this pass.
            const bool before = item.shown;
            // A noted item must show: its box is greyed and can't be clicked.
            in.checkbox({{il, iy}, {tick_right, iy + row_height}}, gui::Id("make-tick").with(i),
                        item.shown,
                        kelvane_ui::widgets::fit(in, text, font(10.5f), tick_right - il - 24),
                        !item.note, font(10.5f), color(Role::secondary));
            // Items that something outside reaches always show.
            if (item.note)
                item.shown = true;
            // The field needs the item shown both before and after the checkbox. One ticked just
            // now was laid out at full width and is not in the preview yet, so its field waits for
            // the next pass.
            if (item.shown && before) {
                const gui::Rect field{{ir - name_width, iy}, {ir, iy + row_height}};
                // A further target of a shared input has no name of its own to edit, so its row
                // names the input it goes with.
                if (const std::optional<std::string> with = fed_with(preview, item.key)) {
                    ip.text({field.left(), field.center().y}, gui::Align2::left_center(),
                            "with " + *with, font(10.5f), color(Role::muted));
                    in.interact(field, gui::Id("make-with").with(i), gui::Sense::hover())
                        .on_hover_text("One output feeds both inputs, so they show as one jack.");
                } else {
                    gui::Ui::TextEditOptions options;
                    // The name the preview gives this item is offered as the hint, so an empty
                    // field still tells what the item will be called.
                    const std::optional<std::string_view> placeholder = preview.name_of(item.key);
                    options.hint = placeholder.value_or("");
                    options.font = font(10.5f);
                    in.text_edit(field, gui::Id("make-name").with(i), m.labels[i], options);
                    // Cut after the edit, so pasted text is held to the limit too.
                    keep_chars(m.labels[i], label_chars);
                }
            }
            iy += row_height + 4;
        }
    };
    // The height has to be known before the rows are drawn, which is why it was added up
    // separately above.
    ui.scroll_area(list, gui::Id("make-items"), content, rows, to_top);
    y += list_height + 4;
    if (problem)
        y += draw(p, {l, y}, *problem, Role::error) + 4;
    // The button begins 4 below the list and is 24 high, which leaves 24 of the 52 reserved at the
    // bottom as a margin.
    const gui::Rect go{{l, y}, {l + 120, y + 24}};
    return kelvane_ui::widgets::button(ui, go, "Make module", 2, false, gui::Id("make-go")).clicked;
}

} // namespace

// Draws the card and handles its two ways out: Cancel drops the dialog's state, and "Make module"
// goes on to finish_making.
void PatchView::make_card(gui::Ui& ui, std::uint64_t variation, std::vector<Action>& actions) {
    const double now = ui.input().time;
    // Keeps the folder's contents fresh without reading the disk on each pass: read at 10.0 s, the
    // list is still used at 11.9 and read again from 12.0.
    if (!folder_read || now - *folder_read >= 2.0) {
        folder = read_library();
        folder_read = now;
    }
    // Hangs from the right edge of the body at a fixed width and takes the body's height less the
    // inset at top and bottom.
    const gui::Rect card{{body.right() - popup_inset - make_card_width, body.top() + popup_inset},
                         {body.right() - popup_inset, body.bottom() - popup_inset}};
    // Nothing on the card reaches the areas under it: the card lies on an
    // area of its own above them and takes the pointer wherever it is.
    ui.block(card);
    // Drawn before the section, so the card covers all of the shadow but its edge.
    ui.painter().blurred_rect(card.translate({0, 8}), 8, color(Role::shadow), 24);
    const gui::Rect content = kelvane_ui::widgets::section(ui, card, "Make module");
    const gui::Rect cancel{{card.right() - 76, card.top() + 6},
                           {card.right() - 12, card.top() + 28}};
    if (kelvane_ui::widgets::button(ui, cancel, "Cancel", 0, false, gui::Id("make-cancel"))
            .clicked) {
        // The state is gone after this, so the return must come before the dialog is drawn from
        // it.
        making.reset();
        return;
    }
    // Checked after Cancel is drawn, so the card can be closed even without a patch; the dialog
    // below dereferences both.
    if (!patch || !making)
        return;
    gui::Ui inner = ui.child({{content.left(), content.top() + 4}, content.max});
    if (dialog_body(inner, inner.max_rect(), *making, *patch, variation))
        finish_making(variation, actions);
}

} // namespace kelplugin::editor::patch
