/*
 * Runs the card for signing in with a device code. Starting it sets a flag in the window, and each
 * call of the card then reads the account state and draws whatever phase it is in. Reaching the
 * idle phase ends the card and leaves a message in the window's status, while cancelling ends it
 * without one.
 */
#include "frame/steps.hpp"

#include "kelplugin/account.hpp"
#include "kelplugin/opener.hpp"
#include "kelplugin/servers.hpp"
#include "kelvane_ui/theme/active.hpp"
#include "kelvane_ui/widgets/widgets.hpp"

#include <chrono>

namespace kelplugin::editor::steps {

namespace theme = kelvane_ui::theme;
namespace widgets = kelvane_ui::widgets;
using account::Phase;
using theme::Role;

// The flag goes up after the sign-in has been started, because the card takes an idle account to
// mean that the sign-in is over.
void start_sign_in(Window& w) {
    account::Account::global()->sign_in();
    w.signing_in = true;
}

// Shows the device code while the store waits for the user to confirm it;
// closes when the sign-in has ended either way.
void sign_in_card(gui::Ui& ui, Window& w, bool escape) {
    const auto account = account::Account::global();
    // One snapshot serves the whole call, so the phase, the code and the page all belong together.
    const account::State state = account->state();
    if (state.phase.kind == Phase::Kind::idle) {
        w.signing_in = false;
        // A note from the account wins over the success message, even when an email is known. With
        // neither, the status stays as it was.
        if (state.note)
            w.status = Message{state.note->text, state.note->error};
        else if (state.email)
            w.status = Message{"Signed in as " + *state.email, false};
        return;
    }
    // The sign-in thread never wakes the window: while it works the card looks
    // again every 100 ms, so the code and the outcome show without input.
    ui.ctx().request_repaint_after(std::chrono::milliseconds(100));
    gui::Ui area = card_area(ui, "sign-in", ui.max_rect());
    const gui::Rect rect = widgets::card_rect(area, ui.max_rect(), "sign-in", {420, 190});
    const gui::Rect inner = widgets::card(area, rect, "Sign in");
    const gui::Painter p = area.painter();
    const float x = inner.left();
    float y = inner.top() + 6;
    const std::string site(servers::site);
    if (state.phase.kind == Phase::Kind::asking) {
        // Adds the height of the wrapped text, so a long site name pushes the following rows down
        // and isn't drawn over.
        y += wrapped(p, {x, y}, "Asking " + site + " for a sign-in code…", 13,
                     theme::color(Role::text), inner.width());
    } else {
        y += wrapped(p, {x, y}, "Confirm this code on " + site + ":", 13, theme::color(Role::text),
                     inner.width()) +
             8;
        p.text({x, y + 12}, gui::Align2::left_center(), state.phase.code,
               gui::FontId::proportional(22), theme::color(Role::accent));
        y += 34;
        const gui::Rect page = p.text({x, y + 6}, gui::Align2::left_center(), "Open the page again",
                                      gui::FontId::proportional(10), theme::color(Role::accent));
        // The clickable area is 3 units larger than the text on each side.
        const gui::Response link =
            area.interact(page.expand(3), gui::Id("sign-in-page"), gui::Sense::click_only());
        if (link.hovered)
            ui.ctx().set_cursor(gui::CursorIcon::pointing_hand);
        if (link.clicked)
            about::open_url(state.phase.page);
    }
    const gui::Rect cancel{{inner.right() - 80, inner.bottom() - 28}, inner.max};
    // Escape acts like the button. The flag is cleared right here, so the idle branch doesn't run
    // afterwards to report an outcome for a sign-in the user gave up.
    if (escape ||
        widgets::button(area, cancel, "Cancel", widgets::ButtonKind::Plain, false, "sign-in-cancel")
            .clicked) {
        account->cancel();
        w.signing_in = false;
    }
}

} // namespace kelplugin::editor::steps
