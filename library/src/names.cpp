#include "kelplugin/library/install.hpp"
#include "kelplugin/text.hpp"

#include "rovivev/patch/patch.hpp"

#include <algorithm>

namespace kelplugin::library {

namespace {

constexpr std::size_t longest_name = 80;
constexpr unsigned deepest = 16;

// The length of the UTF-8 sequence that starts with `lead`.
std::size_t sequence(unsigned char lead) {
    return lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : 4;
}

bool reserved(std::string_view name) {
    std::string stem = text::ascii_upper(name.substr(0, name.find('.')));
    if (stem == "CON" || stem == "PRN" || stem == "AUX" || stem == "NUL")
        return true;
    return stem.size() == 4 && (stem.starts_with("COM") || stem.starts_with("LPT")) &&
           stem[3] >= '0' && stem[3] <= '9';
}

} // namespace

std::string file_name(std::string_view name, std::string_view fallback) {
    const std::string valid = text::lossy_utf8(name);
    std::string out;
    std::size_t chars = 0;
    for (std::size_t i = 0; i < valid.size() && chars < longest_name; ++chars) {
        auto c = static_cast<unsigned char>(valid[i]);
        std::size_t n = std::min(sequence(c), valid.size() - i);
        // Whole characters only, and as many as the file system takes with
        // the numbers the install may add.
        if (out.size() + n > longest_file_name)
            break;
        // C1 controls are U+0080 to U+009F: C2 80 to C2 9F.
        bool control = c < 0x20 || c == 0x7f ||
                       (c == 0xc2 && n == 2 && static_cast<unsigned char>(valid[i + 1]) <= 0x9f);
        bool bad = control || std::string_view("\"*/:<>?\\|").find(static_cast<char>(c)) !=
                                  std::string_view::npos;
        if (bad)
            out += '-';
        else
            out.append(valid, i, n);
        i += n;
    }
    std::string trimmed(text::trim(out));
    while (!trimmed.empty() && trimmed.back() == '.')
        trimmed.pop_back();
    trimmed = std::string(text::trim(trimmed));
    if (trimmed.empty())
        return std::string(fallback);
    if (reserved(trimmed))
        trimmed += '-';
    return trimmed;
}

bool is_clavias(std::string_view sha256, std::span<const std::string_view> table) {
    return std::binary_search(table.begin(), table.end(), sha256);
}

namespace {

// A table is a WAV file, the only kind of file a module reads from the modules
// folder by its "file". Every other name a scanner or reader of that folder
// might take up (Faust scripts and libraries, composites, module libraries,
// packages, bundles, signatures) is thus never a table.
bool table_file(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    return dot != 0 && dot != std::string_view::npos &&
           text::ascii_lower(name.substr(dot)) == ".wav";
}

} // namespace

Result<fs::path> table_place(const fs::path& modules, std::string_view relative) {
    auto refuse = [&] {
        return rovivev::fail(
            Error::refused("bad_file_path", "\"" + std::string(relative) +
                                                "\" isn't a table's path in the modules folder."));
    };
    fs::path place = modules;
    std::size_t parts = 0;
    std::size_t start = 0;
    for (;;) {
        std::size_t slash = relative.find('/', start);
        std::string_view part = relative.substr(start, slash - start);
        if (++parts > 3 || part.empty() || part == "." || part == ".." ||
            part.size() > longest_file_name ||
            part.find_first_of(std::string_view(":\\\0", 3)) != std::string_view::npos ||
            !text::valid_utf8(part) || text::trim(part).size() != part.size())
            return refuse();
        // The native host scans "native" for module libraries.
        if (parts == 1 && slash != std::string_view::npos && text::ascii_lower(part) == "native")
            return refuse();
        place /= std::string(part);
        if (slash == std::string_view::npos) {
            if (!table_file(part))
                return refuse();
            return place;
        }
        start = slash + 1;
    }
}

void tables_of(std::span<const rovivev::patch::ModuleInst> modules,
               std::span<const rovivev::composite::CompositeDef> defs, unsigned depth,
               std::set<std::string>& files) {
    for (const auto& m : modules) {
        if (m.file && m.kind != "kel/Sampler" && m.kind != "kel/Grains")
            files.insert(*m.file);
        if (depth < deepest && rovivev::composite::is_composite(m))
            if (const auto* def = rovivev::composite::find(defs, m.kind))
                tables_of(def->modules, def->composites, depth + 1, files);
    }
}

} // namespace kelplugin::library
