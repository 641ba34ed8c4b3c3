/*
 * Holds the working parts of a composite definition: its kind string and cached spec, lookups for
 * its endpoint names and panel spots, and the rules for names. A definition is addressed by kind,
 * a prefix plus its name, which kind builds and find takes apart again. CompositeDef::spec makes
 * the spec on first use and keeps it in a SpecCell, and rename clears that cell.
 */
#include "rovivev/composite/composite.hpp"
#include "rovivev/composite/lookup.hpp"

#include <algorithm>

namespace rovivev::composite {

std::string_view custom() {
    return "custom";
}

// Stores s if the cell is still empty, and otherwise returns what another thread put there first.
// Every caller thus ends up with the same pointer.
const spec::Spec* SpecCell::fill(const spec::Spec* s) const {
    const spec::Spec* expected = nullptr;
    if (spec_.compare_exchange_strong(expected, s, std::memory_order_acq_rel))
        return s;
    return expected;
}

std::string CompositeDef::kind() const {
    std::string k(kind_prefix);
    k += name;
    return k;
}

void CompositeDef::rename(std::string new_name) {
    name = std::move(new_name);
    // The kept spec was made under the old name, so the next call to spec has to make a new one.
    kept.clear();
}

const spec::Spec* CompositeDef::spec() const {
    if (const spec::Spec* s = kept.get())
        return s;
    const spec::Spec* made = make_spec(*this);
    // A failed make is not stored, so a later call tries again.
    return made != nullptr ? kept.fill(made) : nullptr;
}

// Maps an inner endpoint to the name it has on the composite, or nothing if it is not exposed. The
// view points into this definition's own string and is valid only while that stays unchanged.
std::optional<std::string_view> CompositeDef::name_of(const Endpoint& e) const {
    const Jack jack{e.module, e.index};
    switch (e.kind) {
    case Endpoint::Kind::Input:
        for (const Input& in : inputs)
            if (std::find(in.to.begin(), in.to.end(), jack) != in.to.end())
                return in.name;
        break;
    case Endpoint::Kind::Output:
        for (const Output& out : outputs)
            if (out.from == jack)
                return out.name;
        break;
    case Endpoint::Kind::Knob:
    case Endpoint::Kind::Mode:
        for (const Control& c : e.kind == Endpoint::Kind::Knob ? params : modes)
            if (c.module == e.module && c.index == e.index)
                return c.name;
        break;
    }
    return std::nullopt;
}

std::optional<std::pair<float, float>> Layout::at(std::span<const Spot> spots,
                                                  std::uint64_t index) {
    for (const Spot& s : spots)
        if (s.index == index)
            return std::pair{s.x, s.y};
    return std::nullopt;
}

// Moves the spot with this index or appends one, so repeated calls keep one spot per index.
void Layout::put(std::vector<Spot>& spots, std::uint64_t index, float x, float y) {
    for (Spot& s : spots)
        if (s.index == index) {
            s.x = x;
            s.y = y;
            return;
        }
    spots.push_back(Spot{index, x, y});
}

const CompositeDef* find(std::span<const CompositeDef> defs, std::string_view kind) {
    // This test comes before substr, which throws if the kind is shorter than the prefix.
    if (!is_composite_kind(kind))
        return nullptr;
    std::string_view name = kind.substr(kind_prefix.size());
    for (const CompositeDef& d : defs)
        if (d.name == name)
            return &d;
    return nullptr;
}

CompositeDef* find(std::vector<CompositeDef>& defs, std::string_view kind) {
    return const_cast<CompositeDef*>(find(std::span<const CompositeDef>(defs), kind));
}

std::string instance_title(std::string_view name) {
    std::string t(name);
    // "Osc2" becomes "Osc2-", so a number put after it gives "Osc2-3" and not "Osc23". The empty
    // test guards back().
    if (!t.empty() && t.back() >= '0' && t.back() <= '9')
        t += '-';
    return t;
}

std::optional<std::string> file_name(std::string_view name) {
    if (name.empty() || name == "." || name == "..")
        return std::nullopt;
    for (char ch : name) {
        // Where char is signed, bytes of 0x80 and up would be negative and fail the test below;
        // unsigned, UTF-8 text passes.
        unsigned char c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c == 0x7F)
            return std::nullopt;
        switch (c) {
        case '/':
        case '\\':
        case ':':
        case '*':
        case '?':
        case '"':
        case '<':
        case '>':
        case '|':
            return std::nullopt;
        default:
            break;
        }
    }
    std::string f(name);
    f += ".json";
    return f;
}

} // namespace rovivev::composite
