/*
 * Describes patch edits as plain values: one small struct per kind of edit, wrapped in a variant
 * so that a single list can hold different kinds in the order they were requested. Modules, knobs
 * and cables are referred to by number, so a number has to be still valid when its action's turn
 * comes, after the earlier actions in the list. Texts, definitions and clips are held by value and
 * travel with the action; module specs are only pointed at.
 */
#pragma once

// One edit command of the patch view. Widgets append actions to the frame's
// list; the view applies them after the canvas in list order (PatchView::apply),
// the one place that keeps undo, the saved state and the rebuild decision.

#include "rovivev/composite/composite.hpp"
#include "rovivev/patch/patch.hpp"
#include "rovivev/spec/spec.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace kelplugin::editor::patch {

using rovivev::patch::Area;

// A cell of an area's grid: x in 1/17 column (0..2175), row 0..127.
struct Cell {
    // 128 columns of 17 steps give 0..2175, so column 3 starts at x = 51. The type holds larger
    // values too; whoever fills the cell keeps the range.
    std::uint16_t x = 0;
    std::uint8_t row = 0;
    bool operator==(const Cell&) const = default;
};

// A destination of a cable end: a knob index or an input port.
using rovivev::patch::Destination;

struct Action {
    struct Add {
        // Not owned: the spec has to outlive the action until the list has been applied.
        const rovivev::spec::Spec* spec = nullptr;
        Area area = Area::voice;
        Cell place;
    };
    struct AddComposite {
        rovivev::composite::CompositeDef definition;
        Area area = Area::voice;
        Cell place;
    };
    struct Swap {
        const rovivev::spec::Spec* spec = nullptr;
        std::uint32_t module = 0;
    };
    struct SwapForComposite {
        rovivev::composite::CompositeDef definition;
        std::uint32_t module = 0;
    };
    struct Delete {
        std::vector<std::uint32_t> modules;
    };
    struct MakeModule {
        std::vector<std::uint32_t> modules;
        rovivev::composite::CompositeDef definition;
    };
    struct TakeApart {
        std::uint32_t module = 0;
    };
    struct Arrange {
        std::uint32_t module = 0;
    };
    struct CompositePanel {
        std::string kind;
        std::optional<rovivev::composite::Layout> layout; // none: the automatic panel
    };
    // The module comes first and the macro last, the reverse of RemoveMorph, so take care with
    // positional initialisers.
    struct OntoMacro {
        std::uint32_t module = 0;
        std::uint64_t knob = 0;
        std::uint8_t macro = 0;
    };
    struct RemoveMorph {
        std::uint8_t macro = 0;
        std::uint32_t module = 0;
        std::uint64_t knob = 0;
    };
    struct MorphRange {
        std::uint8_t macro = 0;
        std::uint32_t module = 0;
        std::uint64_t knob = 0;
        float range = 0.0f;
    };
    // Has the same fields as MorphRange; only the type tells the two edits apart.
    struct MacroRange {
        std::uint8_t macro = 0;
        std::uint32_t module = 0;
        std::uint64_t knob = 0;
        float range = 0.0f;
    };
    struct MacroName {
        std::uint8_t macro = 0;
        std::string name;
    };
    struct Rename {
        std::uint32_t module = 0;
        std::string name;
    };
    struct SetText {
        std::uint32_t module = 0;
        std::string text;
    };
    struct SetTextLive {
        std::uint32_t module = 0;
        std::string text;
    };
    struct LearnTarget {
        std::optional<rovivev::patch::ParamRef> target; // none stops MIDI learn
    };
    struct Learn {
        std::uint8_t controller = 0;
        rovivev::patch::ParamRef target;
    };
    struct Forget {
        rovivev::patch::ParamRef target;
    };
    struct Paste {
        // A whole patch by value, so replacing the process-wide clip text does not change a paste
        // already in the list.
        rovivev::patch::Patch clip;
        Area area = Area::voice;
        Cell place;
    };
    struct CopyVariation {
        std::uint64_t from = 0;
        std::uint64_t to = 0;
    };
    struct VoiceSettings {
        rovivev::patch::VoiceMode mode = rovivev::patch::VoiceMode::poly;
        std::uint8_t count = 0;
    };
    struct Move {
        std::uint32_t module = 0;
        Cell place;
    };
    struct Splice {
        std::uint32_t module = 0;
        std::uint32_t after = 0;
        Cell place;
    };
    struct MoveGroup {
        std::vector<std::uint32_t> modules;
        Cell place;
    };
    struct Connect {
        rovivev::patch::CableSpec cable;
    };
    struct MoveCable {
        std::uint64_t cable = 0;
        std::uint32_t module = 0;
        Destination to;
    };
    struct Amount {
        std::uint64_t cable = 0;
        // Stored as given; the limit of -4..4 and the not-a-number rule are in clamp_amount.
        float amount = 0.0f;
        bool final = false;
    };
    struct SharedAmount {
        std::uint64_t cable = 0;
        float amount = 0.0f;
        bool final = false;
    };
    struct RemoveCables {
        std::vector<std::uint64_t> cables;
    };
    struct SetMode {
        std::uint32_t module = 0;
        std::uint64_t mode = 0;
        std::uint8_t value = 0;
    };
    struct TableFile {
        std::uint32_t module = 0;
        std::uint64_t variation = 0;
        std::optional<std::string> file;
    };
    struct SetFile {
        std::uint32_t module = 0;
        std::optional<std::string> file;
    };
    // Carries no data, the type is the command. Being in the same list gives it a definite place
    // among the frame's other edits.
    struct Undo {};
    struct Redo {};

    // The alternatives in kind order, 0 (Add) to 35 (Redo).
    using Kind =
        std::variant<Add, AddComposite, Swap, SwapForComposite, Delete, MakeModule, TakeApart,
                     Arrange, CompositePanel, OntoMacro, RemoveMorph, MorphRange, MacroRange,
                     MacroName, Rename, SetText, SetTextLive, LearnTarget, Learn, Forget, Paste,
                     CopyVariation, VoiceSettings, Move, Splice, MoveGroup, Connect, MoveCable,
                     Amount, SharedAmount, RemoveCables, SetMode, TableFile, SetFile, Undo, Redo>;
    Kind kind;

    // Not explicit, so a widget can append an Action::Delete directly. The constraint keeps this
    // template from capturing the copy of a non-const Action, which a bare T&& would match better
    // than the copy constructor.
    template <class T>
    requires std::is_constructible_v<Kind, T&&> Action(T&& value) : kind(std::forward<T>(value)) {}
};

// Catches an alternative added or dropped, but not a reordering: swapping Undo and Redo keeps 36
// while exchanging kind numbers 34 and 35.
static_assert(std::variant_size_v<Action::Kind> == 36);

} // namespace kelplugin::editor::patch
