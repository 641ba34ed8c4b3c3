// The name checks of the make-module dialog and the writing of a new module
// file.

#include "kelplugin/editor/patch/making.hpp"

#include "kelplugin/files.hpp"
#include "kelplugin/log.hpp"
#include "kelplugin/text.hpp"

#include <algorithm>
#include <system_error>

namespace kelplugin::editor::patch {

namespace {

using rovivev::composite::CompositeDef;

bool named(std::string_view n, std::span<const CompositeDef> defs) {
    return std::any_of(defs.begin(), defs.end(),
                       [&](const CompositeDef& d) { return d.name == n; });
}

// Only files that hold a definition have a module name to compare; for the others
// save_name_problem still looks at the file name.
bool named(std::string_view n, std::span<const LibraryFile> folder) {
    return std::any_of(folder.begin(), folder.end(), [&](const LibraryFile& f) {
        const auto* def = std::get_if<CompositeDef>(&f.outcome);
        return def && def->name == n;
    });
}

// Changes ASCII letters only and leaves the bytes of other UTF-8 characters alone, so "É" and "é"
// stay different.
char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool same_ignoring_case(std::string_view a, std::string_view b) {
    // The sizes are compared first because std::equal reads as many characters from b as a has.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) { return lower(x) == lower(y); });
}

// Control characters U+0000..U+001F and U+007F..U+009F, read as UTF-8.
bool has_control(std::string_view s) {
    for (std::size_t i = 0; i < s.size(); ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x20 || c == 0x7F)
            return true;
        // In UTF-8, U+0080 to U+009F are C2 followed by 80 to 9F. So C2 85 is a control character,
        // while C2 A0, the no-break space, passes.
        if (c == 0xC2 && i + 1 < s.size()) {
            const auto d = static_cast<unsigned char>(s[i + 1]);
            if (d >= 0x80 && d <= 0x9F)
                return true;
        }
    }
    return false;
}

// Compares each name with those before it and reports the first repeat: in A, B, A the third name
// matches the first. Case counts.
std::optional<std::string> twice(std::string_view group, const std::vector<std::string>& names) {
    for (std::size_t i = 0; i < names.size(); ++i)
        for (std::size_t j = 0; j < i; ++j)
            if (names[i] == names[j])
                return "Two of its " + std::string(group) + " are named " + names[i] +
                       ". Give each a name of its own.";
    return std::nullopt;
}

} // namespace

// Pairs each ticked item with the label of the same index, in list order. An empty label is passed
// on as it is.
std::vector<rovivev::composite::Pick> Making::shown() const {
    std::vector<rovivev::composite::Pick> out;
    for (std::size_t i = 0; i < std::min(items.size(), labels.size()); ++i)
        if (items[i].shown)
            out.push_back({items[i].key, labels[i]});
    return out;
}

// Knobs and modes go into one list, so a knob and a mode both called "Rate" clash, whereas an
// input and an output may share a name. Inputs are checked first, then outputs, then controls, and
// only the first clash is reported.
std::optional<std::string> named_twice(const CompositeDef& def) {
    std::vector<std::string> inputs, outputs, controls;
    for (const auto& i : def.inputs)
        inputs.push_back(i.name);
    for (const auto& o : def.outputs)
        outputs.push_back(o.name);
    for (const auto& k : def.params)
        controls.push_back(k.name);
    for (const auto& m : def.modes)
        controls.push_back(m.name);
    if (auto t = twice("inputs", inputs))
        return t;
    if (auto t = twice("outputs", outputs))
        return t;
    return twice("controls", controls);
}

std::string default_module_name(std::span<const CompositeDef> patch_defs,
                                std::span<const LibraryFile> folder) {
    std::string name = "Module";
    // Numbering starts at 2, as the plain name counts as the first: with "Module" and "Module 2"
    // taken, the result is "Module 3". A name must be free in both the patch and the folder.
    for (int n = 2; named(name, patch_defs) || named(name, folder); ++n)
        name = "Module " + std::to_string(n);
    return name;
}

// Returns the first problem as text for the user, or nothing when the name can be used. The form
// of the name is checked before the clashes.
std::optional<std::string> save_name_problem(std::string_view n,
                                             std::span<const CompositeDef> patch_defs,
                                             std::span<const LibraryFile> folder) {
    if (n.empty())
        return "Give it a name.";
    if (n.find_first_of("/\\:*?\"<>|") != std::string_view::npos || has_control(n))
        return "A name can't have / \\ : * ? \" < > | in it.";
    const std::string file = std::string(n) + ".json";
    // A clash is either a module with this exact name or a file whose name differs at most in
    // ASCII case. "Lead" is refused next to lead.json whatever the module inside is called, since
    // some file systems treat the two as one file.
    const bool in_folder =
        named(n, folder) || std::any_of(folder.begin(), folder.end(), [&](const LibraryFile& f) {
            return same_ignoring_case(f.name, file);
        });
    if (in_folder)
        return "Your modules folder has a module named " + std::string(n) + " already.";
    if (named(n, patch_defs))
        return "This patch has a module named " + std::string(n) + " already.";
    return std::nullopt;
}

std::optional<std::string> write_new_module(const std::filesystem::path& folder,
                                            std::string_view name, std::string_view text,
                                            bool& clash) {
    // Cleared first, so a return before the write doesn't leave the caller with an old value.
    clash = false;
    const std::optional<std::string> file = rovivev::composite::file_name(name);
    if (!file)
        return std::string("not a file name");
    const std::filesystem::path path = folder / *file;
    std::error_code ec;
    // A folder that is already there is not an error, so this also serves the usual case.
    std::filesystem::create_directories(folder, ec);
    // The file is written only if the folder could be made; otherwise the folder's error is the
    // result.
    std::optional<std::string> error = ec ? ec.message() : write_new_file(path, text, clash);
    // A clash is left out of the log, since the caller learns of it through the flag and can tell
    // it from a failed write.
    if (error && !clash)
        log_line("Warning: Couldn't keep the module in " +
                 kelplugin::text::lossy_utf8(path.native()) + ": " + *error);
    return error;
}

} // namespace kelplugin::editor::patch
