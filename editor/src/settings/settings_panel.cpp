/*
 * Implements the settings for the module and sample folders and for the colour theme, plus a menu
 * for samples. The drawing methods change the settings in place and save them straight away, so
 * there is no separate step to apply them. A folder dialog runs as a task: the click starts it,
 * and poll() later stores its answer for the folder noted at the click. The list of themes is kept
 * between frames and read again when the panel opens or a copy has been saved.
 */
#include "kelplugin/editor/settings_panel.hpp"

#include "frame/steps.hpp"
#include "kelplugin/dialogs.hpp"
#include "kelplugin/files.hpp"
#include "kelplugin/opener.hpp"
#include "kelplugin/text.hpp"
#include "kelvane_ui/theme/active.hpp"
#include "kelvane_ui/widgets/widgets.hpp"
#include "rovivev/modules/kel/samples.hpp"

#include <algorithm>
#include <cctype>

namespace kelplugin::editor::settings_panel {

namespace fs = std::filesystem;
namespace gui = kelvane_ui::gui;
namespace widgets = kelvane_ui::widgets;
namespace theme = kelvane_ui::theme;
using kelvane_ui::theme::Role;
using widgets::ButtonKind;

namespace {

// The widget ids and the dialog title for one folder. Both folders are drawn by the same method,
// so each needs ids of its own to keep their clicks and hover states apart.
struct FolderTexts {
    const char* key;
    const char* box;
    const char* choose;
    const char* show;
    const char* use_default;
    const char* title;
};

// The tables are static, so the returned reference stays valid for as long as the program runs.
const FolderTexts& texts(Folder f) {
    static const FolderTexts modules{"modules",         "modules-folder",
                                     "modules-choose",  "modules-show",
                                     "modules-default", "Choose the folder for your modules"};
    static const FolderTexts samples{"samples",         "samples-folder",
                                     "samples-choose",  "samples-show",
                                     "samples-default", "Choose the folder of your samples"};
    return f == Folder::Modules ? modules : samples;
}

// Returns the setting itself and not a copy, so callers can write through it. An empty setting
// stands for the default folder.
std::optional<fs::path>& setting_of(settings::Settings& s, Folder f) {
    return f == Folder::Modules ? s.modules_dir : s.samples_dir;
}

gui::Rect text_at(const gui::Painter& p, gui::Vec2 at, std::string_view text, float size,
                  Role role) {
    return p.text(at, gui::Align2::left_center(), text, gui::FontId::proportional(size),
                  theme::color(role));
}

void well_box(const gui::Painter& p, gui::Rect r) {
    p.rect(r, 4, theme::color(Role::well), {1, theme::color(Role::list_border)});
}

const char* built_in_text(std::string_view name) {
    if (name == "Matrix")
        return "The Kelvane look: phosphor green on black.";
    if (name == "Dusk")
        return "Soft and dark: slate greys and a muted sage, easy on the eyes.";
    if (name == "Paper")
        return "Light: warm paper and deep teal, for bright rooms.";
    // Null tells description() that the name isn't one of the built-in themes.
    return nullptr;
}

std::string joined(const std::vector<std::string>& parts, std::string_view with) {
    std::string out;
    // The separator goes in front of a part once there is text before it: "a" and "b" with "; "
    // give "a; b", and a single part stays as it is.
    for (const std::string& s : parts)
        out += (out.empty() ? "" : std::string(with)) + s;
    return out;
}

bool same_ignoring_case(std::string_view a, std::string_view b) {
    // The four-iterator form also compares the lengths, so a name that merely starts with the
    // other one isn't equal.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) ==
               std::tolower(static_cast<unsigned char>(y));
    });
}

} // namespace

// Draws a text between two arrow buttons and returns -1 for back, 1 for next and nothing without a
// click. It knows nothing of the list behind it, so the caller has to wrap at the ends.
std::optional<int> selector(gui::Ui& ui, gui::Rect rect, std::string_view text,
                            std::string_view id) {
    const float top = rect.top();
    const float bottom = rect.bottom();
    const bool back = widgets::button(ui, {{rect.left(), top}, {rect.left() + 28, bottom}}, "‹",
                                      ButtonKind::Plain, false, id, "back")
                          .clicked;
    const bool next = widgets::button(ui, {{rect.right() - 28, top}, {rect.right(), bottom}}, "›",
                                      ButtonKind::Plain, false, id, "next")
                          .clicked;
    // Leaves the 28 units of each button and a gap of 4. A rectangle 200 wide gives a box of 136,
    // with 120 left for the text after the padding.
    const gui::Rect box{{rect.left() + 32, top}, {rect.right() - 32, bottom}};
    const gui::Painter p = ui.painter();
    well_box(p, box);
    const gui::FontId font = gui::FontId::proportional(11);
    p.text({box.left() + 8, box.center().y}, gui::Align2::left_center(),
           widgets::fit(ui, text, font, box.width() - 16), font, theme::color(Role::value));
    // The clicks are answered only after the box is drawn, so the text doesn't flicker in the
    // frame of a click.
    if (back)
        return -1;
    if (next)
        return 1;
    return std::nullopt;
}

// Only names the folder and doesn't create it, so callers can't count on it being there. Empty
// when there is no folder for user data.
std::optional<fs::path> default_dir(Folder folder) {
    auto data = settings::data_dir();
    if (!data)
        return std::nullopt;
    return *data / (folder == Folder::Modules ? "modules" : "samples");
}

// For display only: the conversion may replace bytes that aren't valid UTF-8, so the result must
// not be used to open the file.
std::string file_of(const themes::Offer& offer) {
    if (!offer.path || !offer.path->has_filename())
        return {};
    return kelplugin::text::lossy_utf8(offer.path->filename().string());
}

// Drops characters from the front, because the end of a path tells more than its beginning:
// "/home/ann/kits" may become "…ann/kits".
std::string shorten_front(gui::Ui& ui, std::string_view text, gui::FontId font, float width) {
    if (ui.ctx().text_size(text, font).x <= width)
        return std::string(text);
    std::size_t cut = 1;
    while (cut < text.size()) {
        // Whole characters only: never start inside a UTF-8 sequence.
        if ((static_cast<unsigned char>(text[cut]) & 0xC0) != 0x80) {
            std::string candidate = "…" + std::string(text.substr(cut));
            // The cut moves forward from the start, so the first candidate that fits keeps the
            // longest possible end.
            if (ui.ctx().text_size(candidate, font).x <= width)
                return candidate;
        }
        ++cut;
    }
    // Nothing fits beside the ellipsis, so it stands alone, even if the width is too small for it.
    return "…";
}

std::string description(const themes::Offer& offer, bool& is_warning) {
    // Warnings come before any description, since they tell the user what is wrong with the file
    // being edited.
    is_warning = !offer.warnings.empty();
    if (is_warning)
        return file_of(offer) + ": " + joined(offer.warnings, "; ");
    if (const char* text = built_in_text(offer.theme.name)) {
        const auto built = kelvane_ui::theme::Theme::built_in_named(offer.theme.name);
        // The name isn't enough: a user's file may be called "Dusk" too. Its colours must equal
        // the built-in ones for the built-in text to be true of it.
        if (built && built->colors == offer.theme.colors)
            return text;
    }
    return "Yours, from " + file_of(offer) + ": it changes as you save the file.";
}

// Finds a name that is free both among the listed themes and on disk: for "Dusk" it tries "Dusk
// copy", then "Dusk copy 2", "Dusk copy 3" and so on.
std::string copy_name(std::string_view name, const std::vector<std::string>& taken,
                      const fs::path& folder) {
    const std::string base = std::string(name) + " copy";
    for (std::uint64_t n = 1;; ++n) {
        const std::string candidate = n == 1 ? base : base + " " + std::to_string(n);
        const bool used = std::any_of(taken.begin(), taken.end(), [&](const std::string& t) {
            return same_ignoring_case(t, candidate);
        });
        std::error_code ec;
        // The disk is checked as well because a file that isn't a readable theme can occupy the
        // name without being in the list. With the error code given, exists() reports a failure as
        // false and doesn't throw.
        if (!used && !fs::exists(folder / themes::file_name(candidate), ec))
            return candidate;
    }
}

// Writes the current theme to a new file, then selects that file. The pair holds the message for
// the user and true when it failed.
std::pair<std::string, bool> save_copy(settings::Settings& settings) {
    const auto fail = [](const std::string& why) {
        return std::pair("Couldn't save a copy: " + why, true);
    };
    const auto data = settings::data_dir();
    if (!data)
        return fail("there's no folder for user data");
    const fs::path folder = *data / "themes";
    std::error_code ec;
    // Succeeds without an error when the folder is already there.
    fs::create_directories(folder, ec);
    if (ec)
        return fail(ec.message());
    std::vector<std::string> taken;
    for (const themes::Offer& o : themes::list_in(folder).offers)
        taken.push_back(o.theme.name);

    const kelvane_ui::theme::Theme current = kelvane_ui::theme::chosen();
    std::optional<std::string> base;
    // Compares whole themes and not just names, so base is set only when the current theme is
    // exactly a built-in one.
    for (const auto& b : kelvane_ui::theme::Theme::built_in())
        if (b == current)
            base = b.name;
    // A copy goes in under a free name without replacing a file that appeared
    // meanwhile: on a clash the next name is taken.
    fs::path written;
    std::string name;
    // Ends at the first file written. The limit of 64 keeps repeated clashes from holding up the
    // window for good.
    for (int attempt = 0; attempt < 64 && written.empty(); ++attempt) {
        name = copy_name(current.name, taken, folder);
        kelvane_ui::theme::Theme copy = current;
        copy.name = name;
        if (copy.background) {
            const fs::path picture(copy.background->image);
            const auto [f, p] =
                std::mismatch(folder.begin(), folder.end(), picture.begin(), picture.end());
            // A picture inside the themes folder gets a relative path. With /data/themes as the
            // folder, /data/themes/pics/a.png becomes pics/a.png, because all parts of the folder
            // match before the two paths differ. A picture elsewhere keeps its full path.
            if (picture.is_absolute() && f == folder.end())
                copy.background->image = picture.lexically_relative(folder).string();
        }
        const fs::path target = folder / themes::file_name(name);
        bool exists = false;
        const std::optional<std::string> error = write_new_file(target, copy.to_json(base), exists);
        if (!error)
            written = target;
        else if (!exists)
            return fail(*error);
        // After a clash this makes copy_name() pass over the name in the next attempt.
        taken.push_back(name);
    }
    if (written.empty())
        return fail("no free name");
    // The file is read back so that the theme chosen is what the file really yields, along with
    // its warnings.
    auto read = themes::read(written);
    if (!read)
        return fail(read.error());
    themes::choose({read->theme, read->warnings, written});
    settings.theme = name;
    (void)settings.save();
    return {"Saved as " + file_of({read->theme, {}, written}) +
                ": change its colours, and the window follows as you save.",
            false};
}

// Stores the answer of a folder dialog. An empty path means that no folder was picked, and the
// setting stays as it is.
void take_folder(settings::Settings& settings, Folder which,
                 const std::optional<fs::path>& chosen) {
    if (!chosen)
        return;
    const auto fallback = default_dir(which);
    // Compares part by part, so a doubled separator makes no difference. Without a default folder
    // nothing can equal it.
    const bool is_default =
        fallback && std::equal(chosen->begin(), chosen->end(), fallback->begin(), fallback->end());
    // Picking the default folder clears the setting, so the row shows it as the default and not as
    // a choice of the user's.
    setting_of(settings, which) = is_default ? std::nullopt : chosen;
    (void)settings.save();
}

void SettingsPanel::toggle(bool standalone) {
    open = !open;
    if (!open)
        return;
    // Read afresh at each opening, so theme files added or removed while the panel was closed show
    // up.
    auto listed = themes::list();
    offers = std::pair(std::move(listed.offers), std::move(listed.warnings));
    status.reset();
    // The scan for audio is started only when running standalone.
    if (standalone)
        audio.start_scan();
}

void SettingsPanel::poll(settings::Settings& settings) {
    if (auto answer = folder_task.take()) {
        if (answer->shown) {
            // choosing was set by the click that started the dialog. It can't have changed since,
            // as no second dialog starts while one is pending.
            take_folder(settings, choosing, answer->path);
        } else {
            // No dialog could be shown. The notice appears in the theme row, where it takes the
            // place of the description.
            status = dialogs::no_dialog_notice;
            status_is_error = true;
        }
    }
}

// Draws one folder row between x and R: the path, the button to choose another, and below them the
// buttons to show the folder and to return to the default.
void SettingsPanel::folder(gui::Ui& ui, settings::Settings& settings, Folder which, float x,
                           float R, float y) {
    const FolderTexts& t = texts(which);
    const gui::Painter p = ui.painter();
    text_at(p, {x, y + 14}, "Folder", 11, Role::muted);
    std::optional<fs::path>& setting = setting_of(settings, which);
    const bool on_default = !setting;
    const std::optional<fs::path> shown = setting ? setting : default_dir(which);
    const gui::Rect box{{x + 104, y}, {R - 90, y + 28}};
    well_box(p, box);
    const std::string path = shown ? kelplugin::text::lossy_utf8(shown->string())
                                   : std::string("No folder for user data");
    const gui::FontId font = gui::FontId::proportional(11);
    // Leaves 8 units of padding on each side and 48 for the word "default" when it is shown. With
    // x = 0 and R = 500 the box is 306 wide, so the path gets 290 or 242.
    const float room = box.width() - 16 - (on_default ? 48 : 0);
    p.text({x + 112, box.center().y}, gui::Align2::left_center(),
           shorten_front(ui, path, font, room), font, theme::color(Role::value));
    if (on_default)
        p.text({R - 98, box.center().y}, gui::Align2::right_center(), "default",
               gui::FontId::proportional(9), theme::color(Role::faint));
    // The path in the box may be shortened, so hovering shows it in full.
    ui.interact(box, gui::Id(t.box), gui::Sense::hover()).on_hover_text(path);

    // Both folders share one task and one choosing field. A second dialog would redirect the first
    // one's answer, so clicks are ignored until the task is done.
    const bool asking = folder_task.pending();
    if (widgets::button(ui, {{R - 84, y}, {R, y + 28}}, "Choose…", ButtonKind::Plain, asking,
                        t.choose)
            .clicked &&
        !asking) {
        choosing = which;
        std::error_code ec;
        // The dialog starts in the folder shown only if that is a directory now; a default folder,
        // for instance, may not have been created yet.
        std::optional<fs::path> start =
            shown && fs::is_directory(*shown, ec) ? shown : std::nullopt;
        // The task may outlive this call, so it holds its own copies of the title and the start
        // folder and a share of the dialog's owner.
        folder_task.start([owner = dialog_owner.share(), title = std::string(t.title), start] {
            return dialogs::folder_job(*owner, title, start);
        });
    }
    if (shown && widgets::button(ui, {{x + 104, y + 36}, {x + 200, y + 60}}, "Show folder",
                                 ButtonKind::Plain, false, t.show)
                     .clicked)
        kelplugin::settings::show_folder(*shown);
    // Offered only when a folder has been set, as there is nothing to undo otherwise.
    if (setting) {
        const auto fallback = default_dir(which);
        const gui::Response r =
            widgets::button(ui, {{x + 206, y + 36}, {x + 326, y + 60}}, "Use the default",
                            ButtonKind::Plain, false, t.use_default);
        r.on_hover_text(fallback ? kelplugin::text::lossy_utf8(fallback->string()) : std::string());
        if (r.clicked) {
            // Clears the setting in the settings object itself. The path for this frame was copied
            // earlier, so the default shows from the next frame on.
            setting.reset();
            (void)settings.save();
        }
    }
}

void SettingsPanel::theme(gui::Ui& ui, settings::Settings& settings, float x, float R, float y) {
    // Covers a call before toggle() has filled the list.
    if (!offers) {
        auto listed = themes::list();
        offers = std::pair(std::move(listed.offers), std::move(listed.warnings));
    }
    // These refer into offers, so anything that replaces offers has to come after their last use;
    // that is why the copy is handled at the very end.
    const auto& [list, problems] = *offers;
    const std::string current = kelvane_ui::theme::chosen().name;
    // Stays 0 when the current theme isn't in the list, so stepping then starts from the first
    // entry.
    std::size_t index = 0;
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i].theme.name == current) {
            index = i;
            break;
        }
    const gui::Painter p = ui.painter();
    text_at(p, {x, y + 14}, "Look", 11, Role::muted);
    const std::string name = list.empty() ? std::string("Matrix") : list[index].theme.name;
    // The click is only noted here and acted on below, so the name and the description of one
    // frame belong to the same theme.
    const std::optional<int> stepped = selector(ui, {{x + 104, y}, {R, y + 28}}, name, "theme");

    std::string text;
    Role role = Role::label;
    // The outcome of the last action hides the description until a step to another theme or a new
    // opening clears it.
    if (status) {
        text = *status;
        role = status_is_error ? Role::error : Role::success;
    } else {
        bool warning = false;
        if (!list.empty())
            text = description(list[index], warning);
        if (warning)
            role = Role::warning;
        // Files that couldn't be read as themes go on a line of their own.
        if (!problems.empty())
            text += "\nNot themes: " + joined(problems, "; ");
    }
    if (!text.empty()) {
        float at = y + 34;
        std::size_t start = 0;
        // Draws line by line, as each may wrap to several rows. For "ab\ncd" the ends are 2 and 5;
        // start then becomes 6, past the size of 5, and the loop stops. When no break is left,
        // find() gives npos and min() turns it into the size.
        while (start <= text.size()) {
            const std::size_t end = std::min(text.find('\n', start), text.size());
            at +=
                steps::wrapped(p, {x + 104, at}, std::string_view(text).substr(start, end - start),
                               10, theme::color(role), R - x - 104);
            start = end + 1;
        }
    }

    // Without a folder for user data there is nothing to show, so the button is left out.
    if (const auto data = settings::data_dir()) {
        const fs::path themes_dir = *data / "themes";
        const gui::Response show =
            widgets::button(ui, {{x + 104, y + 60}, {x + 200, y + 84}}, "Show folder",
                            ButtonKind::Plain, false, "themes-show");
        show.on_hover_text(kelplugin::text::lossy_utf8(themes_dir.string()));
        if (show.clicked)
            kelplugin::settings::show_folder(themes_dir);
    }
    const gui::Response copy =
        widgets::button(ui, {{x + 206, y + 60}, {x + 310, y + 84}}, "Save a copy",
                        ButtonKind::Plain, false, "themes-copy");
    copy.on_hover_text(
        "A copy of this theme in the themes folder, to change its colours in a text editor");

    if (stepped && !list.empty()) {
        const std::size_t n = list.size();
        // Wraps at both ends: with 3 themes, back from 0 gives (0 + 3 - 1) % 3 = 2 and next from 2
        // gives 0. Adding n before subtracting keeps the unsigned index from going below zero.
        const std::size_t to = *stepped < 0 ? (index + n - 1) % n : (index + 1) % n;
        themes::choose(list[to]);
        settings.theme = list[to].theme.name;
        (void)settings.save();
        // An old message would otherwise cover the description of the theme just chosen.
        status.reset();
    }
    if (copy.clicked) {
        auto [message, failed] = save_copy(settings);
        // The text for this frame is already drawn, so the message appears in the next one.
        status = std::move(message);
        status_is_error = failed;
        if (!failed) {
            // Lists the themes again so that the new copy is among them and the selector can find
            // it by name.
            auto listed = themes::list();
            offers = std::pair(std::move(listed.offers), std::move(listed.warnings));
        }
    }
}

// Builds the menu around the caller's rows. rows is called only when there are samples; otherwise
// the menu explains where to put them.
void samples_menu(gui::Ui& menu, const std::vector<std::string>& samples,
                  const std::function<void(gui::Ui&)>& rows) {
    const auto folder = rovivev::modules::kel::samples::folder();
    if (!samples.empty()) {
        menu.label("Your samples", theme::color(Role::muted), 13);
        rows(menu);
    } else {
        menu.label("Your samples: WAV files, and folders of them, in", theme::color(Role::muted),
                   13);
        // Names the actual folder when it is known, and falls back to a general wording when it
        // isn't.
        menu.label(folder ? kelplugin::text::lossy_utf8(folder->string())
                          : std::string("the samples folder"),
                   theme::color(Role::muted), 13);
    }
    // Shown with and without samples, because an empty folder is just where the user needs to go.
    if (folder) {
        menu.separator();
        if (menu.menu_button("Show the samples folder").clicked)
            kelplugin::settings::show_folder(*folder);
    }
}

} // namespace kelplugin::editor::settings_panel
