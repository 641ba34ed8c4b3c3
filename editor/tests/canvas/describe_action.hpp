/*
 * Turns one action into a line of text, so a test can compare actions as strings and a mismatch is
 * readable. A visitor over the action's variant writes the kind's name and then chosen fields,
 * separated by spaces. Kinds without a branch of their own come out as "kind" and their index in
 * the variant, so reordering the alternatives changes that text.
 */
#pragma once

// An action the canvas pushed, in a few words, for comparing in test tables.

#include "kelplugin/editor/patch/action.hpp"

#include <sstream>
#include <string>
#include <type_traits>
#include <variant>

namespace canvas_test {

inline std::string describe(const kelplugin::editor::patch::Action& a) {
    using kelplugin::editor::patch::Action;
    // The stream's default format keeps six significant digits, so amounts that differ only beyond
    // the sixth give equal text.
    std::ostringstream out;
    std::visit(
        [&](const auto& k) {
            using T = std::decay_t<decltype(k)>;
            if constexpr (std::is_same_v<T, Action::SharedAmount>)
                out << "SharedAmount " << k.cable << ' ' << k.amount << (k.final ? " final" : "");
            else if constexpr (std::is_same_v<T, Action::RemoveCables>) {
                // Ids are written in the order the action holds them: 4 then 2 gives "RemoveCables
                // 4 2", which does not match "RemoveCables 2 4".
                out << "RemoveCables";
                for (auto c : k.cables)
                    out << ' ' << c;
            } else if constexpr (std::is_same_v<T, Action::Move>)
                out << "Move " << k.module;
            else if constexpr (std::is_same_v<T, Action::MoveGroup>) {
                out << "MoveGroup";
                for (auto m : k.modules)
                    out << ' ' << m;
            } else if constexpr (std::is_same_v<T, Action::Connect>)
                out << "Connect " << k.cable.from << ':' << k.cable.from_port << " > " << k.cable.to
                    << ':' << k.cable.to_port << " amount " << k.cable.amount << " colour "
                    << (k.cable.color ? int{*k.cable.color} : -1);
            else if constexpr (std::is_same_v<T, Action::SetMode>)
                out << "SetMode " << k.module << ' ' << k.mode << ' ' << int{k.value};
            else if constexpr (std::is_same_v<T, Action::Delete>) {
                out << "Delete";
                for (auto m : k.modules)
                    out << ' ' << m;
            } else if constexpr (std::is_same_v<T, Action::Rename>)
                out << "Rename " << k.module << ' ' << k.name;
            else if constexpr (std::is_same_v<T, Action::Swap>)
                out << "Swap " << k.module << ' ' << k.spec->kind;
            else if constexpr (std::is_same_v<T, Action::SwapForComposite>)
                out << "SwapForComposite " << k.module << ' ' << k.definition.name;
            else
                out << "kind " << Action::Kind(k).index();
        },
        a.kind);
    return out.str();
}

} // namespace canvas_test
