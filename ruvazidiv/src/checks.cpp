/*
 * Decides whether module names and interfaces are acceptable, answering nothing when they are and
 * otherwise a phrase for the first fault found. Interface::problem checks the module name, then
 * the maker, the counts and the knobs, while the kind checks split a name and put
 * name_part_problem's phrase after the text it concerns. The order matters, because later steps
 * rely on earlier ones, such as a part not being empty or a name splitting in two.
 */
#include "ruvazidiv/interface.hpp"
#include "ruvazidiv/names.hpp"
#include "text.hpp"

#include <cmath>

namespace ruvazidiv {

namespace {

constexpr std::size_t max_inputs = 64;
constexpr std::size_t max_outputs = 64;
constexpr std::size_t max_params = 256;
constexpr std::size_t max_name_length = 40;

bool refused_character(std::string_view part) {
    constexpr std::string_view refused = "/\\:*?\"<>|";
    for (std::size_t i = 0; i < part.size(); ++i) {
        // Without the cast, a platform with signed char would see the bytes of non-ASCII letters
        // as negative, and so as control characters below 0x20.
        auto b = static_cast<unsigned char>(part[i]);
        if (b < 0x20 || b == 0x7F || refused.find(part[i]) != std::string_view::npos)
            return true;
        // U+0080 to U+009F: C2 80 to C2 9F.
        if (b == 0xC2 && i + 1 < part.size()) {
            auto next = static_cast<unsigned char>(part[i + 1]);
            if (next >= 0x80 && next <= 0x9F)
                return true;
        }
    }
    return false;
}

// Windows keeps these names for devices, whatever extension follows.
bool device_name(std::string_view part) {
    // Only the text before the first dot counts, so "con.tar.gz" and "Aux .txt" are both refused.
    std::string base(text::trim_end(part.substr(0, part.find('.'))));
    for (char& c : base)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    if (base == "CON" || base == "PRN" || base == "AUX" || base == "NUL")
        return true;
    // COM1 is refused, but COM10 has five characters and passes.
    return base.size() == 4 && (base.starts_with("COM") || base.starts_with("LPT")) &&
           base[3] >= '0' && base[3] <= '9';
}

std::optional<std::string> knob_problem(const Param& p) {
    // A number too large for a float arrives from read_f64_as_f32 as an infinity, and this is the
    // test that refuses it.
    const bool finite =
        std::isfinite(p.min) && std::isfinite(p.max) && std::isfinite(p.default_value);
    if (!finite || !(p.min <= p.max) || !(p.min <= p.default_value) || !(p.default_value <= p.max))
        return "its knob " + p.name + " has a range that doesn't hold its default";
    const std::string names = "its knob " + p.name + " has names that don't match its positions";
    const std::string unknown = "its knob " + p.name + " has a scaling the plugin doesn't know";
    if (p.scaling == "enum") {
        // Positions run from 0 to max, so a max of 2 needs exactly three labels. A knob without
        // labels skips this test.
        const float positions = p.max + 1.0f;
        if (!p.labels.empty() &&
            (p.min != 0.0f || positions != static_cast<float>(p.labels.size())))
            return names;
        return std::nullopt;
    }
    if (p.scaling == "lin")
        return p.labels.empty() ? std::nullopt : std::optional(names);
    if (p.scaling == "exp") {
        // An exp range has to start above zero; one that starts at 0 gets the same message as an
        // unknown scaling.
        if (!(p.min > 0.0f))
            return unknown;
        return p.labels.empty() ? std::nullopt : std::optional(names);
    }
    return unknown;
}

} // namespace

std::optional<std::string> name_part_problem(std::string_view part) {
    // Has to come first, since front() and back() below are undefined on an empty text.
    if (part.empty())
        return "it's empty";
    if (text::scalar_count(part) > max_name_length)
        return "it's longer than " + std::to_string(max_name_length) + " characters";
    if (refused_character(part))
        return "it has one of / \\ : * ? \" < > |";
    if (part.front() == ' ' || part.front() == '.' || part.back() == ' ' || part.back() == '.')
        return "it starts or ends with a space or a dot";
    if (device_name(part))
        return "Windows keeps that name for a device";
    return std::nullopt;
}

std::optional<std::string> native_kind_problem(std::string_view kind) {
    // native/A/B/C doesn't split and is refused here. native//B does split, with an empty maker
    // that name_part_problem then refuses.
    auto parts = split_native(kind);
    if (!parts)
        return "its module is named " + text::quoted(kind) +
               ": a compiled module is native/<Vendor>/<Name>";
    if (auto p = name_part_problem(parts->maker))
        return "its maker's name in " + text::quoted(kind) + ": " + *p;
    if (auto p = name_part_problem(parts->name))
        return "its name in " + text::quoted(kind) + ": " + *p;
    return std::nullopt;
}

std::optional<std::string> module_kind_problem(std::string_view kind) {
    constexpr std::string_view faust = "faust/";
    if (!kind.starts_with(faust))
        return native_kind_problem(kind);
    // Everything after the prefix is one name, so faust/a/b fails on its second slash.
    if (auto p = name_part_problem(kind.substr(faust.size())))
        return "its name in " + text::quoted(kind) + ": " + *p;
    return std::nullopt;
}

std::optional<std::string> Interface::problem() const {
    if (auto p = native_kind_problem(module))
        return p;
    // Has a value, because native_kind_problem has already split the same text. An empty vendor
    // makes no claim to compare, and a filled one may differ from the maker in letter case.
    auto parts = split_native(module);
    if (!vendor.empty() && !same_name(vendor, parts->maker))
        return "it says it's made by " + text::quoted(vendor) + ", but its name says " +
               text::quoted(parts->maker);
    if (inputs.size() > max_inputs || outputs.size() > max_outputs || params.size() > max_params)
        return "it has too many jacks or knobs (at most " + std::to_string(max_inputs) + " and " +
               std::to_string(max_params) + ")";
    for (const Param& p : params)
        if (auto problem = knob_problem(p))
            return problem;
    return std::nullopt;
}

} // namespace ruvazidiv
