/*
 * Turns the notes on Faust sources and native modules into coloured text lines and draws them on a
 * browser page. The two note_lines functions build pairs of text and role, and draw looks the
 * roles up in the theme at the moment of drawing. modules_folder_section sets the order: a divider
 * and an explanation, library files that hold an error, Faust notes, native notes and, when the
 * folder is known, its path and a button that opens it.
 */
#include "kelplugin/editor/patch/browser_pages.hpp"

#include "kelplugin/editor/own_panels.hpp"
#include "kelplugin/opener.hpp"

#include "kelvane_ui/theme/active.hpp"
#include "kelvane_ui/widgets/widgets.hpp"

namespace kelplugin::editor::patch {

namespace {

using kelvane_ui::theme::color;
using kelvane_ui::theme::Role;
using Lines = std::vector<std::pair<std::string, Role>>;

// A missing kind gives an empty string. The prefix is cut only when faust is set, so faust/Comb
// becomes Comb there, while a native kind is shown whole.
std::string kind_text(const std::optional<std::string>& kind, bool faust) {
    if (!kind)
        return {};
    std::string_view k = *kind;
    if (faust && k.starts_with("faust/"))
        k.remove_prefix(6);
    return std::string(k);
}

void draw(Page& page, const Lines& lines) {
    for (const auto& [text, role] : lines)
        page.line(text, color(role));
}

} // namespace

Lines faust_note_lines(std::span<const FaustNote> notes) {
    Lines lines;
    for (const FaustNote& n : notes) {
        const std::string kind = kind_text(n.kind, true);
        switch (n.outcome) {
        case FaustNote::Outcome::made:
            lines.emplace_back(n.file + ": " + kind, Role::success);
            break;
        case FaustNote::Outcome::built_in:
            lines.emplace_back(n.file + ": " + kind + ", the same as the built-in one",
                               Role::secondary);
            break;
        case FaustNote::Outcome::compiling:
            lines.emplace_back(n.file + ": compiling", Role::secondary);
            break;
        case FaustNote::Outcome::failed:
            lines.emplace_back(n.file + ": " + n.message, Role::error);
            break;
        }
    }
    return lines;
}

// With failed_only the result holds just problems, that is failures and refused panel art, under
// the bare path. Otherwise each note gets a line for its state, under native/ and the path, and
// refused art adds a second line after it.
Lines native_note_lines(std::span<const NativeNote> notes, bool failed_only) {
    Lines lines;
    for (const NativeNote& n : notes) {
        const std::string kind = kind_text(n.kind, false);
        // Art that was refused when a panel of the kind was shown.
        std::optional<std::string> art;
        // A note without a kind has nothing to look up, and a failed one gets only its problem
        // line. art stays empty for both, which makes art_line do nothing.
        if (n.kind && n.state != NativeNote::State::failed)
            art = own_panels::art_note(*n.kind);
        const auto art_line = [&](const std::string& path) {
            if (art)
                lines.emplace_back(path + kind + ", its panel art isn't shown: " + *art,
                                   Role::warning);
        };
        if (failed_only) {
            if (n.state == NativeNote::State::failed)
                lines.emplace_back(n.path + ": " + n.problem, Role::error);
            art_line(n.path + ": ");
            continue;
        }
        const std::string path = "native/" + n.path + ": ";
        switch (n.state) {
        case NativeNote::State::loaded:
            lines.emplace_back(path + kind, Role::success);
            break;
        case NativeNote::State::loaded_unsigned:
            lines.emplace_back(path + kind + " (unsigned, developer mode)", Role::warning);
            break;
        case NativeNote::State::superseded:
            lines.emplace_back(path + kind + ", its script is newer and plays", Role::secondary);
            break;
        case NativeNote::State::failed:
            lines.emplace_back(path + n.problem, Role::error);
            break;
        }
        art_line(path);
    }
    return lines;
}

void faust_notes(Page& page) {
    const auto notes = patch::faust_notes();
    draw(page, faust_note_lines(notes));
}

void modules_folder_section(Page& page, std::span<const LibraryFile> folder,
                            const std::optional<std::filesystem::path>& modules_dir) {
    page.gap(10);
    page.ui().painter().rect_filled(page.take(1), 0.0f, color(Role::divider));
    page.gap(6);
    page.line("Your modules folder: modules made here with Make module (.json), Faust sources "
              "(.dsp), reloaded when saved, and compiled modules (native/, by maker).",
              color(Role::label));
    page.gap(4);
    // A file that was read well holds a definition instead of a string in outcome, so it adds no
    // line here.
    for (const LibraryFile& f : folder)
        if (const auto* error = std::get_if<std::string>(&f.outcome))
            page.line(f.name + ": not a module (" + *error + ")", color(Role::error));
    faust_notes(page);
    const auto notes = native_notes();
    draw(page, native_note_lines(notes, false));
    // Without a folder there is no path to show or open, but the notes above are drawn all the
    // same.
    if (!modules_dir)
        return;
    page.gap(4);
    page.line(modules_dir->string(), color(Role::muted));
    page.gap(4);
    // The full row is taken, 22 high, and the button is then cut to 96 wide from its left edge.
    gui::Rect button = page.take(22);
    button.max.x = button.min.x + 96;
    if (kelvane_ui::widgets::button(page.ui(), button, "Show folder", 0, false,
                                    gui::Id("scripts-folder"))
            .clicked)
        settings::show_folder(*modules_dir);
}

} // namespace kelplugin::editor::patch
