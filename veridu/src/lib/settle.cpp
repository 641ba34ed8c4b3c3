// Dropping the rule bodies of a selector key that can change nothing: every
// declaration they make is set again, whatever came before, by a later body
// of the same key, or is read by nothing, or it builds on itself where no
// element reaches it. Art with thousands of rules for one class then costs
// each element of that class what its last few rules cost.

#include "veridu/style.hpp"
#include "veridu/text.hpp"

#include <array>
#include <bitset>
#include <optional>
#include <unordered_map>

namespace veridu {
namespace {

// When a declaration sets what it stands for whatever was set before; when it
// doesn't, it leaves that unchanged (it does nothing).
enum class Sure { always, paint, length, number, color, display };

struct Read {
    std::string_view name;
    std::size_t slot;
    Sure sure;
};

// Every name that the style, the shapes, the text positions and the gradient
// stops read from a declaration list, apart from those that build on their own
// value (opacity, transform, font-size), whose bodies are never dropped. A
// reader of a new name adds it here.
constexpr std::array<Read, 31> reads{{
    {"fill", 0, Sure::paint},
    {"stroke", 1, Sure::paint},
    {"stroke-width", 2, Sure::length},
    {"stroke-miterlimit", 3, Sure::number},
    {"fill-opacity", 4, Sure::always},
    {"stroke-opacity", 5, Sure::always},
    {"text-anchor", 6, Sure::always},
    {"fill-rule", 7, Sure::always},
    // Both set whether the element shows.
    {"display", 8, Sure::display},
    {"visibility", 8, Sure::always},
    {"font-weight", 9, Sure::always},
    {"stroke-linejoin", 10, Sure::always},
    {"stroke-linecap", 11, Sure::always},
    {"offset", 12, Sure::always},
    {"stop-color", 13, Sure::color},
    {"stop-opacity", 14, Sure::always},
    // Geometry and text places: the last declaration of the name counts.
    {"x", 15, Sure::always},
    {"y", 16, Sure::always},
    {"width", 17, Sure::always},
    {"height", 18, Sure::always},
    {"rx", 19, Sure::always},
    {"ry", 20, Sure::always},
    {"r", 21, Sure::always},
    {"cx", 22, Sure::always},
    {"cy", 23, Sure::always},
    {"x1", 24, Sure::always},
    {"y1", 25, Sure::always},
    {"x2", 26, Sure::always},
    {"y2", 27, Sure::always},
    {"points", 28, Sure::always},
    {"d", 29, Sure::always},
}};
constexpr std::size_t slot_count = 30;

// The slot a declaration sets whatever was set before; none when it may do
// nothing or nothing reads it.
std::optional<std::size_t> sets(std::string_view name, std::string_view raw) {
    for (const Read& r : reads) {
        if (r.name != name)
            continue;
        std::string_view v = trimmed(raw);
        bool sure = true;
        switch (r.sure) {
        case Sure::always:
            break;
        case Sure::paint:
            sure = paint(v).has_value();
            break;
        case Sure::length:
            sure = length(v, 1, 1).has_value();
            break;
        case Sure::number:
            sure = number(v).has_value();
            break;
        case Sure::color:
            sure = color(v).has_value();
            break;
        case Sure::display:
            sure = v == "none";
            break;
        }
        return sure ? std::optional(r.slot) : std::nullopt;
    }
    return std::nullopt;
}

} // namespace

void settle(Rules& rules) {
    // A body shared by many selectors is read once.
    std::unordered_map<const RuleBody*, std::bitset<slot_count>> known;
    auto slots_of = [&](const RuleBody& body) {
        auto [at, fresh] = known.try_emplace(&body);
        if (fresh)
            for (const auto& [name, value] : body.declarations)
                if (auto slot = sets(name, value))
                    at->second.set(*slot);
        return at->second;
    };
    for (auto& [key, runs] : rules) {
        std::bitset<slot_count> set;
        std::size_t building = 0;
        std::vector<RuleRun> kept;
        for (auto it = runs.rbegin(); it != runs.rend(); ++it) {
            const RuleBody& body = *it->body;
            if (!body.settles) {
                // Of the bodies that build on themselves an element takes
                // only the last few: those before them are never reached.
                if (building < most_building)
                    kept.push_back(*it);
                building += it->times;
                continue;
            }
            // Kept when it sets what nothing later in the key sets again.
            const std::bitset<slot_count> mine = slots_of(body);
            if ((mine & ~set).any())
                kept.push_back(*it);
            set |= mine;
        }
        if (kept.size() < runs.size())
            runs.assign(kept.rbegin(), kept.rend());
    }
}

} // namespace veridu
