/*
 * Draws the save card and turns what the user does on it into a request for the caller. A call
 * first takes in a finished account check, then works out whether publishing is allowed, and lays
 * the rows out downwards with a running y, so a row that appears moves the ones after it. The
 * widgets write straight into the panel's fields, which keep their values between frames. Whatever
 * fills the returned request also closes the card; an empty result means that nothing is to be
 * done yet.
 */
#include "kelplugin/editor/save_panel.hpp"

#include "frame/steps.hpp"
#include "kelplugin/library/client.hpp"
#include "kelplugin/opener.hpp"
#include "kelvane_ui/theme/active.hpp"
#include "kelvane_ui/widgets/widgets.hpp"

#include <algorithm>
#include <cctype>

namespace kelplugin::editor::save_panel {

namespace gui = kelvane_ui::gui;
namespace theme = kelvane_ui::theme;
namespace widgets = kelvane_ui::widgets;
using theme::Role;

namespace {

// Returns the rectangle of the drawn text, which callers use to put a hint behind it or to make it
// clickable.
gui::Rect text_at(const gui::Painter& p, gui::Vec2 pos, std::string_view text, float size,
                  Role role) {
    return p.text(pos, gui::Align2::left_center(), text, gui::FontId::proportional(size),
                  theme::color(role));
}

gui::Response text_field(gui::Ui& ui, gui::Rect rect, std::string& text, std::string_view id,
                         std::string_view hint, bool focus) {
    return ui.text_edit(rect, gui::Id(id), text,
                        {.hint = hint, .font = gui::FontId::proportional(12), .focus = focus});
}

// Accent text at size 10, left-aligned and centred on `at`; true when clicked.
bool link(gui::Ui& ui, std::string_view text, std::string_view id, gui::Vec2 at) {
    const gui::Rect shown = text_at(ui.painter(), at, text, 10, Role::accent);
    // The clickable area reaches 3 units past the text on each side, since text of size 10 is a
    // small target.
    const gui::Response r = ui.interact(shown.expand(3), gui::Id(id), gui::Sense::click_only());
    if (r.hovered)
        ui.ctx().set_cursor(gui::CursorIcon::pointing_hand);
    return r.clicked;
}

// The library's checkbox with a label at size 11; a disabled one shows the
// flag but never changes it.
void checkbox(gui::Ui& ui, gui::Rect rect, bool& value, std::string_view label, bool enabled,
              std::string_view id) {
    gui::Ui inside = ui.child(rect);
    // The widget works on a copy, so a click on a disabled checkbox is dropped at the early return
    // and the caller's flag keeps its value.
    bool shown = value;
    inside.checkbox(rect, gui::Id(id), shown, "");
    const gui::Rect text = text_at(inside.painter(), {rect.left() + 24, rect.center().y}, label, 11,
                                   enabled ? Role::text : Role::faint);
    // The label is a click target of its own, with an id derived from the box's id so that the two
    // don't collide.
    const bool label_clicked =
        inside.interact(text, gui::Id(id).with("label"), gui::Sense::click_only()).clicked;
    if (!enabled)
        return;
    // The widget has already put a click on the box into the copy; a click on the label has not
    // touched it and flips it here.
    value = label_clicked ? !shown : shown;
}

// Compares whole words without regard to case: "lead" equals "Lead" but not "Leads", as both
// ranges must end together. The casts matter because tolower is undefined for negative char
// values.
bool same_word(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) ==
               std::tolower(static_cast<unsigned char>(y));
    });
}

void open_terms() {
    about::open_url(library::website("/library/terms"));
}

} // namespace

// Must run once per frame while the card is open. patch may be null: the author is then empty
// unless the account has an artist name, and the format reads as modern.
std::optional<SaveRequest> SavePanel::show(gui::Ui& ui, const rovivev::patch::Patch* patch,
                                           const Signed& account) {
    // Comes first so that an answer arriving now already counts for the sharing state and the
    // height of this frame.
    poll();
    const std::string author =
        account.artist ? *account.artist : (patch ? patch->author : std::string());
    const rovivev::patch::Format format =
        patch ? patch->module_format() : rovivev::patch::Format::modern;
    const Sharing standing = sharing(account.token);
    const bool allowed = std::holds_alternative<sharing::Allowed>(standing);
    // publish alone is only the user's wish. It takes effect together with the permission, so a
    // tick can't publish once the account state no longer allows it.
    const bool publishing = publish && allowed;
    std::optional<SaveRequest> out;

    gui::Ui area = steps::card_area(ui, "save", ui.ctx().screen_rect());
    const gui::Rect bounds = ui.ctx().screen_rect();
    // The height uses the flag from before the checkbox is drawn, so after a tick the rows change
    // at once and the card's size follows in the next frame.
    const gui::Rect rect = widgets::card_rect(area, bounds, "save", {540, height(publishing)});
    inner = widgets::card(area, rect, "Save patch");
    const gui::Painter p = area.painter();
    const float l0 = inner.left();
    const float l = l0 + 72;
    const float r = inner.right();
    const float t = inner.top();
    auto label = [&](std::string_view text, float y) {
        text_at(p, {l0, y}, text, 11, Role::muted);
    };

    label("Name", t + 18);
    const gui::Response name_field =
        text_field(area, {{l, t + 4}, {r, t + 32}}, name, "save-name", "", focus_name);
    // Focus is asked for in one frame only; repeating it would pull the cursor back from the other
    // fields.
    focus_name = false;
    label("Type", t + 54);
    const gui::Response type_field = text_field(area, {{l, t + 40}, {r, t + 68}}, type, "save-type",
                                                "Lead, pad, strings …", false);

    // The type words, wrapping at the right edge.
    float x = l;
    float line = t + 76;
    for (std::string_view word : type_words) {
        const float w = widgets::text_width(word, 10) + 14;
        // A word that would cross the right edge starts a new row. With l = 100, r = 300 and x =
        // 260, a width of 50 would end at 310, so the button goes to x = 100, 26 lower. The test x
        // > l keeps a word wider than the row from leaving an empty row above it.
        if (x > l && x + w > r) {
            x = l;
            line += 26;
        }
        const gui::Rect button{{x, line - 4}, {x + w, line + 18}};
        // The button shows as selected when the typed text is the same word in either case, so
        // typing and clicking stay in step.
        if (widgets::button(area, button, word, widgets::ButtonKind::Plain, same_word(type, word),
                            "save-type", word)
                .clicked)
            type = std::string(word);
        x += w + 4;
    }

    // Continues from the last row of words, so the rows below move down with the number of rows
    // the words needed.
    float y = line + 34;
    label("Author", y + 8);
    const gui::Rect author_text = author.empty() ? text_at(p, {l, y + 8}, "none", 12, Role::faint)
                                                 : text_at(p, {l, y + 8}, author, 12, Role::value);
    const Hint hint = author_hint(account);
    const gui::Vec2 hint_at{author_text.right() + 12, y + 8};
    if (!hint.link)
        text_at(p, hint_at, hint.text, 10, Role::faint);
    else if (link(area, hint.text, "save-author-link", hint_at))
        out = account_request(!account.email);

    y += 30;
    label("Format", y + 8);
    const gui::Rect format_text = text_at(p, {l, y + 8}, format_name(format), 12, Role::value);
    text_at(p, {format_text.right() + 12, y + 8}, format_description(format), 10, Role::faint);

    y += 30;
    label("Publish", y + 8);
    bool ticked = publishing;
    checkbox(area, {{l, y - 2}, {l + 260, y + 18}}, ticked,
             "Also publish it in the Community Library", allowed, "save-publish");
    // While publishing isn't allowed the earlier wish is left alone, so it is still there if the
    // account check turns out well.
    if (allowed)
        publish = ticked;
    const gui::Vec2 publish_hint{l + 260 + 12, y + 8};
    // The hint beside the checkbox tells why it is disabled; the allowed state draws none.
    if (std::holds_alternative<sharing::SignIn>(standing)) {
        if (link(area, "sign in to publish", "save-share-sign-in", publish_hint))
            out = request::SignIn{};
    } else if (std::holds_alternative<sharing::Checking>(standing)) {
        text_at(p, publish_hint, "checking your account…", 10, Role::faint);
    } else if (const auto* refused = std::get_if<sharing::Refused>(&standing)) {
        // The text comes from elsewhere and can be of any length, so it is cut to the room left.
        // The lower bound of 0 covers a hint that starts beyond the right edge.
        const std::string shown =
            widgets::fit(area, refusal_text(refused->text), gui::FontId::proportional(10),
                         std::max(0.0f, r - publish_hint.x));
        if (!refused->no_artist)
            text_at(p, publish_hint, shown, 10, Role::warning);
        else if (link(area, shown, "save-share-account", publish_hint))
            (void)account_request(false);
    }

    // Recomputed after the checkbox: a tick takes effect in the same frame.
    const bool publish_now = publish && allowed;
    const bool version_now = publish_now && version_applies();
    if (version_now) {
        y += 32;
        // version_now implies an installed entry, as version_applies() tests for one, so
        // dereferencing it here is valid.
        checkbox(area, {{l, y - 2}, {r, y + 18}}, new_version, version_label(*installed), true,
                 "save-version");
    }
    // A new version asks for its changes, anything else that is published asks for a licence. The
    // two rows take 66 and 64 units, and both leave y at the place of the terms checkbox.
    if (version_now && new_version) {
        y += 32;
        label("Changes", y + 8);
        text_field(area, {{l, y - 6}, {r, y + 22}}, changes, "save-changelog", "What changed",
                   false);
        y += 34;
    } else if (publish_now) {
        y += 32;
        label("Licence", y + 8);
        float bx = l;
        for (std::size_t i = 0; i < licences.size(); ++i) {
            const float w = widgets::text_width(licences[i].label, 10) + 18;
            if (widgets::button(area, {{bx, y - 3}, {bx + w, y + 19}}, "save-licence", i,
                                licences[i].label, licence == i)
                    .clicked)
                licence = i;
            bx += w + 4;
        }
        // bx is already past the gap of 4 after the last button; taking that back and adding 12
        // puts the link 12 units behind the button.
        if (link(area, "what they mean", "save-licences", {bx - 4 + 12, y + 8}))
            open_terms();
        y += 32;
    }
    if (publish_now) {
        checkbox(area, {{l, y - 2}, {l + 340, y + 18}}, terms,
                 "It's mine to publish, on the Community Library's terms", true, "save-terms-box");
        const gui::Vec2 at{l + 340 + 10, y + 8};
        if (terms)
            terms_needed = false;
        // The reminder takes the place of the terms link and goes away once the box is ticked.
        if (!terms && terms_needed)
            text_at(p, at, "needed to publish", 10, Role::error);
        else if (link(area, "the terms", "save-terms", at))
            open_terms();
    }

    // The buttons hang from the bottom of the card and not from y, so height() has to leave enough
    // room when a row is added above.
    const float b = inner.bottom();
    const float save_width = publish_now ? 140 : 88;
    const gui::Rect save{{r - save_width, b - 28}, {r, b}};
    // Placed leftwards from the save button: with r = 500 and a save width of 88, saving spans 412
    // to 500 and Cancel 324 to 404.
    const gui::Rect cancel{{save.left() - 8 - 80, b - 28}, {save.left() - 8, b}};
    if (widgets::button(area, cancel, "Cancel", widgets::ButtonKind::Plain, false, "save-cancel")
            .clicked)
        open = false;
    // Enter saves only when it has just ended editing in the name or type field. The response of
    // the changes field isn't looked at, so Enter there doesn't save.
    const bool enter =
        ui.input().key_pressed(gui::Key::Enter) && (name_field.lost_focus || type_field.lost_focus);
    if (widgets::button(area, save, publish_now ? "Save and Publish…" : "Save…",
                        widgets::ButtonKind::Accent, false, "save-save")
            .clicked ||
        enter) {
        // An empty result means that the terms still need a tick: the card stays open and shows
        // the reminder in the next frame. A real result replaces a request set earlier in this
        // frame.
        if (auto request = saving(author, publish_now))
            out = std::move(request);
    }
    if (out)
        open = false;
    return out;
}

} // namespace kelplugin::editor::save_panel
