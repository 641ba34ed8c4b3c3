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
         bad + "line ", "instruction kCastInt takes a value that isn't there"},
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

// Code whose depth no compile program wrote: the interpreter's room, and
// the entry below each stack, which holds its neighbour's last entry.
TEST(Bitcode, ForgedCodeIsCountedAgainstTheInterpretersRoom) {
    if (!real_faust())
        GTEST_SKIP() << "no libfaust here";
    const auto reply = compiled("process = *(hslider(\"g\", 1, 0, 2, 0.1));\n");
    ASSERT_TRUE(reply);
    ASSERT_FALSE(compiler::refusal(*reply, {}));
    const std::string ret = "opcode 275 kReturn int 0 real 0 offset1 -1 offset2 -1\n";
    const auto op = [](int number, std::string_view name, int place = -1) {
        const std::string second = place < 0 ? "-1" : "0";
        return "opcode " + std::to_string(number) + " " + std::string(name) +
               " int 1 real 0 offset1 " + std::to_string(place) + " offset2 " + second + "\n";
    };
    // A block of these instructions (each with the blocks it runs) and its return.
    const auto block = [&](const std::vector<std::string>& instructions) {
        std::string out = "block_size " + std::to_string(instructions.size() + 1) + "\n";
        for (const std::string& i : instructions)
            out += i;
        return out + ret;
    };
    const auto repeated = [](std::vector<std::string> list, int times, const std::string& i) {
        list.insert(list.end(), static_cast<std::size_t>(times), i);
        return list;
    };
    // n values given to a stack and taken back.
    const auto reals = [&](std::vector<std::string> before, int n) {
        return repeated(repeated(std::move(before), n, op(0, "kRealValue")), n,
                        op(6, "kStoreReal", 0));
    };
    const auto integers = [&](int n) {
        return repeated(repeated({}, n, op(1, "kInt32Value")), n, op(7, "kStoreInt", 0));
    };
    // Conditions n deep, each inside the first block of the one before.
    const auto conditions = [&](std::vector<std::string> before, int n) {
        std::vector<std::string> inner;
        for (int i = 0; i < n; ++i)
            inner = {op(1, "kInt32Value"), op(276, "kIf", 0) + block(inner) + block({})};
        before.insert(before.end(), inner.begin(), inner.end());
        return before;
    };
    // A loop around these: it keeps two places while its first block runs.
    const auto loop = [&](const std::vector<std::string>& first) {
        const std::string body = block({op(1, "kInt32Value"), op(279, "kCondBranch", 0)});
        return std::vector<std::string>{op(274, "kLoop", 0) + block(first) + body};
    };
    const std::string taken_real = op(6, "kStoreReal", 0);
    const std::string taken_integer = op(7, "kStoreInt", 0);
    const std::string deeply = " nest too deeply for the Faust interpreter (";
    struct Case {
        std::string what;
        std::vector<std::string> control; // the control block's instructions
        std::string note;                 // none when it's taken
    };
    const std::vector<Case> cases = {
        {"512 reals", reals({}, 512), ""},
        {"513 reals", reals({}, 513),
         "its expressions" + deeply + "513 values at once, at most 512)"},
        {"512 integers", integers(512), ""},
        {"513 integers", integers(513),
         "its expressions" + deeply + "513 integer values at once, at most 512)"},
        {"512 reals after an integer taken from the empty stack", reals({taken_integer}, 512),
         "its expressions" + deeply + "512 values at once, at most 511)"},
        {"conditions 64 deep", conditions({}, 64), ""},
        {"conditions 65 deep", conditions({}, 65),
         "its selections and loops" + deeply + "65 levels, at most 64)"},
        {"conditions 62 deep in a loop's first block", loop(conditions({}, 62)), ""},
        {"conditions 63 deep in a loop's first block", loop(conditions({}, 63)),
         "its selections and loops" + deeply + "65 levels, at most 64)"},
        {"conditions 64 deep after a real taken from the empty stack", conditions({taken_real}, 64),
         "its selections and loops" + deeply + "64 levels, at most 63)"},
    };
    const std::size_t from = reply->bitcode.find("control_block\n");
    const std::size_t to = reply->bitcode.find("dsp_block\n");
    ASSERT_NE(from, std::string::npos);
    ASSERT_NE(to, std::string::npos);
    for (const Case& c : cases) {
        compiler::Reply forged = *reply;
        forged.bitcode.replace(from, to - from, "control_block\n" + block(c.control));
        const auto refused = compiler::refusal(forged, {});
        if (c.note.empty()) {
            EXPECT_FALSE(refused) << c.what << ": " << refused->text;
            continue;
        }
        ASSERT_TRUE(refused) << c.what;
        EXPECT_EQ(refused->text, c.note) << c.what;
        EXPECT_TRUE(refused->remember) << c.what;
    }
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

// The examples that come with Faust, as the compile program answers for
// them, hold together and fit the interpreter's room: the largest instance,
// tables, many controls, and those that hold the most at once (reals,
// integers, and levels of selections and loops: 27 of the 64 there are).
TEST(Bitcode, ShippedExamplesHoldTogether) {
    if (!real_faust())
        GTEST_SKIP() << "no libfaust here";
    // Those of the installation played: another libfaust's libraries may
    // not read Debian's.
    const fs::path examples = real_faust()->include() / "examples";
    int checked = 0;
    for (const char* example :
         {"delayEcho/tapiir.dsp", "physicalModeling/faust-stk/tibetanBowl.dsp",
          "reverb/dattorro.dsp", "filtering/graphicEqLab.dsp", "filtering/vocoder.dsp",
          "ambisonics/oneSourceToStereo.dsp", "bela/repeater.dsp",
          "physicalModeling/vocalFOF.dsp"}) {
        const fs::path file = examples / example;
        std::ifstream in(file);
        if (!in)
            continue;
        const std::string source{std::istreambuf_iterator<char>(in), {}};
        const auto reply = compiled(source, file.parent_path());
        ASSERT_TRUE(reply) << example;
        const auto refused = compiler::refusal(*reply, {});
        EXPECT_FALSE(refused) << example << ": " << refused->text;
        EXPECT_TRUE(bitcode::depth_of(reply->bitcode)) << example;
        ++checked;
    }
    if (checked == 0)
        GTEST_SKIP() << "Faust's examples aren't installed";
}

} // namespace
