// The legacy panel table as a whole: one record per legacy type with knobs,
// jacks, controls and lights that fit the type, and knob texts for every value.

#include "kelplugin/editor/panels.hpp"
#include "kelplugin/editor/values.hpp"

#include "rovivev/g2types.hpp"
#include "rovivev/graph/graph.hpp"
#include "rovivev/patch/patch.hpp"
#include "rovivev/pch2/pch2.hpp"
#include "rovivev/spec/table.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <variant>
#include <vector>

namespace panels = kelplugin::editor::panels;
using panels::Panel;
using rovivev::patch::ModuleInst;
using rovivev::patch::Patch;

namespace {

// Searches the built-in table from the start and gives null when no entry fits. The legacy flag is
// tested along with the number, so an entry that is not legacy cannot match through whatever its
// legacy_type holds.
const rovivev::spec::Spec* legacy_spec(std::uint8_t type) {
    for (const rovivev::spec::Spec* s : rovivev::spec::built_in_table())
        if (s->legacy && s->legacy_type == type)
            return s;
    return nullptr;
}

// Writes the displays of a panel as one line, in knob order, so that a whole record can be
// compared with a string. A display of kind 49 that depends on 1 and 6 becomes "49 (knob 1, knob
// 6)"; one of kind 69 that depends on 128 becomes "69 (mode 0)".
std::string display_row(const Panel& p) {
    std::string out;
    for (const panels::Display& d : p.displays) {
        if (!out.empty())
            out += "; ";
        if (d.kind == panels::no_display) {
            out += "none";
            continue;
        }
        out += std::to_string(d.kind);
        std::string deps;
        for (std::uint8_t b : d.dependencies()) {
            // The first dependency opens the bracket and later ones add a comma. The bracket is
            // closed after the loop, and only if there was a dependency.
            deps += deps.empty() ? " (" : ", ";
            deps += b < panels::mode_dependency ? "knob " + std::to_string(b)
                                                : "mode " + std::to_string(b - 128);
        }
        out += deps.empty() ? "" : deps + ")";
    }
    return out;
}

struct Rect {
    int x, y, w, h;
    bool round = false; // a knob: its circle, not its box, must stay clear
};

// Two round knobs collide when their centres are nearer than the sum of their radii, compared as
// squares to spare the root. Two knobs 22 wide with centres 22 apart give 484 < 484, which is
// false, so touching is allowed. Every other pairing, a knob beside a switch included, compares
// the full boxes, and there too a shared edge is no overlap.
bool overlap(const Rect& a, const Rect& b) {
    if (a.round && b.round) {
        const double dx = (a.x + a.w / 2.0) - (b.x + b.w / 2.0);
        const double dy = (a.y + a.h / 2.0) - (b.y + b.h / 2.0);
        const double r = (a.w + b.w) / 2.0;
        return dx * dx + dy * dy < r * r;
    }
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

// Width and height by the size number of a knob. Sizes 0 to 4 are circles, so width equals height;
// 5 and 6 are tall and narrow and are treated as plain boxes. control_rect tells them apart by
// size < 5, which must change together with this table.
constexpr int knob_size[7][2] = {{18, 18}, {22, 22}, {26, 26}, {18, 18},
                                 {22, 22}, {11, 60}, {11, 74}};

// The rectangle a control takes on the panel, as the panel controls draw it.
std::optional<Rect> control_rect(const panels::Item& item) {
    using namespace panels;
    if (auto* k = std::get_if<Knob>(&item)) {
        const auto [w, h] = knob_size[k->size];
        return Rect{k->x, k->y, w, h, k->size < 5};
    }
    if (auto* s = std::get_if<Switch>(&item))
        return Rect{s->x, s->y, s->width, 12};
    if (auto* c = std::get_if<Cycle>(&item))
        return Rect{c->x, c->y, c->width, 12};
    // The gap after the last cell is not part of the control, hence the - 1: three choices side by
    // side at a pitch of 20 take 59, and three stacked ones take 12 * 3 - 1 = 35 in height. The
    // grid below follows the same rule in both directions.
    if (auto* c = std::get_if<Choices>(&item))
        return c->vertical ? Rect{c->x, c->y, c->pitch, 12 * c->count - 1}
                           : Rect{c->x, c->y, c->count * c->pitch - 1, 12};
    if (auto* g = std::get_if<Grid>(&item))
        return Rect{g->x, g->y, g->columns * g->pitch - 1, 13 * g->rows - 1};
    if (auto* s = std::get_if<Steps>(&item))
        return s->stacked ? Rect{s->x, s->y, 11, 14} : Rect{s->x, s->y, 19, 11};
    if (auto* s = std::get_if<Shape>(&item))
        return Rect{s->x, s->y, 12, 12};
    if (auto* m = std::get_if<Mode>(&item))
        return Rect{m->x, m->y, m->width, m->height};
    if (auto* v = std::get_if<Value>(&item))
        return Rect{v->x, v->y, v->width, 11};
    // Items without a rectangle here, such as jacks, lights and texts, take no part in the overlap
    // check.
    return std::nullopt;
}

// The knob a control sets, for the kinds that set one.
std::optional<int> param_of(const panels::Item& item) {
    return std::visit(
        [](const auto& i) -> std::optional<int> {
            // Decided at compile time for each item type: one with a member called param yields
            // it, another yields nothing. A Value has such a member too, although it only shows a
            // knob, so the caller must sort Values out before asking here.
            if constexpr (requires { i.param; })
                return i.param;
            else
                return std::nullopt;
        },
        item);
}

// The display kinds whose lists end before 127: their texts may be empty.
bool may_be_empty(std::uint8_t kind, int v) {
    // Each limit is the first value without a text: kind 68 has texts for 0 to 5, kind 76 for 0 to
    // 20, kind 77 for 0 to 17 and kind 78 for 0 to 8.
    return (kind == 68 && v >= 6) || (kind == 76 && v > 20) || (kind == 77 && v > 17) ||
           (kind == 78 && v >= 9);
}

// Checks one knob text. An empty one passes only if a display is given and its list has ended at
// v; with a null display it fails. The early return also keeps front() and back() from being
// called on an empty string.
void expect_text_ok(const std::string& s, const panels::Display* d, int v,
                    const std::string& where) {
    if (s.empty()) {
        EXPECT_TRUE(d != nullptr && may_be_empty(d->kind, v)) << where << " is empty";
        return;
    }
    EXPECT_EQ(s.front() != ' ' && s.back() != ' ', true) << where << " '" << s << "'";
    EXPECT_EQ(s.find("nan"), std::string::npos) << where << " " << s;
    EXPECT_EQ(s.find("inf"), std::string::npos) << where << " " << s;
}

} // namespace

TEST(legacy_panels, the_given_rows) {
    struct Row {
        std::uint8_t type;
        const char* name;
        const char* displays;
    };
    // The rows are in the format of display_row, one entry for each knob, so a moved, missing or
    // extra display changes the string and fails.
    const Row rows[] = {
        {97, "OSC_A", "49 (knob 1, knob 6); 42; none; 0; none; none; none"},
        {7, "OSC_B", "49 (knob 1, knob 4); 42; none; 0; none; 0; 18; 0; none; none; none"},
        {92, "FLT_CLASSIC", "35; 1; none; 0; none; none"},
        {20, "ENV_ADSR", "none; 58; 58; 6; 58; none; none; none"},
        {26, "LFO_A", "66 (knob 7); none; none; 0; none; none; none; none"},
        {68, "CLK_GEN", "67 (knob 1, knob 2); none; none; 68; 21"},
        {174, "DELAY_DUAL", "69 (mode 0); 0; 69 (mode 0); 0"},
        {123, "MIX41_C",
         "27 (knob 9); 27 (knob 9); 27 (knob 9); 27 (knob 9); none; none; "
         "none; none; none; none"},
        {150, "COMPRESS", "30; 32; 60; 61; 31; none; none"},
    };
    for (const Row& r : rows) {
        const Panel* p = panels::panel(r.type);
        ASSERT_NE(p, nullptr) << r.name;
        EXPECT_EQ(p->name, r.name);
        EXPECT_EQ(display_row(*p), r.displays) << r.name;
    }
}

TEST(legacy_panels, whole_table) {
    int records = 0;
    // The counter is an int because a std::uint8_t would wrap from 255 to 0 and the loop would not
    // end.
    for (int t = 0; t < 256; ++t) {
        const auto type = static_cast<std::uint8_t>(t);
        const auto row = rovivev::g2types::g2_type(type);
        const Panel* p = panels::panel(type);
        // A number that is no known type, and a label type, must have no panel. Neither counts as
        // a record.
        if (!row || row->row.is_label()) {
            EXPECT_EQ(p, nullptr) << "type " << t;
            continue;
        }
        ASSERT_NE(p, nullptr) << "type " << t << " " << row->row.name;
        ++records;
        const std::string where = std::string(p->name) + " (" + std::to_string(t) + ")";
        const rovivev::g2types::G2Type& g = row->row;
        const rovivev::spec::Spec* spec = legacy_spec(type);
        ASSERT_NE(spec, nullptr) << where;
        EXPECT_EQ(p->type, type);
        EXPECT_EQ(p->height, g.height) << where;
        EXPECT_EQ(p->displays.size(), g.params) << where;
        EXPECT_EQ(p->displays.size(), spec->params.size()) << where;
        for (const panels::Display& d : p->displays) {
            // no_display is the highest kind a display may hold. Dependencies below
            // mode_dependency are knob indices; the others are mode indices once that offset is
            // taken off, and both must exist in the type.
            EXPECT_LE(d.kind, panels::no_display) << where;
            for (std::uint8_t b : d.dependencies())
                if (b < panels::mode_dependency)
                    EXPECT_LT(b, g.params) << where;
                else
                    EXPECT_LT(b - panels::mode_dependency, g.modes) << where;
        }

        // The panel is 255 wide and 15 high for each unit of the type's height, so a height of 4
        // gives 60.
        const int width = 255, height = 15 * g.height;
        const std::size_t lights = rovivev::graph::legacy_lights(type).size();
        // One counter for each jack, knob and mode, starting at zero. The items below raise them,
        // and the totals are judged after the loop.
        std::vector<int> inputs(g.inputs), outputs(g.outputs), knobs(g.params), modes(g.modes);
        std::vector<Rect> controls;
        // The right and bottom edges belong to the panel: a jack 13 wide may stand at x = 242 but
        // not at 243.
        auto inside = [&](int x, int y, int w, int h) {
            return x >= 0 && y >= 0 && x + w <= width && y + h <= height;
        };
        for (const panels::Item& item : p->items) {
            if (auto* j = std::get_if<panels::Jack>(&item)) {
                auto& list = j->input ? inputs : outputs;
                // Asserted rather than expected, because the index is used on the next line and a
                // bad one would write outside the counters.
                ASSERT_LT(j->index, list.size()) << where;
                ++list[j->index];
                EXPECT_TRUE(inside(j->x, j->y, 13, 13)) << where << " jack " << int(j->index);
            } else if (auto* l = std::get_if<panels::Light>(&item)) {
                EXPECT_LT(l->number, lights) << where;
                EXPECT_TRUE(inside(l->x, l->y, 7, 7)) << where;
            } else if (auto* b = std::get_if<panels::LevelBar>(&item)) {
                EXPECT_LT(b->number, lights) << where;
                EXPECT_TRUE(inside(b->x, b->y, 5, 16)) << where;
            } else if (auto* tx = std::get_if<panels::Text>(&item)) {
                // Only the anchor point of a text is checked, not how far its letters reach.
                EXPECT_TRUE(inside(tx->x, tx->y, 0, 0)) << where << " " << tx->text;
            } else if (auto* ln = std::get_if<panels::Line>(&item)) {
                EXPECT_TRUE(ln->vertical ? inside(ln->x, ln->y, 0, ln->length)
                                         : inside(ln->x, ln->y, ln->length, 0))
                    << where;
            } else if (auto* bx = std::get_if<panels::Box>(&item)) {
                EXPECT_TRUE(inside(bx->x, bx->y, bx->width, bx->height)) << where;
            } else if (auto* m = std::get_if<panels::Mode>(&item)) {
                ASSERT_LT(m->mode, modes.size()) << where;
                ++modes[m->mode];
            }
            // A read-out must use the same display kind as the knob it shows. It is taken before
            // param_of so that it does not count as a control for that knob.
            if (auto v = std::get_if<panels::Value>(&item)) {
                ASSERT_LT(v->param, p->displays.size()) << where;
                EXPECT_EQ(v->code, p->displays[v->param].kind) << where;
            } else if (auto k = param_of(item)) {
                ASSERT_LT(*k, static_cast<int>(knobs.size())) << where;
                ++knobs[static_cast<std::size_t>(*k)];
            }
            if (auto r = control_rect(item)) {
                EXPECT_TRUE(inside(r->x, r->y, r->w, r->h))
                    << where << " control at " << r->x << "," << r->y;
                // Each control is compared with those already placed and added afterwards, so a
                // pair is tested once and a control never against itself.
                for (const Rect& o : controls)
                    EXPECT_FALSE(overlap(*r, o)) << where << " controls at " << r->x << "," << r->y
                                                 << " and " << o.x << "," << o.y;
                controls.push_back(*r);
            }
        }
        // A jack must appear exactly once. Knobs and modes need at least one control but may have
        // several.
        for (std::size_t i = 0; i < inputs.size(); ++i)
            EXPECT_EQ(inputs[i], 1) << where << " input " << i;
        for (std::size_t i = 0; i < outputs.size(); ++i)
            EXPECT_EQ(outputs[i], 1) << where << " output " << i;
        // Every knob of every type has a control of its own on the panel.
        for (std::size_t i = 0; i < knobs.size(); ++i)
            EXPECT_GE(knobs[i], 1) << where << " knob " << i;
        for (std::size_t i = 0; i < modes.size(); ++i)
            EXPECT_GE(modes[i], 1) << where << " mode " << i;

        // Every value of every knob has a text, with the module's defaults around it.
        Patch patch;
        const std::uint32_t id = patch.add_module(*spec, rovivev::patch::Area::voice, 0, 0, "m");
        // The reference stays good because the patch is not changed again after the module is
        // added.
        const ModuleInst& module = *patch.find(id);
        for (std::size_t k = 0; k < spec->params.size(); ++k)
            for (int v = 0; v < 128; ++v) {
                const std::string s = kelplugin::editor::values::value_text(
                    module, patch, 0, k, spec->params[k], static_cast<float>(v));
                expect_text_ok(s, &p->displays[k], v,
                               where + " knob " + std::to_string(k) + " at " + std::to_string(v));
            }
    }
    // The first number counts types reached by lookup, the second the length of the list itself,
    // so adding or removing a panel means changing both.
    EXPECT_EQ(records, 165);
    EXPECT_EQ(panels::all().size(), 165u);
}

TEST(legacy_panels, real_patch_files) {
    const std::filesystem::path dir = std::filesystem::path(KEL_SHARED_DIR) / "fixtures" / "pch2";
    // Without the fixture folder the test is skipped, not failed. A folder that is there but holds
    // no .pch2 file does fail, at the count of files at the end.
    if (!std::filesystem::is_directory(dir))
        GTEST_SKIP() << "no " << dir;
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (entry.path().extension() != ".pch2")
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        // The extra brackets round the first iterator are needed: without them the line would
        // declare a function instead of reading the file.
        const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                              std::istreambuf_iterator<char>());
        auto converted = rovivev::patch::parse_pch2(bytes, entry.path().stem().string());
        ASSERT_TRUE(converted.ok()) << entry.path();
        const Patch& patch = converted->patch;
        ++files;
        for (const ModuleInst& m : patch.modules) {
            // type_id may be unset, and the lines below read it without asking again, so the test
            // stops here if it is.
            ASSERT_TRUE(m.type_id) << entry.path() << " " << m.kind;
            // A name label has no knobs, jacks or panel of its own.
            if (rovivev::g2types::g2_type(*m.type_id)->row.is_label())
                continue;
            const Panel* p = panels::panel(*m.type_id);
            ASSERT_NE(p, nullptr) << entry.path() << " type " << int(*m.type_id);
            const rovivev::spec::Spec* spec = patch.spec_of(m);
            ASSERT_NE(spec, nullptr) << m.kind;
            for (std::size_t k = 0; k < spec->params.size(); ++k) {
                // Knob values and texts both use the patch's active variation, so the text is
                // checked for the value stored in the file.
                const float value = *patch.param(patch.active_variation, m.id, k);
                const std::string s = kelplugin::editor::values::value_text(
                    m, patch, patch.active_variation, k, spec->params[k], value);
                // A knob past the panel's displays is passed with null, which means its text must
                // not be empty. The value is rounded because the list limits are whole numbers.
                expect_text_ok(s, k < p->displays.size() ? &p->displays[k] : nullptr,
                               static_cast<int>(std::lround(value)),
                               entry.path().filename().string() + " " + m.kind + " knob " +
                                   std::to_string(k));
            }
        }
    }
    EXPECT_GT(files, 0);
}
