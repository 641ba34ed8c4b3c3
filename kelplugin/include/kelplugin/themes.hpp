#pragma once

// Looks from theme files: the themes folder's files offered after the built-in
// looks, the chosen look published to every editor window, and the file the
// chosen look came from, which the editor follows for later edits.

#include "kelplugin/settings.hpp"
#include "kelvane_ui/theme/theme.hpp"
#include "rovivev/result.hpp"

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelplugin::themes {

struct Offer {
    kelvane_ui::theme::Theme theme;
    std::vector<std::string> warnings;         // of its file; none for a built-in look
    std::optional<std::filesystem::path> path; // none for a built-in look
};

struct Offers {
    std::vector<Offer> offers;
    std::vector<std::string> warnings; // files that were not offered, and why
};

// The built-in looks, then those of the data folder's "themes" folder.
Offers list();
Offers list_in(const std::optional<std::filesystem::path>& folder);
// A theme file, its background picture resolved beside it.
rovivev::Result<kelvane_ui::theme::ThemeRead, std::string> read(const std::filesystem::path& file);
// Publishes the look and follows its file (none for a built-in look).
void choose(const Offer& offer);
// A file name for a theme of that name, ending ".json".
std::string file_name(std::string_view name);
// The start-up choice from the "theme" setting; only the first call does anything.
void start(const settings::Settings& settings);
// The offer that the setting names, if any.
std::optional<std::size_t> named(const std::vector<Offer>& offers, std::string_view setting);

// The followed theme file.
struct Following {
    std::optional<std::filesystem::path> path;
    std::optional<std::filesystem::file_time_type> modified;
    double checked = 0; // the input time of the last look at the file
};
struct FollowState {
    std::mutex lock;
    Following value;
};
extern FollowState FOLLOWING;

} // namespace kelplugin::themes
