#include "kelplugin/editor/library_bank.hpp"

#include "faust_host/faust_host.hpp"
#include "frame/steps.hpp"
#include "kelplugin/servers.hpp"
#include "kelvane_ui/theme/active.hpp"
#include "kelvane_ui/widgets/widgets.hpp"

#include <algorithm>

namespace kelplugin::editor::library_bank {

namespace gui = kelvane_ui::gui;
namespace widgets = kelvane_ui::widgets;
using kelvane_ui::theme::Role;

namespace {

// The first n characters (code points) of a UTF-8 text.
std::string_view first_chars(std::string_view s, std::size_t n) {
    std::size_t i = 0;
    for (std::size_t count = 0; i < s.size(); ++i) {
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
            if (count == n)
                break;
            ++count;
        }
    }
    return s.substr(0, i);
}

std::string requirements_line(const library::Item& item) {
    std::string names;
    for (const library::Requirement& r : item.requirements) {
        if (!names.empty())
            names += ", ";
        names += r.module.substr(r.module.rfind('/') + 1);
    }
    return std::string("Comes with its Faust ") +
           (item.requirements.size() == 1 ? "module" : "modules") + ": " + names + ".";
}

} // namespace

std::optional<Outcome> LibraryBank::draw_detail(gui::Ui& ui, gui::Rect rect, const Shown& item,
                                                const std::vector<library::Version>& versions) {
    const gui::Painter p = ui.painter().with_clip_rect(rect.expand(2));
    float y = rect.top();
    auto line = [&](std::string_view text, float size, Role role, float gap) {
        if (text.empty())
            return;
        y += steps::wrapped(p, {rect.left(), y}, text, size, color(role), rect.width()) + gap;
    };
    line(item.name, 15, Role::text, 2);
    if (!item.author.empty())
        line("by " + item.author, 11, Role::accent_soft, 8);
    line(first_chars(item.summary, 240), 11, Role::secondary, 8);
    line(facts_text(item), 10, Role::faint, 2);
    line(figures_text(item), 10, Role::faint, 10);
    if (detail_error)
        line(*detail_error, 10, Role::error, 8);
    if (detail && detail->summary.id == item.id && !detail->requirements.empty()) {
        line(requirements_line(*detail), 10, Role::secondary, 2);
        if (!faust_host::available())
            line("Faust plays them: install Faust 2.88 (https://faust.grame.fr) first.", 10,
                 Role::warning, 8);
        else
            y += 6;
    }

    const float t = rect.bottom() - 62;
    const gui::Rect row1{{rect.left(), t}, {rect.right(), t + 28}};
    const gui::Rect row2{{rect.left(), t + 34}, rect.max};

    if (!versions.empty() && y + 30 < t) {
        widgets::group_title(p, "Versions", {rect.left(), y});
        y += 18;
        for (std::size_t i = 0; i < std::min<std::size_t>(versions.size(), 4); ++i) {
            if (y + 18 > t - 4)
                break;
            const library::Version& v = versions[i];
            const gui::Rect label = p.text({rect.left(), y + 7}, gui::Align2::left_center(),
                                           "v" + std::to_string(v.number),
                                           gui::FontId::proportional(10), color(Role::accent_soft));
            const float x = label.right() + 8;
            p.text({x, y + 7}, gui::Align2::left_center(),
                   widgets::fit(ui, version_text(v), gui::FontId::proportional(10),
                                rect.right() - 10 - x),
                   gui::FontId::proportional(10), color(Role::secondary));
            y += 18;
        }
    }

    const library::Installed* entry = installed_entry(item.id);
    const std::optional<std::uint32_t> newest_here = newer(item.id);
    const bool busy = working == item.id;
    const bool module = is_module_kind(item.kind);
    if (entry) {
        std::string text;
        Role role = Role::faint;
        if (newest_here) {
            text = "Version " + std::to_string(entry->version) + " is here; version " +
                   std::to_string(*newest_here) + " is out.";
            role = Role::accent;
        } else if (entry->shared) {
            text = "Published from here: version " + std::to_string(entry->version) + ".";
        } else {
            text = "Installed: version " + std::to_string(entry->version) + ".";
        }
        p.text({rect.left(), t - 12}, gui::Align2::left_center(),
               widgets::fit(ui, text, gui::FontId::proportional(10), rect.width()),
               gui::FontId::proportional(10), color(role));
    }

    if (clash && clash->first == item.id) {
        // The box behind the message is as high as its laid-out lines.
        const widgets::Laid laid =
            widgets::lay_out(ui.ctx(), clash->second, gui::FontId::proportional(10), rect.width());
        const float top = t - 10 - laid.size.y;
        p.rect_filled({{rect.left() - 6, top - 6}, {rect.right() + 6, t - 4}}, 4,
                      color(Role::list));
        widgets::draw(p, {rect.left(), top}, laid, color(Role::warning));
        const float half = (row1.width() - 8) / 2;
        const gui::Rect replace{row1.min, {row1.left() + half, row1.bottom()}};
        const gui::Rect keep{{replace.right() + 8, row1.top()}, row1.max};
        if (widgets::button(ui, replace, "Replace Mine", widgets::ButtonKind::Accent, false,
                            "library-replace")
                .clicked)
            download(item, !module, true);
        if (widgets::button(ui, keep, "Keep Mine", widgets::ButtonKind::Plain, false,
                            "library-keep")
                .clicked)
            clash.reset();
        return std::nullopt;
    }

    std::optional<Outcome> out;
    const std::string_view label = play_label(busy, entry != nullptr, newest_here.has_value(),
                                              entry != nullptr && entry->is_there(), module);
    if (label.empty()) {
        p.text({rect.left(), row1.center().y}, gui::Align2::left_center(),
               "It's in Add module, in the Patch view.", gui::FontId::proportional(10),
               color(Role::secondary));
    } else if (widgets::button(ui, row1, label, widgets::ButtonKind::Accent, false, "library-play")
                   .clicked &&
               !busy) {
        out = play(item);
    }

    float x = row2.left();
    if (entry && !entry->shared) {
        const gui::Rect remove_rect{row2.min, {row2.left() + 84, row2.bottom()}};
        if (widgets::button(ui, remove_rect, "Remove", widgets::ButtonKind::Plain, false,
                            "library-remove")
                .clicked &&
            !working)
            remove(item);
        x = remove_rect.right() + 8;
    }
    if (widgets::button(ui, {{x, row2.top()}, row2.max}, "View on " + std::string(servers::site),
                        widgets::ButtonKind::Plain, false, "library-page")
            .clicked)
        open_page(item.page);
    return out;
}

} // namespace kelplugin::editor::library_bank
