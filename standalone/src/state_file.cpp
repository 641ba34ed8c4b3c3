/*
 * Saves the program's state to one file and restores it at the next start. save_state turns
 * parameters and kept bytes into text and writes it; restore reads it back, applies what it can
 * and returns a notice for the window about what was lost. A file that is damaged, in part or as a
 * whole, is first copied aside, because the next save replaces it. Failures are logged and
 * reported, so neither starting nor ending hangs on them.
 */
#include "kelplugin/standalone/state_file.hpp"

#include "kelplugin/files.hpp"
#include "kelplugin/folders.hpp"
#include "kelplugin/host_state.hpp"
#include "kelplugin/log.hpp"
#include "kelplugin/state.hpp"
#include "rovivev/read_regular.hpp"

#include <cstdint>
#include <limits>
#include <system_error>

namespace kelplugin::standalone {

namespace fs = std::filesystem;

namespace {

// Without a folder given it is the data folder, which can be absent too; the callers then save or
// restore nothing.
std::optional<fs::path> folder_or_data(const std::optional<fs::path>& folder) {
    return folder ? folder : settings::data_dir();
}

// Keeps a copy of the damaged file's text aside; where it went, or none when
// it couldn't be.
std::optional<fs::path> keep_aside(const fs::path& path, std::string_view text) {
    // The suffix is added to the file's own name, so the copy lies beside the original, which
    // stays in place.
    fs::path aside = path;
    aside += kept_aside_suffix;
    std::string error;
    if (!write_text(aside, text, &error)) {
        log_line("Warning: Couldn't keep the unreadable saved state as " + aside.string() + ": " +
                 error);
        return std::nullopt;
    }
    log_line("The unreadable saved state is kept as " + aside.string());
    return aside;
}

std::string kept_as(const std::optional<fs::path>& aside) {
    return aside ? " The file is kept as " + aside->string() + "." : "";
}

// What a field or parameter of the file holds, in the window's words.
struct Noun {
    std::string words;
    // True where the words need "were" even when they stand alone.
    bool plural = false;
};

// Exact names come first, then the numbered ones: "morph3" gives "Macro 3 knob". A field with
// neither is named as it stands.
Noun noun_of(const std::string& field) {
    static const std::pair<std::string_view, Noun> named[] = {
        {"play", {"variation dials", true}},
        {"editor-state", {"window size"}},
        {"gain", {"output level"}},
        {"mpe", {"MPE switch"}},
        {"variation", {"active variation"}},
        {"run", {"Run switch"}},
        {"sync_daw", {"Sync to DAW switch"}},
        {"clock_sync", {"All clocks on master switch"}},
        {"g2_rate", {"Engine at 96 kHz switch"}},
    };
    for (const auto& [name, noun] : named)
        if (name == field)
            return noun;
    if (field.starts_with("morph"))
        return {"Macro " + field.substr(5) + " knob"};
    return {field}; // "patch", "tempo"
}

std::string unread_notice(const std::optional<fs::path>& aside) {
    return "The last session couldn't be read, so it starts afresh." + kept_as(aside);
}

// Names what was left out when the rest of the file was restored; the verb
// goes with what it names.
std::string dropped_notice(const std::vector<std::string>& fields,
                           const std::optional<fs::path>& aside) {
    // "gain" alone gives "output level ... was", "play" alone "variation dials ... were". "gain",
    // "mpe" and "run" give "output level, MPE switch and Run switch ... were".
    std::string named;
    bool plural = fields.size() > 1;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        // Only the last name gets "and" before it; with two names there is no comma.
        if (i > 0)
            named += i + 1 == fields.size() ? " and " : ", ";
        const Noun noun = noun_of(fields[i]);
        named += noun.words;
        plural = plural || noun.plural;
    }
    return "The last session's " + named + " couldn't be read and " + (plural ? "were" : "was") +
           " left out; the rest is restored." + kept_as(aside);
}

} // namespace

// The text is in the form that from_earlier_state reads in restore.
std::string state_of(const KelParams& params) {
    const std::vector<std::uint8_t> kept = params.shared()->bytes_to_save();
    return to_earlier_state(params, kept);
}

// False means that nothing new was saved. Callers use it only for their closing words and go on
// ending the program.
bool save_state(const KelParams& params, const std::optional<fs::path>& folder) {
    const auto dir = folder_or_data(folder);
    if (!dir)
        return false;
    std::error_code ignored;
    // The error can be passed over: if the folder isn't there, the write below fails and logs the
    // reason.
    fs::create_directories(*dir, ignored);
    const fs::path path = *dir / state_file_name;
    std::string text;
    // An exception mustn't get out, as the callers still have to end the process in order.
    try {
        text = state_of(params);
    } catch (const std::exception& e) {
        log_line(std::string("Warning: Couldn't save the app's state: ") + e.what());
        return false;
    }
    // Written beside and renamed over: nothing already there is followed or opened.
    std::string error;
    if (!write_text(path, text, &error)) {
        log_line("Warning: Couldn't save the app's state to " + path.string() + ": " + error);
        return false;
    }
    return true;
}

// Returns words for the window only when something was lost. Both a full restore and a missing
// file give none.
std::optional<std::string> restore(KelParams& params, const std::optional<fs::path>& folder) {
    const auto dir = folder_or_data(folder);
    if (!dir)
        return std::nullopt;
    const fs::path path = *dir / state_file_name;
    // A folder in the file's place reads as no saved state, never as a throw.
    auto read = rovivev::read_regular(path, std::numeric_limits<std::uintmax_t>::max(), "");
    // The second alternative is a failed read, as at a first start, so it isn't logged.
    if (read.index() == 1)
        return std::nullopt;
    const std::string& text = std::get<0>(read);
    const auto state =
        from_earlier_state({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
    // Nothing could be read, so the parameters are left untouched and the file is copied before a
    // save can replace it.
    if (!state) {
        log_line("Warning: Couldn't read the app's saved state");
        return unread_notice(keep_aside(path, text));
    }
    // What did read is applied; the whole file is kept, as the next save
    // writes the defaults in place of what was dropped.
    std::optional<std::string> notice;
    std::vector<std::string> dropped;
    for (const auto& [field, why] : state->dropped) {
        log_line("Warning: The app's saved \"" + field + "\" didn't read and is left out: " + why);
        dropped.push_back(field);
    }
    // One copy and one notice serve for all the dropped fields, so this waits until the loop has
    // named them.
    if (!dropped.empty())
        notice = dropped_notice(dropped, keep_aside(path, text));
    for (const auto& [id, value] : state->params)
        params.set_plain(id, value);
    // Comes after all the values are set, so the smoothers jump to the restored ones instead of
    // gliding there from the defaults.
    params.snap_smoothers();
    // Without extra bytes there is no window size to take over, and shared.loaded stays as it was.
    if (!state->extra)
        return notice;
    Shared& shared = *params.shared();
    const std::vector<std::uint8_t>& bytes = *state->extra;
    if (auto kept = read_kept({reinterpret_cast<const char*>(bytes.data()), bytes.size()});
        kept && kept.value().window) {
        // exchange gives back the old size, so the change counter moves only if width or height
        // really differs: going from 800 by 600 to the same size leaves it alone.
        const std::uint32_t old_w = shared.window[0].exchange(kept.value().window->width);
        const std::uint32_t old_h = shared.window[1].exchange(kept.value().window->height);
        if (old_w != kept.value().window->width || old_h != kept.value().window->height)
            shared.changes.fetch_add(1);
    }
    // The bytes are handed on whole, even if no window size could be read from them.
    std::lock_guard guard(shared.loaded.lock);
    shared.loaded.value = bytes;
    return notice;
}

} // namespace kelplugin::standalone
