// Each action kind applied to the fixture patch: whether it is an edit (one
// undo step, a kept patch), whether it wants a rebuild, and the message.

#include "kelplugin/editor/patch/layout.hpp"
#include "view_fixture.hpp"

#include "rovivev/composite/composite.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include <functional>

using namespace kelplugin::editor::patch;
using rovivev::patch::CableSpec;
using rovivev::patch::Destination;
using rovivev::patch::ParamRef;
using rovivev::patch::Patch;
using view_test::Fixture;

namespace {

using Setup = std::function<void(Fixture&, Patch&)>;
using Make = std::function<Action(Fixture&, const Patch&)>;
using Check = std::function<void(const PatchView&, const Patch& before, kelplugin::Shared&)>;

// One row of the table. The setup changes the patch before it is copied for comparison, the action
// is then made from that copy, and the check runs last. A row that names no message demands that
// the status stays empty.
struct Case {
    const char* name;
    Setup setup;
    Make action;
    bool edit;
    // Counts only together with edit: the loop expects a rebuild for edit && rebuild, so true on a
    // row that is no edit still expects none.
    bool rebuild;
    std::optional<std::string> message = std::nullopt;
    Check check = nullptr;
};

// Looks a module up for a check. A missing id is reported as a failure, and a static empty module
// is returned so that the check can go on reading fields instead of following a null pointer.
// EXPECT is used because ASSERT cannot leave a function that returns a value.
const rovivev::patch::ModuleInst& module(const PatchView& v, std::uint32_t id) {
    static const rovivev::patch::ModuleInst none;
    const rovivev::patch::ModuleInst* m = v.patch->find(id);
    EXPECT_NE(m, nullptr) << "module " << id;
    return m != nullptr ? *m : none;
}

// A definition of the patch's OscB alone, named `name`.
rovivev::composite::CompositeDef solo(const Patch& p, std::string name = "Solo") {
    return p.define_named(name, "custom", std::vector<std::uint32_t>{4}, {}, 0);
}

// The OscB grouped into a composite instance; its id.
std::uint32_t group_solo(Patch& p) {
    // The definition is built from the patch as it stands before group changes it. The result is
    // dereferenced at once, so module 4 must still be in the patch when this is called.
    return *p.group(solo(p), std::vector<std::uint32_t>{4});
}

// Finds the grouped module again by looking for the first composite, because a setup has no way to
// hand the id from group_solo on to the action. Gives 0 when the patch holds none.
std::uint32_t composite_id(const Patch& p) {
    for (const auto& m : p.modules)
        if (rovivev::composite::is_composite(m))
            return m.id;
    return 0;
}

// Empties the queue of amount edits and returns how many were waiting, so a row can ask only once;
// a second call would find nothing.
std::size_t drain(kelplugin::Shared& shared) {
    std::size_t n = 0;
    kelplugin::AmountEdit e;
    while (shared.amounts.pop(e))
        ++n;
    return n;
}

// A callable that does nothing rather than an empty std::function: the loop calls every setup
// without testing it, and an empty one would throw std::bad_function_call.
const Setup none = [](Fixture&, Patch&) {};
// For actions whose values are known when the table is built. The value is captured by copy and
// the fixture and patch are ignored; rows that need a spec or a part of the patch write their own
// lambda.
template <class T> Make make(T value) {
    return [value](Fixture&, const Patch&) { return Action(value); };
}

// The rows lean on the fixture's numbering and wiring. Voice modules 1 to 4 are in use, so a new
// one gets id 5, and the next module in the FX area gets 258. The patch begins with five cables,
// indexes 0 to 4, which is where the cable counts in the checks come from.
std::vector<Case> cases() {
    return {
        {"add pushes the column down", none,
         [](Fixture& f, const Patch&) {
             return Action(Action::Add{&f.spec("kel/LFO"), Area::voice, {0, 0}});
         },
         true, true, std::nullopt,
         [](const PatchView& v, const Patch&, kelplugin::Shared&) {
             EXPECT_EQ(v.focused, std::optional<std::uint32_t>(5));
             EXPECT_EQ(module(v, 5).name, "LFO2");
             // The new panel's rows, then the oscillator's, push the column down.
             const std::uint8_t lfo = span_of(*v.patch, module(v, 5));
             EXPECT_EQ(module(v, 1).row(), lfo);
             // Positions add up from the top: if the LFO spanned 3 rows and module 1 spanned 4,
             // module 1 would start at row 3 and module 2 at row 7.
             EXPECT_EQ(module(v, 2).row(), lfo + span_of(*v.patch, module(v, 1)));
             // The loop opens the menu before each action, so this shows that adding closes it.
             EXPECT_FALSE(v.add_menu_open);
         }},
        {"add legacy takes the type's title", none,
         [](Fixture& f, const Patch&) {
             return Action(Action::Add{&f.spec("OscB"), Area::voice, {51, 0}});
         },
         true, true, std::nullopt,
         [](const PatchView& v, const Patch&, kelplugin::Shared&) {
             EXPECT_EQ(module(v, 5).name, "OscB2");
         }},
        {"add composite", none,
         [](Fixture&, const Patch& p) {
             return Action(Action::AddComposite{solo(p, "Osc2"), Area::voice, {51, 0}});
         },
         true, true, std::nullopt,
         [](const PatchView& v, const Patch&, kelplugin::Shared&) {
             EXPECT_EQ(module(v, 5).kind, "composite/Osc2");
             // Osc2 already ends in a digit and gets a dash before its number, while Solo becomes
             // plain Solo1 in the swap for a composite below.
             EXPECT_EQ(module(v, 5).name, "Osc2-1");
             EXPECT_EQ(v.selection, std::vector<std::uint32_t>{5});
             EXPECT_EQ(v.focused, std::optional<std::uint32_t>(5));
         }},
        {"add composite of a missing kind", none,
         [](Fixture&, const Patch& p) {
             (void)p;
             // The definition is well formed but built on a kind that cannot be found. The add is
             // refused as a whole: the patch stays as it was and only the message appears.
             rovivev::composite::CompositeDef def;
             def.name = "Gone";
             def.modules.push_back({.kind = "kel/Gone", .id = 1});
             def.params.push_back({.name = "Knob", .module = 1, .index = 0});
             return Action(Action::AddComposite{def, Area::voice, {51, 0}});
         },
         false, true, "A module it's made of isn't here (a scripted one not loaded?)."},
        {"swap losing one cable",
         [](Fixture&, Patch& p) {
             // The higher index goes first; erasing cable 1 first would shift the others down and
             // make index 3 mean a different cable.
             p.cables.erase(p.cables.begin() + 3);
             p.cables.erase(p.cables.begin() + 1);
         },
         [](Fixture& f, const Patch&) {
             return Action(Action::Swap{&f.spec("kel/Mixer"), 1});
         },
         true, true, "A cable had no jack to go to and was removed.",
         [](const PatchView& v, const Patch&, kelplugin::Shared&) {
             // Module 1 carried the numbered name VCO1, so the swap gives it a numbered name of
             // the new type. The next row sets a name of its own first, and that one survives the
             // swap.
             EXPECT_EQ(module(v, 1).name, "Mixer2");
             // Two of the five cables went in the setup and one more is lost to the swap: 5 - 2 -
             // 1 = 2.
             EXPECT_EQ(v.patch->cables.size(), 2u);
         }},
        {"swap losing three cables", [](Fixture&, Patch& p) { p.modules[1].name = "Filter"; },
         [](Fixture& f, const Patch&) {
             return Action(Action::Swap{&f.spec("Name"), 2});
         },
         true, true, "3 cables had no jack to go to and were removed.",
         [](const PatchView& v, const Patch&, kelplugin::Shared&) {
             EXPECT_EQ(module(v, 2).name, "Filter");
         }},
        {"swap of a missing module", none,
         [](Fixture& f, const Patch&) {
             return Action(Action::Swap{&f.spec("kel/Mixer"), 99});
         },
         false, true},
        {"swap for a composite", none,
         [](Fixture&, const Patch& p) {
             return Action(Action::SwapForComposite{solo(p), 3});
         },
         true, true, "4 cables had no jack to go to and were removed.",
         [](const PatchView& v, const Patch&, kelplugin::Shared&) {
             EXPECT_EQ(module(v, 3).kind, "composite/Solo");
             EXPECT_EQ(module(v, 3).name, "Solo1");
         }},
        {"delete", none, make(Action::Delete{{2, 99}}), true, true, std::nullopt,
         [](const PatchView& v, const Patch&, kelplugin::Shared&) {
             EXPECT_EQ(v.patch->find(2), nullptr);
             // Three of the five cables were attached to module 2 and go with it. Id 99 matches
             // nothing and does not stop the deletion of the valid id beside it.
             EXPECT_EQ(v.patch->cables.size(), 2u);
         }},
        {"delete of no module", none, make(Action::Delete{{99}}), false, true},
        {"make module", none,
         [](Fixture&, const Patch& p) {
             return Action(Action::MakeModule{{4}, solo(p)});
         },
         true, true, std::nullopt,
         [](const PatchView& v, const Patch&, kelplugin::Shared&) {
             // Guards the selection[0] below. A failure here leaves only this check, and the loop
             // goes on to the next row.
             ASSERT_EQ(v.selection.size(), 1u);
             EXPECT_EQ(v.focused, std::optional(v.selection[0]));
             EXPECT_EQ(module(v, v.selection[0]).kind, "composite/Solo");
         }},
        {"make module of nothing", none,
         [](Fixture&, const Patch& p) {
             return Action(Action::MakeModule{{}, solo(p)});
         },
         false, true, "No modules to make a module of."},
        {"take apart", [](Fixture&, Patch& p) { group_solo(p); },
         [](Fixture&, const Patch& p) { return Action(Action::TakeApart{composite_id(p)}); }, true,
         true, std::nullopt,
         [](const PatchView& v, const Patch&, kelplugin::Shared&) {
             // The composite that could have had the focus is gone, so the focus is cleared and
             // the module that came out of it is selected instead.
             EXPECT_EQ(v.focused, std::nullopt);
             ASSERT_EQ(v.selection.size(), 1u);
             EXPECT_EQ(module(v, v.selection[0]).kind, "OscB");
         }},
        {"take apart a plain module", none, make(Action::TakeApart{1}), false, true},
        {"arrange is no edit", [](Fixture&, Patch& p) { group_solo(p); },
         [](Fixture&, const Patch& p) { return Action(Action::Arrange{composite_id(p)}); }, false,
         false},
        {"composite panel", [](Fixture&, Patch& p) { group_solo(p); },
         make(Action::CompositePanel{"composite/Solo", rovivev::composite::Layout{.height = 90}}),
         true, false, std::nullopt,
         [](const PatchView& v, const Patch&, kelplugin::Shared&) {
             EXPECT_EQ(v.patch->composite("composite/Solo")->panel->height, 90.0f);
         }},
        {"composite panel of an unknown kind", none,
         make(Action::CompositePanel{"composite/Solo", std::nullopt}), false, false},
        {"onto macro from the middle", none, make(Action::OntoMacro{1, 0, 2}), true, true,
         std::nullopt,
         [](const PatchView& v, const Patch&, kelplugin::Shared&) {
             ASSERT_EQ(v.patch->morphs.size(), 1u);
             // Only the distance between the two ends is checked. It is negative here, so the
             // macro moves the knob downwards by 60.
             EXPECT_EQ(v.patch->morphs[0].max - v.patch->morphs[0].min, -60.0f);
             EXPECT_EQ(v.patch->morphs[0].knob, 2u);
         }},
        {"onto macro near the minimum", [](Fixture&, Patch& p) { p.modules[0].params[2] = 0.25f; },
         make(Action::OntoMacro{1, 2, 0}), true, true, std::nullopt,
         [](const PatchView& v, const Patch&, kelplugin::Shared&) {
             // From 0.25 the span goes upwards instead: 0.25 + 0.75 = 1.
             EXPECT_EQ(v.patch->morphs[0].max - v.patch->morphs[0].min, 0.75f);
         }},
        {"onto macro of a missing knob", none, make(Action::OntoMacro{1, 9, 0}), false, true},
        {"remove morph", [](Fixture&, Patch& p) { p.add_morph(1, 0, 2, 10); },
         make(Action::RemoveMorph{2, 1, 0}), true, true},
        {"remove a missing morph", none, make(Action::RemoveMorph{2, 1, 0}), false, true},
        {"morph range", [](Fixture&, Patch& p) { p.add_morph(1, 0, 2, 10); },
         make(Action::MorphRange{2, 1, 0, 20}), true, true},
        {"morph range unchanged", [](Fixture&, Patch& p) { p.add_morph(1, 0, 2, 10); },
         make(Action::MorphRange{2, 1, 0, 10}), false, true},
        {"macro range adds a morph", none, make(Action::MacroRange{3, 1, 0, 12}), true, true,
         std::nullopt,
         [](const PatchView& v, const Patch&, kelplugin::Shared&) {
             // MacroRange works whether or not the macro already reaches the knob. Here macro 3
             // has no morph on it and gets one spanning 12; in the next row an existing span of 10
             // is replaced by -5, and there is still a single entry.
             EXPECT_EQ(v.patch->morphs_of(0, 1, 0),
                       (std::vector<rovivev::patch::KnobSpan>{{3, 12.0f}}));
         }},
        {"macro range sets a morph", [](Fixture&, Patch& p) { p.add_morph(1, 0, 3, 10); },
         make(Action::MacroRange{3, 1, 0, -5}), true, true, std::nullopt,
         [](const PatchView& v, const Patch&, kelplugin::Shared&) {
             EXPECT_EQ(v.patch->morphs_of(0, 1, 0),
                       (std::vector<rovivev::patch::KnobSpan>{{3, -5.0f}}));
         }},
        {"macro name", none, make(Action::MacroName{0, "Cut"}), true, false},
        {"macro name unchanged", [](Fixture&, Patch& p) { p.set_macro_name(0, "Cut"); },
         make(Action::MacroName{0, "Cut"}), false, false},
        {"rename keeps 16 characters", none,
         make(Action::Rename{1, "\xc3\xa9"
                                "bcdefghijklmnopqrst"}),
         true, false, std::nullopt,
         [](const PatchView& v, const Patch&, kelplugin::Shared&) {
             // The limit counts characters, not bytes: the first letter takes two bytes in UTF-8,
             // so these 16 characters fill 17 bytes. The literal is split because a "b" right
             // after \xa9 would be read as another hex digit of the escape.
             EXPECT_EQ(module(v, 1).name, "\xc3\xa9"
                                          "bcdefghijklmnop");
         }},
        {"rename blank gives a numbered name",
         [](Fixture&, Patch& p) { p.modules[0].name = "Lead"; }, make(Action::Rename{1, "  "}),
         true, false, std::nullopt,
         [](const PatchView& v, const Patch&, kelplugin::Shared&) {
             // Two spaces count as blank, so the module falls back to a numbered name of its type
             // instead of showing an empty title.
             EXPECT_EQ(module(v, 1).name, "VCO1");
         }},
        {"rename unchanged", none, make(Action::Rename{1, "VCO1"}), false, false},
        {"set text", none, make(Action::SetText{1, "abc"}), true, true},
        {"set text live", none, make(Action::SetTextLive{1, "abc"}), true, false, std::nullopt,
         [](const PatchView& v, const Patch&, kelplugin::Shared&) {
             // Live text is an edit but asks for no rebuild; the module is entered in followed
             // instead. In the next row the text is already abc, so the list stays empty.
             EXPECT_EQ(v.followed, std::vector<std::uint32_t>{1});
         }},
        {"set text live unchanged", [](Fixture&, Patch& p) { p.modules[0].text = "abc"; },
         make(Action::SetTextLive{1, "abc"}), false, false, std::nullopt,
         [](const PatchView& v, const Patch&, kelplugin::Shared&) {
             EXPECT_TRUE(v.followed.empty());
         }},
        {"learn target", none, make(Action::LearnTarget{ParamRef::module(1, 2)}), false, false,
         std::nullopt,
         [](const PatchView& v, const Patch&, kelplugin::Shared&) {
             EXPECT_EQ(v.learning, std::optional(ParamRef::module(1, 2)));
             // The 9 is the learned_cc that the loop stores in Shared before it applies the
             // action.
             EXPECT_EQ(v.learning_since, 9u);
         }},
        {"learn", none, make(Action::Learn{5, ParamRef::module(1, 0)}), true, true},
        {"forget nothing learnt", none, make(Action::Forget{ParamRef::module(1, 0)}), false, true},
        {"forget", [](Fixture&, Patch& p) { p.learn(5, ParamRef::module(1, 0)); },
         make(Action::Forget{ParamRef::module(1, 0)}), true, true},
        {"paste renumbers names by type", none,
         [](Fixture&, const Patch& p) {
             // The clip carries one numbered name and one custom name, so a single paste shows
             // both rules: VCO1 becomes VCO2 and Mine stays as it is.
             Patch clip = p.extract(std::vector<std::uint32_t>{1, 2});
             clip.modules[1].name = "Mine";
             return Action(Action::Paste{clip, Area::voice, {51, 0}});
         },
         true, true, std::nullopt,
         [](const PatchView& v, const Patch&, kelplugin::Shared&) {
             EXPECT_EQ(v.selection, (std::vector<std::uint32_t>{5, 6}));
             EXPECT_EQ(v.focused, std::optional<std::uint32_t>(5));
             EXPECT_EQ(module(v, 5).name, "VCO2");
             EXPECT_EQ(module(v, 6).name, "Mine");
             EXPECT_EQ(module(v, 5).unit(), 51);
             // The clip is placed by its corner at unit 51, row 0, and its modules keep their
             // distance, so module 2's copy lies four rows below the first.
             EXPECT_EQ(module(v, 6).row(), 4);
             // The five cables plus a copy of the one that joins modules 1 and 2. Cables from the
             // pair to other modules do not come along.
             EXPECT_EQ(v.patch->cables.size(), 6u);
         }},
        {"paste into the FX area finds free rows", none,
         [](Fixture&, const Patch& p) {
             return Action(
                 Action::Paste{p.extract(std::vector<std::uint32_t>{3}), Area::fx, {0, 0}});
         },
         true, true, std::nullopt,
         [](const PatchView& v, const Patch&, kelplugin::Shared&) {
             EXPECT_EQ(v.current_area, Area::fx);
             EXPECT_EQ(module(v, 258).area, Area::fx);
             // Just below the Mixer's panel, one row apart.
             int end = 0;
             // Works out the expected row from the layout, leaving out the pasted panel itself. A
             // row is 15 units high and one unit of gap is added before rounding up: a bottom edge
             // at 59 gives 60 / 15 = row 4, while 60 gives 61 / 15 and so row 5.
             for (const Placed& p : layout(*v.patch, Area::fx))
                 if (p.id != 258)
                     end = static_cast<int>(std::ceil((p.rect.bottom + 1.0f) / 15.0f));
             EXPECT_EQ(module(v, 258).row(), end);
         }},
        {"paste of no modules", none, make(Action::Paste{Patch{}, Area::fx, {0, 0}}), false, true,
         std::nullopt,
         [](const PatchView& v, const Patch&, kelplugin::Shared&) {
             // Even the change of area is held back when there is nothing to paste, although the
             // action names the FX area.
             EXPECT_EQ(v.current_area, Area::voice);
         }},
        {"copy variation",
         [](Fixture&, Patch& p) {
             p.variations.resize(2);
             // Makes the two variations differ, so that copying one over the other changes the
             // patch and counts as an edit.
             p.set_param(0, 1, 0, 5.0f);
         },
         make(Action::CopyVariation{0, 1}), true, true},
        {"voice settings mono without a count", none,
         make(Action::VoiceSettings{rovivev::patch::VoiceMode::mono, 4}), true, true, std::nullopt,
         [](const PatchView& v, const Patch&, kelplugin::Shared&) {
             // The count in the action is used only because the patch has none. In the next row
             // the patch already has 8 voices, and switching to mono leaves them at 8.
             EXPECT_EQ(v.patch->voices, std::optional<std::uint8_t>(4));
         }},
        {"voice settings mono keeps the count", [](Fixture&, Patch& p) { p.voices = 8; },
         make(Action::VoiceSettings{rovivev::patch::VoiceMode::mono, 4}), true, true, std::nullopt,
         [](const PatchView& v, const Patch&, kelplugin::Shared&) {
             EXPECT_EQ(v.patch->voices, std::optional<std::uint8_t>(8));
         }},
        {"voice settings unchanged",
         [](Fixture&, Patch& p) {
             // Both mode and count must already match the action; a difference in either would
             // make it an edit.
             p.voices = 8;
             p.voice_mode = rovivev::patch::VoiceMode::poly;
         },
         make(Action::VoiceSettings{rovivev::patch::VoiceMode::poly, 8}), false, true},
        {"move", none, make(Action::Move{3, {52, 10}}), true, false, std::nullopt,
         [](const PatchView& v, const Patch&, kelplugin::Shared&) {
             EXPECT_EQ(module(v, 3).x, std::optional<std::uint16_t>(52));
             EXPECT_EQ(module(v, 3).row(), 10);
         }},
        {"move to its own place", none, make(Action::Move{3, {17, 0}}), false, false},
        {"splice onto a missing module", none, make(Action::Splice{4, 99, {34, 0}}), false, true},
        {"move group", none, make(Action::MoveGroup{{1, 3}, {34, 20}}), true, false, std::nullopt,
         [](const PatchView& v, const Patch&, kelplugin::Shared&) {
             // The first unit of the group goes to the target and the rest keep their offsets:
             // module 3 was 17 units to the right of module 1, so it lands at 34 + 17 = 51.
             EXPECT_EQ(module(v, 1).unit(), 34);
             EXPECT_EQ(module(v, 3).unit(), 51);
             EXPECT_EQ(module(v, 3).row(), 20);
         }},
        {"move group in place", none, make(Action::MoveGroup{{3}, {17, 0}}), false, false},
        {"connect", none,
         [](Fixture&, const Patch&) {
             CableSpec c;
             c.from = 1;
             c.to = 2;
             c.to_port = 1;
             return Action(Action::Connect{c});
         },
         true, true},
        {"connect again", none,
         [](Fixture&, const Patch& p) { return Action(Action::Connect{p.cables[0]}); }, false, true,
         "Already connected."},
        {"connect a port to itself", none,
         [](Fixture&, const Patch&) {
             CableSpec c;
             c.from = 1;
             c.to = 1;
             // With this set the cable starts at an input jack, and as both port numbers keep
             // their default it ends at that same jack of the same module.
             c.from_input = true;
             return Action(Action::Connect{c});
         },
         false, true, "A port can't feed itself."},
        {"connect across areas", none,
         [](Fixture&, const Patch&) {
             CableSpec c;
             c.from = 1;
             c.to = 257;
             return Action(Action::Connect{c});
         },
         false, true, "The voice and FX areas don't connect."},
        {"move cable takes the other cable's amount", none,
         make(Action::MoveCable{0, 2, Destination::to_knob(0)}), true, true, std::nullopt,
         [](const PatchView& v, const Patch&, kelplugin::Shared&) {
             EXPECT_EQ(v.selected_cable, std::optional<std::uint64_t>(0));
             EXPECT_EQ(v.patch->cables[0].to_param, std::optional<std::uint64_t>(0));
             // Cable 0 starts at 1.0, as the row with the unchanged amount shows. Moved to a knob
             // that another cable already feeds, it gives up its own amount for the one in force
             // there.
             EXPECT_EQ(v.patch->cables[0].amount, -0.5f);
         }},
        {"move cable where it is", none, make(Action::MoveCable{1, 1, Destination::to_knob(0)}),
         false, true},
        {"move a missing cable", none, make(Action::MoveCable{9, 1, Destination::to_knob(0)}),
         false, true, "No such cable."},
        {"final amount is live", none, make(Action::Amount{0, 2.0f, true}), true, false,
         std::nullopt,
         [](const PatchView& v, const Patch&, kelplugin::Shared& s) {
             EXPECT_EQ(v.patch->cables[0].amount, 2.0f);
             // A final amount goes two ways: into the patch as one undo step and to the engine
             // through the queue, which is why no rebuild is needed. While dragging, only the
             // queue is used and the patch stays untouched.
             EXPECT_EQ(drain(s), 1u);
         }},
        {"final amount clamped", none, make(Action::Amount{0, 9.0f, true}), true, false,
         std::nullopt,
         [](const PatchView& v, const Patch&, kelplugin::Shared&) {
             // The action asks for 9 and the patch keeps 4, the upper limit.
             EXPECT_EQ(v.patch->cables[0].amount, 4.0f);
         }},
        {"final amount unchanged", none, make(Action::Amount{0, 1.0f, true}), false, false},
        {"final amount of a missing cable", none, make(Action::Amount{9, 1.0f, true}), false, true},
        {"dragged amount reaches only the engine", none, make(Action::Amount{0, 2.0f, false}),
         false, false, std::nullopt,
         [](const PatchView&, const Patch&, kelplugin::Shared& s) { EXPECT_EQ(drain(s), 1u); }},
        {"dragged amount from an input jack is not sent",
         [](Fixture&, Patch& p) { p.cables[0].from_input = true; },
         make(Action::Amount{0, 2.0f, false}), false, false, std::nullopt,
         [](const PatchView&, const Patch&, kelplugin::Shared& s) { EXPECT_EQ(drain(s), 0u); }},
        {"final amount from an input jack rebuilds",
         [](Fixture&, Patch& p) { p.cables[0].from_input = true; },
         make(Action::Amount{0, 2.0f, true}), true, true},
        {"final shared amount", none, make(Action::SharedAmount{2, 0.75f, true}), true, false,
         std::nullopt,
         [](const PatchView& v, const Patch&, kelplugin::Shared& s) {
             EXPECT_EQ(v.patch->cables[2].amount, 0.75f);
             // Cables 2 and 3 share one amount, so naming either of them sets both and queues two
             // edits. Cable 1 is not part of the group and keeps its 0.5.
             EXPECT_EQ(v.patch->cables[3].amount, 0.75f);
             EXPECT_EQ(v.patch->cables[1].amount, 0.5f);
             EXPECT_EQ(drain(s), 2u);
         }},
        {"dragged shared amount", none, make(Action::SharedAmount{3, 0.75f, false}), false, false,
         std::nullopt,
         [](const PatchView&, const Patch&, kelplugin::Shared& s) { EXPECT_EQ(drain(s), 2u); }},
        {"remove cables once each", none, make(Action::RemoveCables{{3, 0, 3, 9}}), true, true,
         std::nullopt,
         [](const PatchView& v, const Patch& before, kelplugin::Shared&) {
             // Of the list 3, 0, 3, 9 only cables 0 and 3 go. The repeated 3 must not remove a
             // second cable that has moved into its place, and 9 is past the end and ignored.
             EXPECT_EQ(v.patch->cables, (std::vector<CableSpec>{before.cables[1], before.cables[2],
                                                                before.cables[4]}));
         }},
        {"remove cables out of range", none, make(Action::RemoveCables{{9, 10}}), false, true},
        {"remove no cables", none, make(Action::RemoveCables{{}}), false, true},
        {"set mode", none, make(Action::SetMode{1, 0, 9}), true, true, std::nullopt,
         [](const PatchView& v, const Patch&, kelplugin::Shared&) {
             // The action asks for mode 9, which is held to 3, the highest value this mode takes.
             EXPECT_EQ(module(v, 1).modes, std::vector<std::uint8_t>{3});
         }},
        {"set mode unchanged", none, make(Action::SetMode{1, 0, 1}), false, true},
        {"table file", none, make(Action::TableFile{1, 0, "waves.wav"}), true, true, std::nullopt,
         [](const PatchView& v, const Patch&, kelplugin::Shared&) {
             EXPECT_EQ(module(v, 1).file, std::optional<std::string>("waves.wav"));
             // Choosing a table file also sets knob 4 of the module, in the same undo step as the
             // file name.
             EXPECT_EQ(v.patch->param(0, 1, 4), std::optional(9.0f));
         }},
        {"table file unchanged",
         [](Fixture&, Patch& p) {
             p.set_file(1, "waves.wav");
             // The file alone would not be enough: the knob must hold 9 as well, or the action
             // would still change the patch.
             p.set_param(0, 1, 4, 9.0f);
         },
         make(Action::TableFile{1, 0, "waves.wav"}), false, true},
        {"set file", none, make(Action::SetFile{1, "a.wav"}), true, true},
        {"set file of a missing module", none, make(Action::SetFile{99, "a.wav"}), false, true},
        {"undo with nothing to undo", none, make(Action::Undo{}), false, true},
        {"redo with nothing to redo", none, make(Action::Redo{}), false, true},
    };
}

} // namespace

namespace kelplugin::editor::patch {
// GoogleTest finds this by argument-dependent lookup, so it has to sit in the namespace of Status
// and not in the anonymous one. With it a failed comparison prints the text and the time; a status
// without a time shows -1.
void PrintTo(const Status& s, std::ostream* os) {
    *os << '"' << s.text << "\" at " << (s.time ? *s.time : -1.0);
}
} // namespace kelplugin::editor::patch

// Runs each row on a fixture, view and Shared of its own, so no row depends on the order of the
// table. What holds for every action is checked here, once for edits and once for the rest; what
// is special to a row is left to its check.
TEST(Apply, EachKindOnTheFixture) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        Fixture f;
        PatchView v = f.view();
        c.setup(f, *v.patch);
        v.add_menu_open = true;
        // Copied after the setup, so that the setup's own changes are not taken for the work of
        // the action. The action is built from this copy as well.
        const Patch before = *v.patch;
        kelplugin::Shared shared;
        shared.learned_cc = 9;
        const std::shared_ptr<const Patch> first = view_test::published(shared);
        v.apply(c.action(f, before), shared, 2.5);

        EXPECT_EQ(v.undo.size(), c.edit ? 1u : 0u);
        EXPECT_EQ(v.edit_count, c.edit ? 1u : 0u);
        EXPECT_EQ(v.rebuild_wanted, c.edit && c.rebuild);
        if (c.message)
            EXPECT_EQ(v.status, (Status{*c.message, 2.5}));
        else
            EXPECT_EQ(v.status, std::nullopt);
        std::shared_ptr<const Patch> kept = view_test::published(shared);
        if (c.edit) {
            EXPECT_EQ(v.undo.back(), before);
            // An action that adds an undo step must really have changed the patch, or undoing it
            // would do nothing.
            EXPECT_NE(*v.patch, before);
            ASSERT_NE(kept, nullptr);
            EXPECT_EQ(*kept, *v.patch);
            // Held to the end of the block because the generation is read straight from the
            // guarded value.
            std::lock_guard guard(shared.published.lock);
            EXPECT_EQ(shared.published.value.generation, 7u);
        } else {
            EXPECT_EQ(*v.patch, before);
            // Compares pointers, not contents: an action that is no edit must not publish even an
            // equal copy.
            EXPECT_EQ(kept, first);
        }
        if (c.check)
            c.check(v, before, shared);
    }
}
