// What the host takes from a compile program's answer before libfaust reads
// it: bitcode that holds together and agrees with the instance the compile
// program made, of a size a script may take. libfaust's reader trusts what it
// reads, so an answer forged by a compile program that isn't ours (or one
// gone wrong) is refused here, before it could crash the host.

#include "faust_fixture.hpp"
#include "temp_folder.hpp"

#include "faust_host/bitcode.hpp"
#include "faust_host/compile_process.hpp"
#include "faust_host/script.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <fstream>
#include <functional>
#include <regex>

namespace {

using namespace faust_host;
using faust_host::testing::faust_examples;
using faust_host::testing::real_faust;
using faust_host::testing::TempFolder;
namespace fs = std::filesystem;

// The compile program's answer for a source, as the host receives it.
std::optional<compiler::Reply> compiled(const std::string& source,
                                        const fs::path& folder = fs::temp_directory_path(),
                                        const compiler::Limits& limits = {}) {
    compiler::Options how = compiler::standard();
    how.limits = limits;
    const std::atomic<bool> never{false};
    auto reply = compiler::run(
        {real_faust()->path(), real_faust()->include(), folder, "Forged", source}, how, never);
    if (!reply)
        return std::nullopt;
    return std::move(reply.value());
}

// Replaces the first match of `pattern` in the text.
std::string edit(const std::string& text, const std::string& pattern, const std::string& with) {
    return std::regex_replace(text, std::regex(pattern), with,
                              std::regex_constants::format_first_only);
}

// Blocks nested far deeper than the compiler writes them.
std::string nested(int depth) {
    std::string out;
    for (int i = 0; i < depth; ++i)
        out += "block_size 1\nopcode 274 kLoop int 32 real 0 offset1 0 offset2 0\n";
    out += "block_size 0\n";
    return out;
}

TEST(Bitcode, ForgedAnswersAreRefusedBeforeTheyAreRead) {
    if (!real_faust())
        GTEST_SKIP() << "no libfaust here";
    // A control, an input, a delay line (an indexed table), a filter and a
    // selection.
    const auto reply = compiled("import(\"stdfaust.lib\");\n"
                                "process = _ @ 100 : *(hslider(\"g\", 1, 0, 2, 0.1)) : "
                                "fi.lowpass(2, 1000) <: select2(checkbox(\"s\"), _, sin);\n");
    ASSERT_TRUE(reply);
    const auto unforged = compiler::refusal(*reply, {});
    ASSERT_FALSE(unforged) << unforged->text << "\n" << reply->bitcode;
    const compiler::Instance& made = reply->instance;
    EXPECT_EQ(made.inputs, 1u);
    EXPECT_EQ(made.outputs, 1u);
    EXPECT_GE(made.memory, 4u * static_cast<std::uint64_t>(made.int_heap + made.real_heap));
    const std::string real_heap = std::to_string(made.real_heap);

    struct Forgery {
        std::string what;
        std::function<void(compiler::Reply&)> forge;
        std::string refused;  // the start of the note
        std::string why = {}; // what it says after the line's number
    };
    const std::string bad = "the Faust compiler's answer doesn't hold together: ";
    const auto in_bitcode = [](std::string pattern, std::string with) {
        return [=](compiler::Reply& r) { r.bitcode = edit(r.bitcode, pattern, with); };
    };
    const std::vector<Forgery> forgeries = {
        {"cut in half", [](compiler::Reply& r) { r.bitcode.resize(r.bitcode.size() / 2); },
         bad + "line "},
        {"cut before its end", [](compiler::Reply& r) { r.bitcode.resize(r.bitcode.size() - 60); },
         bad + "line "},
        {"a heap of 2^31 - 1 entries, said by both",
         [](compiler::Reply& r) {
             r.bitcode = edit(r.bitcode, "real_heap_size -?[0-9]+", "real_heap_size 2147483647");
             r.instance.real_heap = 2147483647;
         },
         "its instance needs 8193 MiB of memory, more than the 64 MiB a Faust module may have "
         "(one is made for each voice)"},
        {"a heap of -5 entries, said by both",
         [](compiler::Reply& r) {
             r.bitcode = edit(r.bitcode, "real_heap_size -?[0-9]+", "real_heap_size -5");
             r.instance.real_heap = -5;
         },
         "its instance needs more memory than Faust can count, more than the 64 MiB"},
        {"a heap of -5 entries in the bitcode only",
         in_bitcode("real_heap_size -?[0-9]+", "real_heap_size -5"),
         bad + "it says real_heap_size -5, the instance made " + real_heap},
        {"a larger heap in the bitcode only",
         in_bitcode("int_heap_size [0-9]+", "int_heap_size 1000"),
         bad + "it says int_heap_size 1000"},
        {"heaps larger than the memory the instance took",
         [](compiler::Reply& r) { r.instance.memory = 8; },
         bad + "its heaps are larger than the instance made"},
        {"1000000 inputs in the bitcode", in_bitcode("inputs 1 outputs", "inputs 1000000 outputs"),
         bad + "it says inputs 1000000, the instance made 1"},
        {"1000000 inputs, said by both",
         [](compiler::Reply& r) {
             r.bitcode = edit(r.bitcode, "inputs 1 outputs", "inputs 1000000 outputs");
             r.instance.inputs = 1000000;
         },
         "it has 1000000 inputs, more than the 256 a module may have"},
        {"the control's cell past the heap",
         in_bitcode("(kAddHorizontalSlider offset )[0-9]+", "$01" + real_heap), bad + "line "},
        {"a load past the heap",
         in_bitcode("(kLoadReal int 0 real 0 offset1 )[0-9]+", "$01" + real_heap), bad + "line "},
        {"a table reaching past the heap",
         in_bitcode("(kStoreIndexedReal int 0 real 0 offset1 )[0-9]+", "$01" + real_heap),
         bad + "line "},
        {"an input the instance doesn't have",
         in_bitcode("(kLoadInput int 0 real 0 offset1 )0", "$011"), bad + "line "},
        {"an instruction with another's number",
         in_bitcode("opcode 2 kLoadReal", "opcode 10 kLoadReal"), bad + "line "},
        {"an instruction that moves heap entries",
         in_bitcode("opcode 2 kLoadReal int 0 real 0 offset1 [0-9]+ offset2 0",
                    "opcode 16 kMoveReal int 0 real 0 offset1 3 offset2 4"),
         bad + "line "},
        {"a loop with places", in_bitcode("(kLoop int 32 real 0 offset1 )0", "$01900"),
         bad + "line "},
        {"an instruction without its fields", in_bitcode("(opcode 2 kLoadReal) int 0", "$01"),
         bad + "line "},
        {"a block longer than the text", in_bitcode("block_size [0-9]+", "block_size 99999999"),
         bad + "line "},
        {"more after the last block", [](compiler::Reply& r) { r.bitcode += "block_size 0\n"; },
         bad + "line "},
        {"blocks nested 100 deep",
         in_bitcode("control_block\nblock_size [0-9]+\n", "control_block\n" + nested(100)),
         bad + "line "},
        {"the sample rate's place past the heap", in_bitcode("sr_offset [0-9]+", "sr_offset 99999"),
         bad + "its counters lie outside the instance"},
        {"a header line missing", in_bitcode("opt_level [0-9]+\n", ""),
         bad + "its header doesn't read"},
        {"a double-precision factory",
         in_bitcode("interpreter_dsp_factory float", "interpreter_dsp_factory double"),
         bad + "its header doesn't read"},
        {"a meta line without its quotes", in_bitcode("meta key \"", "meta key "), bad + "line "},
        // What the interpreter runs, and what it holds as it runs it.
        {"a store of a constant before the heap",
         in_bitcode("opcode 206 kSinf int 0 real 0 offset1 -1 offset2 -1",
                    "opcode 8 kStoreRealValue int 0 real 1e30 offset1 -1 offset2 -1"),
         bad + "line ", "instruction kStoreRealValue isn't one the Faust compiler writes"},
        {"an operation on heap entries, which only the optimiser writes",
         in_bitcode("opcode 206 kSinf int 0 real 0 offset1 -1 offset2 -1",
                    "opcode 60 kAddRealHeap int 0 real 0 offset1 0 offset2 0"),
         bad + "line ", "instruction kAddRealHeap isn't one the Faust compiler writes"},
        {"a user-interface instruction run as code",
         in_bitcode("opcode 206 kSinf int 0 real 0 offset1 -1 offset2 -1",
                    "opcode 284 kAddButton int 0 real 0 offset1 0 offset2 0"),
         bad + "line ", "instruction kAddButton isn't one the Faust compiler writes"},
        {"a loop that leaves values behind at every turn",
         in_bitcode("opcode 6 kStoreReal (int 0 real 0 offset1 [0-9]+ offset2 0 name fTemp0)",
                    "opcode 2 kLoadReal $1"),
         bad + "line ", "a loop doesn't leave the values it found"},
        {"branches that leave different values",
         in_bitcode("opcode 206 kSinf int 0 real 0 offset1 -1 offset2 -1",
                    "opcode 0 kRealValue int 0 real 1 offset1 -1 offset2 -1"),
         bad + "line ", "the two branches of a selection leave different values"},
        {"a value taken from below the empty stack",
         in_bitcode("opcode 2 kLoadReal (int 0 real 0 offset1 [0-9]+ offset2 0 name fCheckbox0)",
                    "opcode 6 kStoreReal $1"),
         bad + "line ", "instruction kStoreReal takes a value that isn't there"},
        {"a branch back inside a selection",
         in_bitcode("opcode 206 kSinf int 0 real 0 offset1 -1 offset2 -1",
                    "opcode 279 kCondBranch int 0 real 0 offset1 0 offset2 0"),
         bad + "line ", "a branch back isn't at the end of a loop"},
        {"a return inside a block",
         in_bitcode("opcode 206 kSinf int 0 real 0 offset1 -1 offset2 -1",
                    "opcode 275 kReturn int 0 real 0 offset1 -1 offset2 -1"),
         bad + "line ", "a block goes on after its return"},
        {"a block without its return",
         in_bitcode("(name fTemp0\n)opcode 275 kReturn int 0 real 0 offset1 -1 offset2 -1\n"
                    "(opcode 3 kLoadInt)",
                    "$1opcode 206 kSinf int 0 real 0 offset1 -1 offset2 -1\n$2"),
         bad + "line ", "a block doesn't end with its return"},
        {"a selection with one block",
         in_bitcode("(kSinf int 0 real 0 offset1 -1 offset2 -1\n"
                    "opcode 275 kReturn int 0 real 0 offset1 -1 offset2 -1\n)"
                    "block_size 2\nopcode 2 kLoadReal int 0 real 0 offset1 [0-9]+ offset2 0 "
                    "name fTemp0\nopcode 275 kReturn int 0 real 0 offset1 -1 offset2 -1\n",
                    "$1"),
         bad + "line ", "a loop or selection lacks its blocks"},
        {"an empty block",
         in_bitcode("(kLoop int 32 real 0 offset1 0 offset2 0\n)block_size 3\n"
                    "opcode 1 kInt32Value int 0 real 0 offset1 -1 offset2 -1\n"
                    "opcode 7 kStoreInt int 0 real 0 offset1 [0-9]+ offset2 0 name i0\n"
                    "opcode 275 kReturn int 0 real 0 offset1 -1 offset2 -1\n",
                    "$1block_size 0\n"),
         bad + "line ", "a block is empty"},
    };
    for (const Forgery& f : forgeries) {
        compiler::Reply forged = *reply;
        f.forge(forged);
        ASSERT_NE(forged.bitcode + std::to_string(forged.instance.memory),
                  reply->bitcode + std::to_string(made.memory))
            << f.what << ": the forgery changed nothing";
        const auto refused = compiler::refusal(forged, {});
        ASSERT_TRUE(refused) << f.what;
        EXPECT_TRUE(refused->text.starts_with(f.refused)) << f.what << ": " << refused->text;
        EXPECT_NE(refused->text.find(f.why), std::string::npos) << f.what << ": " << refused->text;
        // Code that doesn't hold together is a matter of the libfaust that
        // wrote it; the script's own size is remembered.
        EXPECT_EQ(refused->remember, !f.refused.starts_with(bad)) << f.what;
    }
}

// The interpreter keeps its working values on a stack of 512 reals and a
// stack of 512 integers, and 64 places to return to from the blocks of
// selections and loops; it never checks them as it runs, and what lies past
// them is its other values, its places to return to or the process's guard.
// A script that needs more is refused before anything of it runs, in the
// compile program too (its initialisation would overrun them there), and
// remembered as a stopped compile is; one that fits plays. Each script here
// keeps one value or level for each level of nesting.
TEST(Bitcode, ScriptsDeeperThanTheInterpretersRoomAreRefused) {
    if (!real_faust())
        GTEST_SKIP() << "no libfaust here";
    // atan2(sin(...), x*k): one real for each level, and the one inside.
    const auto reals = [](int levels, const std::string& x) {
        std::string e = "x";
        for (int k = 0; k < levels; ++k)
            e = "atan2(sin(" + e + "), x*" + std::to_string(k + 2) + ")";
        return "import(\"stdfaust.lib\");\nprocess(y) = " + e + " with { x = " + x + "; };\n";
    };
    const auto real_value = [](int levels) {
        return [levels](float x) {
            float e = x;
            for (int k = 0; k < levels; ++k)
                e = std::atan2(std::sin(e), x * static_cast<float>(k + 2));
            return e;
        };
    };
    // Shifts of shifts of an integer: one integer for each level.
    const auto shift = [](int k) { return k % 2 == 0 ? (k % 7) + 1 : (k % 5) + 1; };
    const auto integers = [&](int levels) {
        std::string e = "i";
        for (int k = 0; k < levels; ++k)
            e = "(" + e + (k % 2 == 0 ? ") >> " : ") << ") + "(i & " + std::to_string(shift(k)) +
                ")";
        return "process(x) = (" + e + ") : float with { i = int(x*1000); };\n";
    };
    const auto integer_value = [&](int levels) {
        return [=](float x) {
            const std::int32_t i = static_cast<std::int32_t>(x * 1000);
            std::int32_t e = i;
            for (int k = 0; k < levels; ++k)
                e = k % 2 == 0 ? e >> (i & shift(k)) : e << (i & shift(k));
            return static_cast<float>(e);
        };
    };
    // select2 inside select2: one level for each, and the loop over frames.
    const auto selections = [](int levels) {
        std::string e = "x";
        for (int k = 0; k < levels; ++k)
            e = "select2(x > " + std::to_string(k) + ", " + e + ", x*" + std::to_string(k + 2) +
                ")";
        return "process(x) = " + e + ";\n";
    };
    const auto selection_value = [](int levels) {
        return [levels](float x) {
            float e = x;
            for (int k = 0; k < levels; ++k)
                e = x > static_cast<float>(k) ? x * static_cast<float>(k + 2) : e;
            return e;
        };
    };
    struct Case {
        std::string what;
        std::string source;
        std::string note;                    // none when it plays
        std::function<float(float)> plays{}; // what it gives for its input
    };
    const std::string deeply = " nest too deeply for the Faust interpreter (";
    const std::string reals_over = "its expressions" + deeply;
    const std::string levels_over = "its selections and loops" + deeply;
    const std::vector<Case> cases = {
        {"511 reals", reals(510, "y"), "", real_value(510)},
        {"512 reals", reals(511, "y"), "", real_value(511)},
        {"513 reals", reals(512, "y"), reals_over + "513 values at once, at most 512)"},
        {"1031 reals", reals(1030, "y"), reals_over + "1031 values at once, at most 512)"},
        {"1032 reals worked out as an instance starts", reals(1030, "ma.SR * 0.0001"),
         reals_over + "1032 values at once, at most 512)"},
        {"511 integers", integers(510), "", integer_value(510)},
        {"512 integers", integers(511), "", integer_value(511)},
        {"513 integers", integers(512), reals_over + "513 integer values at once, at most 512)"},
        {"63 levels", selections(62), "", selection_value(62)},
        {"64 levels", selections(63), "", selection_value(63)},
        {"65 levels", selections(64), levels_over + "65 levels, at most 64)"},
    };
    TempFolder t;
    for (const Case& c : cases) {
        auto program = real_faust()->compile("Deep", c.source, t.path());
        if (!c.note.empty()) {
            ASSERT_FALSE(program) << c.what;
            EXPECT_EQ(program.error().text, c.note) << c.what;
            EXPECT_TRUE(program.error().remember) << c.what;
            continue;
        }
        ASSERT_TRUE(program) << c.what << ": " << program.error().text;
        auto kind = script::Script::make(real_faust(), std::move(*program), "Deep");
        ASSERT_TRUE(kind) << c.what << ": " << kind.error();
        rovivev::Context ctx(48000.0f);
        auto m = (*kind)->create(ctx);
        ASSERT_TRUE(m) << c.what;
        for (float x : {0.25f, 2.5f, 40.5f}) {
            std::array<float, 1> in{x};
            std::array<float, 1> out{};
            m->tick(in, out, ctx);
            EXPECT_FLOAT_EQ(out[0], c.plays(x)) << c.what << " at " << x;
        }
    }
}

// The sections of a program's code, in order; each runs on empty stacks.
const std::vector<std::string> sections = {"static_init_block", "constants_block", "reset_ui",
                                           "clear_block",       "control_block",   "dsp_block"};

// An instruction with its fields, naming a heap's first cell when `place` is 0.
std::string op(int number, std::string_view name, int place = -1) {
    const std::string second = place < 0 ? "-1" : "0";
    return "opcode " + std::to_string(number) + " " + std::string(name) + " int 1 real 0 offset1 " +
           std::to_string(place) + " offset2 " + second + "\n";
}

// A block of these instructions (each with the blocks it runs) and its return.
std::string block(const std::vector<std::string>& instructions) {
    std::string out = "block_size " + std::to_string(instructions.size() + 1) + "\n";
    for (const std::string& i : instructions)
        out += i;
    return out + "opcode 275 kReturn int 0 real 0 offset1 -1 offset2 -1\n";
}

// A program of no script, as its compile program would answer for it: one
// output, four cells in each heap, no controls, and in `section` the block
// of `instructions` (the others only return).
compiler::Reply program(const std::string& section, const std::vector<std::string>& instructions) {
    std::string code = "interpreter_dsp_factory float\nfile_version 8\nFaust version 2.54.9\n"
                       "compile_options -lang interp -single\nname stacks\nsha_key 0\n"
                       "opt_level 6\ninputs 0 outputs 1\nint_heap_size 4 real_heap_size 4 "
                       "sr_offset 0 count_offset 1 iota_offset -1\nmeta_block\nblock_size 0\n"
                       "user_interface_block\nblock_size 0\n";
    for (const std::string& s : sections)
        code += s + "\n" + block(s == section ? instructions : std::vector<std::string>{});
    compiler::Instance instance;
    instance.outputs = 1;
    instance.int_heap = 4;
    instance.real_heap = 4;
    instance.memory = 32;
    return {code, "", instance};
}

std::vector<std::string> repeated(std::vector<std::string> list, int times,
                                  const std::string& instruction) {
    list.insert(list.end(), static_cast<std::size_t>(times), instruction);
    return list;
}

std::vector<std::string> joined(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A loop with these blocks; its second ends with its branch back, on an
// integer it gives itself.
std::string loop(const std::vector<std::string>& first, const std::vector<std::string>& body) {
    return op(274, "kLoop", 0) + block(first) +
           block(joined(body, {op(1, "kInt32Value"), op(279, "kCondBranch", 0)}));
}

// What the host says of a program: nothing when it takes it; else its note
// (all of it when the program needs more room than the interpreter has,
// what follows the line's number when it doesn't hold together).
struct Outcome {
    std::string note;
    bool holds_together = true;
};

void expect(const compiler::Reply& reply, const Outcome& o, const std::string& what) {
    const auto refused = compiler::refusal(reply, {});
    if (o.note.empty()) {
        EXPECT_FALSE(refused) << what << ": " << refused->text;
        return;
    }
    ASSERT_TRUE(refused) << what;
    const std::string bad = "the Faust compiler's answer doesn't hold together: line ";
    if (o.holds_together) {
        EXPECT_EQ(refused->text, o.note) << what;
    } else {
        EXPECT_TRUE(refused->text.starts_with(bad)) << what << ": " << refused->text;
        EXPECT_NE(refused->text.find(o.note), std::string::npos) << what << ": " << refused->text;
    }
    // Code that doesn't hold together is the compile program's fault, not
    // the script's.
    EXPECT_EQ(refused->remember, o.holds_together) << what;
}

// The interpreter keeps its working values on a stack of 512 reals and one
// of 512 integers, both empty as each section's code starts, with 64 places
// to return to from the blocks of selections and loops; it never checks
// them as it runs, and what lies beyond them is its frame's other values
// (its own counts among them). Code that takes an entry below a stack's
// start, or gives one past its end, in any section and in any pass of a
// loop, is refused before anything of it runs. The one entry below the
// reals that the static initialisation libfaust writes takes is the only
// one taken below.
TEST(Bitcode, CodeKeepsWithinTheInterpretersStacks) {
    struct Stack {
        std::string name;
        std::string give;      // gives one value
        std::string take;      // takes one into the heap
        std::string take_give; // takes one and gives one back
        std::string values;    // as a note counts them
    };
    const std::vector<Stack> stacks = {
        {"reals", op(0, "kRealValue"), op(6, "kStoreReal", 0), op(206, "kSinf"), "values"},
        {"integers", op(1, "kInt32Value"), op(7, "kStoreInt", 0), op(189, "kAbs"),
         "integer values"},
    };
    const std::string deeply = " nest too deeply for the Faust interpreter (";
    const Outcome taken;
    const Outcome below{"takes a value that isn't there", false};
    const Outcome drifts{"a loop doesn't leave the values it found", false};
    const auto over = [&](const Stack& s) {
        return Outcome{"its expressions" + deeply + "513 " + s.values + " at once, at most 512)"};
    };
    struct Case {
        std::string what;
        std::function<std::vector<std::string>(const Stack&)> code;
        // What becomes of it where the code may take one entry below the
        // stack's start, and where it may not.
        std::function<Outcome(const Stack&)> one_below_taken;
        std::function<Outcome(const Stack&)> elsewhere = nullptr;
    };
    const auto same = [](Outcome o) { return [o](const Stack&) { return o; }; };
    const auto filled = [](const Stack& s, int n) {
        return repeated(repeated({}, n, s.give), n, s.take);
    };
    const std::vector<Case> cases = {
        {"512 values given and taken", [&](const Stack& s) { return filled(s, 512); }, same(taken)},
        {"513 values given and taken", [&](const Stack& s) { return filled(s, 513); }, over},
        {"512 values, all but one of them in a loop",
         [&](const Stack& s) {
             return std::vector<std::string>{s.give, loop({}, filled(s, 511)), s.take};
         },
         same(taken)},
        {"513 values, all but one of them in a loop",
         [&](const Stack& s) {
             return std::vector<std::string>{s.give, loop({}, filled(s, 512)), s.take};
         },
         over},
        {"a value more at every pass of a loop",
         [&](const Stack& s) { return std::vector<std::string>{loop({}, {s.give})}; },
         same(drifts)},
        {"a value taken from the empty stack",
         [&](const Stack& s) { return std::vector<std::string>{s.take}; }, same(taken),
         same(below)},
        {"two values taken from the empty stack",
         [&](const Stack& s) {
             return std::vector<std::string>{s.take, s.take};
         },
         same(below)},
        // Where it may, the loop leaves a value its code gave, not the one
        // it found.
        {"a value taken from the empty stack and given back at every pass of a loop",
         [&](const Stack& s) { return std::vector<std::string>{loop({}, {s.take_give})}; },
         same(drifts), same(below)},
        {"the same below a value taken from the empty stack",
         [&](const Stack& s) {
             return std::vector<std::string>{s.take, loop({}, {s.take_give})};
         },
         same(below)},
        {"a loop that takes a value at every pass, the second from the empty stack",
         [&](const Stack& s) {
             return std::vector<std::string>{s.give, loop({}, {s.take})};
         },
         same(drifts)},
        {"a loop that takes the value given before it and gives it back",
         [&](const Stack& s) {
             return std::vector<std::string>{s.give, loop({}, {s.take, s.give}), s.take};
         },
         same(taken)},
    };
    // Conditions n deep, each inside the first block of the one before.
    const auto conditions = [&](std::vector<std::string> before, int n) {
        std::vector<std::string> inner;
        for (int i = 0; i < n; ++i)
            inner = {op(1, "kInt32Value"), op(276, "kIf", 0) + block(inner) + block({})};
        return joined(std::move(before), inner);
    };
    const std::string levels = "its selections and loops" + deeply;
    const Stack& reals = stacks[0];
    for (const std::string& section : sections) {
        for (const Stack& s : stacks)
            for (const Case& c : cases) {
                const bool may_go_below = section == "static_init_block" && s.name == "reals";
                const auto outcome = may_go_below || !c.elsewhere ? c.one_below_taken : c.elsewhere;
                expect(program(section, c.code(s)), outcome(s),
                       section + ", " + s.name + ": " + c.what);
            }
        // The places to return to, and the last of them the entry below
        // the reals.
        const struct {
            std::string what;
            std::vector<std::string> code;
            Outcome outcome;
        } deep[] = {
            {"conditions 64 deep", conditions({}, 64), taken},
            {"conditions 65 deep", conditions({}, 65), {levels + "65 levels, at most 64)"}},
            {"conditions 62 deep in a loop's first block", {loop(conditions({}, 62), {})}, taken},
            {"conditions 63 deep in a loop's first block",
             {loop(conditions({}, 63), {})},
             {levels + "65 levels, at most 64)"}},
            {"conditions 64 deep after a real taken from the empty stack",
             conditions({reals.take}, 64),
             section == "static_init_block" ? Outcome{levels + "64 levels, at most 63)"} : below},
        };
        for (const auto& n : deep)
            expect(program(section, n.code), n.outcome, section + ": " + n.what);
    }
}

// A corpus file of the fuzz target as the host receives it: an answer, or
// bitcode alone whose header stands for the instance made.
std::optional<compiler::Reply> reply_in(const std::string& name) {
    std::ifstream in(fs::path(KEL_FAUST_BITCODE_CORPUS) / name, std::ios::binary);
    if (!in)
        return std::nullopt;
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    if (auto answer = compiler::decode(text))
        return answer->outcome ? std::optional(*answer->outcome) : std::nullopt;
    const auto h = bitcode::header_of(text);
    if (!h)
        return std::nullopt;
    compiler::Instance made;
    made.inputs = static_cast<std::uint64_t>(h->inputs);
    made.outputs = static_cast<std::uint64_t>(h->outputs);
    made.int_heap = h->int_heap;
    made.real_heap = h->real_heap;
    made.memory = bitcode::heap_bytes(h->int_heap, h->real_heap).value_or(0);
    return compiler::Reply{text, "", made};
}

// Answers whose code the fuzzer edited, which libfaust's interpreter ran
// past its frame, up its thread's stack, in a loop that never ends, are
// refused before libfaust reads them: one takes the integers one below
// their start twice at every pass; in the other an integer is given just
// before an operation on reals, which the optimiser made into one that
// takes a real fewer and the integer never.
TEST(Bitcode, TheFuzzersOverrunsOfTheInterpretersStacksAreRefused) {
    const std::string bad = "the Faust compiler's answer doesn't hold together: ";
    for (const auto& [file, note] :
         {std::pair{"integers_taken_below_their_stack_in_a_loop.bitcode",
                    "line 71: instruction kMax takes a value that isn't there"},
          std::pair{"integer_left_under_a_real_operation.answer",
                    "line 116: instruction kAddReal takes an integer as a real"}}) {
        const auto reply = reply_in(file);
        ASSERT_TRUE(reply) << file;
        const auto refused = compiler::refusal(*reply, {});
        ASSERT_TRUE(refused) << file;
        EXPECT_EQ(refused->text, bad + note) << file;
    }
}

// Each instruction takes the values given for it, of the kinds it works on;
// those of a loop and of the two blocks of a selection leave the kinds they
// found, or the same.
TEST(Bitcode, InstructionsTakeTheKindsOfValuesGivenForThem) {
    const std::string real = op(0, "kRealValue"), integer = op(1, "kInt32Value");
    const std::string store_real = op(6, "kStoreReal", 0), store_int = op(7, "kStoreInt", 0);
    const auto choice = [&](const std::vector<std::string>& one,
                            const std::vector<std::string>& other) {
        return std::vector<std::string>{integer,
                                        op(277, "kSelectReal", 0) + block(one) + block(other)};
    };
    struct Case {
        std::string what;
        std::vector<std::string> code;
        std::string why; // none when it's taken
    };
    const std::vector<Case> cases = {
        {"an integer given between a real operation's operands",
         {real, real, integer, op(32, "kAddReal"), store_real, store_int},
         "instruction kAddReal takes an integer as a real"},
        {"a real given between an integer operation's operands",
         {integer, integer, real, op(33, "kAddInt"), store_int, store_real},
         "instruction kAddInt takes a real as an integer"},
        {"a table's entry stored, its index given last",
         {real, integer, op(12, "kStoreIndexedReal", 0)},
         ""},
        {"a table's entry stored, its value given last",
         {integer, real, op(12, "kStoreIndexedReal", 0)},
         "instruction kStoreIndexedReal takes a real as an integer"},
        {"an output's frame given last", {real, integer, op(25, "kStoreOutput", 0)}, ""},
        {"an output's value given last",
         {integer, real, op(25, "kStoreOutput", 0)},
         "instruction kStoreOutput takes a real as an integer"},
        {"a loop that gives back what it takes",
         {real, integer, loop({}, {store_int, store_real, real, integer}), store_int, store_real},
         ""},
        {"a loop that gives back what it takes, in the other order",
         {real, integer, loop({}, {store_int, store_real, integer, real}), store_real, store_int},
         "a loop doesn't leave the values it found"},
        {"a selection whose blocks give the same", choice({real}, {real}), ""},
        {"a selection whose blocks give the same kinds in other orders",
         {choice({real, integer}, {integer, real})},
         "the two branches of a selection leave different values"},
    };
    for (const Case& c : cases)
        expect(program("dsp_block", c.code), c.why.empty() ? Outcome{} : Outcome{c.why, false},
               c.what);
}

// The compile program's answers for the seed scripts, from libfaust 2.54 and
// 2.83, are taken as they are.
TEST(Bitcode, AnswersForTheSeedScriptsAreTaken) {
    int read = 0;
    const std::regex seed(".*\\.2\\.(54|83)\\.[0-9]+\\.answer");
    for (const auto& entry : fs::directory_iterator(KEL_FAUST_BITCODE_CORPUS)) {
        if (!std::regex_match(entry.path().filename().string(), seed))
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string text{std::istreambuf_iterator<char>(in), {}};
        const auto answer = compiler::decode(text);
        ASSERT_TRUE(answer && answer->outcome) << entry.path();
        const auto refused = compiler::refusal(*answer->outcome, {});
        EXPECT_FALSE(refused) << entry.path() << ": " << refused->text;
        ++read;
    }
    EXPECT_GT(read, 0);
}

// Scripts whose one instance takes more than a script may: none is made in
// the host, and the compile program doesn't make one either.
TEST(Bitcode, HugeInstancesAreRefusedBeforeAnyIsMade) {
    if (!real_faust())
        GTEST_SKIP() << "no libfaust here";
    struct Case {
        std::string source;
        std::string needs; // what the note says the instance needs
    };
    const std::vector<Case> cases = {
        {"process = par(i, 8, _ @ (1<<27));", "more memory than Faust can count"},
        {"process = par(i, 2, _ @ (1<<29));", "more memory than Faust can count"},
        {"process = par(i, 4, _ @ (1<<28));", "more memory than Faust can count"},
        {"process = par(i, 3, _ @ (1<<28));", "6145 MiB of memory"},
        {"process = par(i, 4, _ @ (1<<27));", "4097 MiB of memory"},
        {"process = _ @ (1<<23);", "65 MiB of memory"},
    };
    TempFolder t;
    for (const Case& c : cases) {
        auto program =
            real_faust()->compile("Big", "declare name \"Big\";\n" + c.source + "\n", t.path());
        ASSERT_FALSE(program) << c.source;
        EXPECT_EQ(program.error().text, "its instance needs " + c.needs +
                                            ", more than the 64 MiB a Faust module may have (one "
                                            "is made for each voice)")
            << c.source;
        EXPECT_TRUE(program.error().remember) << c.source;
    }
    // Just inside the limit, it compiles and plays.
    auto fits = real_faust()->compile("Fits", "process = _ @ (1<<22);\n", t.path());
    ASSERT_TRUE(fits) << fits.error().text;
    std::lock_guard lock(libfaust::LOCK);
    real_faust()->fn().delete_factory(fits->factory);
}

// An honest script with more inputs or outputs than a module may have says
// so, and is remembered as a refused instance is.
TEST(Bitcode, TooManyPortsAreToldAsSuch) {
    if (!real_faust())
        GTEST_SKIP() << "no libfaust here";
    TempFolder t;
    for (const auto& [source, refused] :
         {std::pair{"process = par(i, 300, _) :> _;", "it has 300 inputs"},
          std::pair{"process = _ <: par(i, 300, *(i));", "it has 300 outputs"}}) {
        auto program = real_faust()->compile("Wide", source, t.path());
        ASSERT_FALSE(program) << source;
        EXPECT_EQ(program.error().text,
                  std::string(refused) + ", more than the 256 a module may have")
            << source;
        EXPECT_TRUE(program.error().remember) << source;
    }
    auto fits = real_faust()->compile("Wide", "process = _ <: par(i, 256, *(i));", t.path());
    ASSERT_TRUE(fits) << fits.error().text;
    EXPECT_EQ(fits->outputs, 256u);
    std::lock_guard lock(libfaust::LOCK);
    real_faust()->fn().delete_factory(fits->factory);
}

// The examples that come with Faust (Debian's, for a libfaust without its
// own), as the compile program answers for them, hold together, fit the
// interpreter's room and play: the largest instance, tables (one filled as
// an instance starts, by code that takes the entry below the reals), many
// controls, and those that hold the most at once (reals, integers, and
// levels of selections and loops: 27 of the 64 there are). Only the
// compiler may refuse one: another libfaust's libraries may lack what it
// imports.
TEST(Bitcode, ShippedExamplesHoldTogetherAndPlay) {
    if (!real_faust())
        GTEST_SKIP() << "no libfaust here";
    const fs::path examples = faust_examples();
    int played = 0;
    for (const char* example :
         {"delayEcho/tapiir.dsp", "physicalModeling/faust-stk/tibetanBowl.dsp",
          "reverb/dattorro.dsp", "filtering/graphicEqLab.dsp", "filtering/vocoder.dsp",
          "ambisonics/oneSourceToStereo.dsp", "bela/repeater.dsp", "physicalModeling/vocalFOF.dsp",
          "generator/osc.dsp"}) {
        SCOPED_TRACE(example);
        const fs::path file = examples / example;
        std::ifstream in(file);
        if (!in)
            continue;
        const std::string source{std::istreambuf_iterator<char>(in), {}};
        const std::atomic<bool> never{false};
        auto reply = compiler::run(
            {real_faust()->path(), real_faust()->include(), file.parent_path(), "Example", source},
            compiler::standard(), never);
        if (!reply) {
            EXPECT_TRUE(reply.error().text.starts_with("ERROR")) << reply.error().text;
            continue;
        }
        const auto refused = compiler::refusal(*reply, {});
        ASSERT_FALSE(refused) << refused->text;
        EXPECT_TRUE(bitcode::depth_of(reply->bitcode));
        ASSERT_FALSE(compiler::check_indices(*reply, {}));
        auto program = real_faust()->program_of(*reply);
        ASSERT_TRUE(program) << program.error();
        auto kind = script::Script::make(real_faust(), std::move(*program), "Example");
        ASSERT_TRUE(kind) << kind.error();
        rovivev::Context ctx(48000.0f);
        auto m = (*kind)->create(ctx);
        ASSERT_TRUE(m);
        std::vector<float> in_frame(m->n_in(), 0.25f), out_frame(m->n_out());
        for (int frame = 0; frame < 512; ++frame)
            m->tick(in_frame, out_frame, ctx);
        EXPECT_EQ((*kind)->trouble().value_or(""), "");
        ++played;
    }
    if (played == 0)
        GTEST_SKIP() << "Faust's examples aren't installed";
}

} // namespace
