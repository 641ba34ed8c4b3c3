// The checks the host adds before a script's table and delay accesses: one
// before each access whose index the code just before it doesn't keep inside
// its table, none before the others, and code that sounds the same as the
// compiler's as long as every index is inside.

#include "faust_fixture.hpp"

#include "faust_host/bitcode.hpp"
#include "faust_host/compile_process.hpp"
#include "faust_host/guard.hpp"
#include "faust_host/script.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <limits>
#include <optional>
#include <regex>
#include <sstream>

namespace {

using namespace faust_host;
using faust_host::testing::faust_examples;
using faust_host::testing::real_faust;
namespace fs = std::filesystem;

std::string op(int number, const std::string& name, int value = 0, int offset1 = -1,
               int offset2 = -1) {
    return "opcode " + std::to_string(number) + " " + name + " int " + std::to_string(value) +
           " real 0 offset1 " + std::to_string(offset1) + " offset2 " + std::to_string(offset2) +
           "\n";
}
const std::string ret = op(275, "kReturn");
// Instructions of one block; a block of a loop or selection follows its
// owner as one entry.
std::string block(const std::vector<std::string>& instructions) {
    std::string body;
    std::size_t size = 0;
    for (const std::string& i : instructions) {
        body += i;
        size += i.starts_with("block_size") ? 0 : std::count(i.begin(), i.end(), '\n');
    }
    return "block_size " + std::to_string(size) + "\n" + body;
}

// A program of 4 integers (or `integers`) and 16 reals whose sound is `dsp`
// (the block's instructions, its return added); a table of 8 reals from real
// 0 and one of 2 integers from integer 2.
std::string program(std::vector<std::string> dsp, int integers = 4) {
    dsp.push_back(ret);
    std::string out = "interpreter_dsp_factory float\nfile_version 8\nFaust version 2.54.9\n"
                      "compile_options -lang interp\nname t\nsha_key \nopt_level 6\n"
                      "inputs 0 outputs 1\n"
                      "int_heap_size " +
                      std::to_string(integers) +
                      " real_heap_size 16 sr_offset 0 count_offset 1 "
                      "iota_offset -1\nmeta_block\nblock_size 0\nuser_interface_block\n"
                      "block_size 0\n";
    for (const char* section :
         {"static_init_block", "constants_block", "reset_ui", "clear_block", "control_block"})
        out += std::string(section) + "\n" + block({ret});
    return out + "dsp_block\n" + block(dsp);
}

const compiler::Instance made{0, 1, 4, 16, 80};

std::size_t count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

const std::string int_value = "kInt32Value";
std::string constant(int n) {
    return op(1, int_value, n);
}
std::string load_real(int table_start, int length) {
    return op(10, "kLoadIndexedReal", 0, table_start, length) + op(6, "kStoreReal", 0, 9, 0);
}
const std::string load_int = op(3, "kLoadInt", 0, 3, 0);

// The compile program's answer for a source, or why there is none.
rovivev::Result<compiler::Reply, compiler::Problem>
answer(const std::string& source, const fs::path& folder = fs::temp_directory_path()) {
    const std::atomic<bool> never{false};
    return compiler::run({real_faust()->path(), real_faust()->include(), folder, "Checked", source},
                         compiler::standard(), never);
}
std::optional<compiler::Reply> compiled(const std::string& source,
                                        const fs::path& folder = fs::temp_directory_path()) {
    auto reply = answer(source, folder);
    if (!reply)
        return std::nullopt;
    return std::move(reply.value());
}

// What the program plays in `frames` frames at 48 kHz, its inputs fed a
// fixed ramp and its first knob turned to `knob` if given; empty when it
// stopped, with its note in `note`.
std::vector<float> played(libfaust::Program program, std::size_t frames, std::string* note,
                          std::optional<float> knob = std::nullopt) {
    auto s = script::Script::make(real_faust(), std::move(program), "Checked");
    if (!s)
        return {};
    rovivev::Context ctx(48000.0f);
    auto m = (*s)->create(ctx);
    if (!m)
        return {};
    if (knob)
        m->set_param(0, *knob);
    const std::size_t ins = m->n_in(), outs = m->n_out();
    constexpr std::size_t run = rovivev::module::Frames::max;
    std::vector<std::vector<float>> in(ins, std::vector<float>(run));
    std::vector<std::vector<float>> out(outs, std::vector<float>(run));
    std::vector<const float*> in_ptrs;
    std::vector<float*> out_ptrs;
    for (auto& v : in)
        in_ptrs.push_back(v.data());
    for (auto& v : out)
        out_ptrs.push_back(v.data());
    std::vector<float> gates(run), pitches(run), all;
    for (std::size_t at = 0; at < frames; at += run) {
        for (std::size_t i = 0; i < ins; ++i)
            for (std::size_t k = 0; k < run; ++k)
                in[i][k] = std::sin(0.001f * static_cast<float>((at + k) * (i + 1)));
        m->tick_frames(in_ptrs, out_ptrs, rovivev::module::Frames{run, gates, pitches}, ctx);
        for (const auto& v : out)
            all.insert(all.end(), v.begin(), v.end());
    }
    if (note)
        *note = (*s)->trouble().value_or("");
    return all;
}

TEST(IndexChecks, OnlyIndicesNotKeptInsideTheirTableAreChecked) {
    struct Case {
        const char* what;
        std::vector<std::string> dsp;
        bool checked;
    };
    const std::string clamp_real = op(2, "kLoadReal", 0, 10, 0) + op(27, "kCastInt");
    const Case cases[] = {
        {"a constant inside", {constant(7), load_real(0, 8)}, false},
        {"a constant at the length", {constant(8), load_real(0, 8)}, true},
        {"a negative constant", {constant(-1), load_real(0, 8)}, true},
        {"an index read from the heap", {load_int, load_real(0, 8)}, true},
        {"a delay line's mask", {constant(7), load_int, op(57, "kANDInt"), load_real(0, 8)}, false},
        {"a mask past the table",
         {constant(8), load_int, op(57, "kANDInt"), load_real(0, 8)},
         true},
        {"a negative mask", {constant(-1), load_int, op(57, "kANDInt"), load_real(0, 8)}, true},
        {"the compiler's clamp of a table's index",
         {constant(7), clamp_real, op(240, "kMin"), constant(0), op(238, "kMax"), load_real(0, 8)},
         false},
        {"a clamp without its lower bound",
         {constant(7), clamp_real, op(240, "kMin"), load_real(0, 8)},
         true},
        {"a remainder by the length",
         {constant(8), load_int, op(41, "kRemInt"), load_real(0, 8)},
         true},
        {"a remainder of a mask by the length",
         {constant(8), constant(255), load_int, op(57, "kANDInt"), op(41, "kRemInt"),
          load_real(0, 8)},
         false},
        {"a sum kept inside",
         {constant(3), constant(4), op(33, "kAddInt"), load_real(0, 8)},
         false},
        // The top of the stack is the left operand.
        {"a difference inside",
         {constant(3), constant(4), op(35, "kSubInt"), load_real(0, 8)},
         false},
        {"a difference below 0",
         {constant(4), constant(3), op(35, "kSubInt"), load_real(0, 8)},
         true},
        {"a store of a real",
         {op(0, "kRealValue"), load_int, op(12, "kStoreIndexedReal", 0, 0, 8)},
         true},
        {"a store of a real at a constant",
         {op(0, "kRealValue"), constant(1), op(12, "kStoreIndexedReal", 0, 0, 8)},
         false},
        {"an integer's store, its index on top",
         {constant(9), constant(2), op(13, "kStoreIndexedInt", 0, 2, 2)},
         true},
        {"an integer's load",
         {constant(1), op(11, "kLoadIndexedInt", 0, 2, 2), op(7, "kStoreInt", 0, 3, 0)},
         false},
        {"an index from a selection's branches",
         {constant(1), op(278, "kSelectInt", 0, 0, 0), block({constant(1), ret}),
          block({constant(2), ret}), load_real(0, 8)},
         true},
        {"a loop's body",
         {op(274, "kLoop", 32, 0, 0), block({ret}),
          block({load_int, load_real(0, 8), constant(0), op(279, "kCondBranch", 0, 0, 0), ret})},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string text = program(c.dsp);
        ASSERT_FALSE(bitcode::problem(text, made)) << *bitcode::problem(text, made);
        const auto checked = bitcode::with_index_checks(text);
        ASSERT_TRUE(checked);
        EXPECT_EQ(count(*checked, "kRemInt"), count(text, "kRemInt") + (c.checked ? 1 : 0));
        // The cell the check takes lies past the program's own.
        compiler::Instance more = made;
        more.int_heap += 1;
        more.memory += 4;
        EXPECT_FALSE(bitcode::problem(*checked, more)) << *bitcode::problem(*checked, more);
        EXPECT_TRUE(bitcode::problem(*checked, made));
    }
}

TEST(IndexChecks, TheCheckTrapsOutsideTheTable) {
    const std::string text = program({load_int, load_real(2, 8)});
    const auto checked = bitcode::with_index_checks(text);
    ASSERT_TRUE(checked);
    // The index kept in the new cell 4; the remainder's dividend the
    // guard knows; then the index back and the load.
    const std::string dividend = std::to_string(guard::index_dividend);
    const std::string expected =
        "dsp_block\nblock_size 16\n" + load_int + op(7, "kStoreInt", 0, 4, 0) + constant(8) +
        op(3, "kLoadInt", 0, 4, 0) + op(46, "kLTInt") + constant(0) + op(3, "kLoadInt", 0, 4, 0) +
        op(47, "kGEInt") + op(57, "kANDInt") + constant(guard::index_dividend) + op(41, "kRemInt") +
        op(3, "kLoadInt", 0, 4, 0) + op(33, "kAddInt") + load_real(2, 8) + ret;
    EXPECT_TRUE(checked->ends_with(expected)) << *checked;
    EXPECT_NE(checked->find("int_heap_size 5 real_heap_size 16 "), std::string::npos);
    // Two integers more at once than the program held.
    const auto before = bitcode::depth_of(text);
    const auto after = bitcode::depth_of(*checked);
    ASSERT_TRUE(before && after);
    EXPECT_EQ(after->integer, before->integer + 2);
    EXPECT_EQ(after->real, before->real);

    // Run by libfaust's interpreter in the guard, at the optimiser's lowest
    // and highest levels, each kind of access: an index inside reaches its
    // entry, one outside stops the script with its note before the access.
    if (!real_faust())
        GTEST_SKIP() << "no libfaust here";
    const std::string half = "opcode 0 kRealValue int 0 real 0.5 offset1 -1 offset2 -1\n";
    const auto inside = [](std::int32_t index) { return index >= 0 && index < 8; };
    // The entry the index names in the table of reals 2 to 9 goes to real 12;
    // a store puts 0.5 there, a load finds it there.
    const auto load = [&](std::int32_t index) {
        std::vector<std::string> dsp;
        if (inside(index))
            dsp = {half, op(6, "kStoreReal", 0, 2 + index, 0)};
        dsp.insert(dsp.end(),
                   {load_int, op(10, "kLoadIndexedReal", 0, 2, 8), op(6, "kStoreReal", 0, 12, 0)});
        return dsp;
    };
    const auto store = [&](std::int32_t index) {
        std::vector<std::string> dsp = {half, load_int, op(12, "kStoreIndexedReal", 0, 2, 8)};
        if (inside(index))
            dsp.insert(dsp.end(),
                       {op(2, "kLoadReal", 0, 2 + index, 0), op(6, "kStoreReal", 0, 12, 0)});
        return dsp;
    };
    // The same with the table of integers 4 to 11 of a program of 16: a
    // store puts 5 there (the index on the top, over the value), a load
    // finds it there, and real 12 gets it.
    const auto to_real_12 =
        std::vector<std::string>{op(26, "kCastReal"), op(6, "kStoreReal", 0, 12, 0)};
    const auto load_integer = [&](std::int32_t index) {
        std::vector<std::string> dsp;
        if (inside(index))
            dsp = {constant(5), op(7, "kStoreInt", 0, 4 + index, 0)};
        dsp.insert(dsp.end(), {load_int, op(11, "kLoadIndexedInt", 0, 4, 8)});
        dsp.insert(dsp.end(), to_real_12.begin(), to_real_12.end());
        return dsp;
    };
    const auto store_integer = [&](std::int32_t index) {
        std::vector<std::string> dsp = {constant(5), load_int, op(13, "kStoreIndexedInt", 0, 4, 8)};
        if (inside(index)) {
            dsp.push_back(op(3, "kLoadInt", 0, 4 + index, 0));
            dsp.insert(dsp.end(), to_real_12.begin(), to_real_12.end());
        }
        return dsp;
    };
    struct Case {
        const char* what;
        std::int32_t index;
        std::function<std::vector<std::string>(std::int32_t)> access;
        float entry = 0.5f; // what the access moves
    };
    constexpr std::int32_t largest = std::numeric_limits<std::int32_t>::max();
    constexpr std::int32_t smallest = std::numeric_limits<std::int32_t>::min();
    const Case cases[] = {
        {"a load of the first entry", 0, load},
        {"a load of the last entry", 7, load},
        {"a load one past the end", 8, load},
        {"a load at -1", -1, load},
        {"a load at the largest integer", largest, load},
        {"a load at the smallest integer", smallest, load},
        {"a store into the last entry", 7, store},
        {"a store one past the end", 8, store},
        {"a store at -1", -1, store},
        {"a store at the smallest integer", smallest, store},
        {"an integer's load of the first entry", 0, load_integer, 5.0f},
        {"an integer's load of the last entry", 7, load_integer, 5.0f},
        {"an integer's load one past the end", 8, load_integer, 5.0f},
        {"an integer's load at -1", -1, load_integer, 5.0f},
        {"an integer's load at the largest integer", largest, load_integer, 5.0f},
        {"an integer's load at the smallest integer", smallest, load_integer, 5.0f},
        {"an integer's store into the first entry", 0, store_integer, 5.0f},
        {"an integer's store into the last entry", 7, store_integer, 5.0f},
        {"an integer's store one past the end", 8, store_integer, 5.0f},
        {"an integer's store at -1", -1, store_integer, 5.0f},
        {"an integer's store at the largest integer", largest, store_integer, 5.0f},
        {"an integer's store at the smallest integer", smallest, store_integer, 5.0f},
    };
    const std::string stopped = "stopped while playing: delay or table index out of range";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The index lies in integer 3, where the code before put it; real 12
        // goes to the first frame of the output.
        std::vector<std::string> dsp = {constant(c.index), op(7, "kStoreInt", 0, 3, 0)};
        for (const std::string& i : c.access(c.index))
            dsp.push_back(i);
        dsp.insert(dsp.end(),
                   {op(2, "kLoadReal", 0, 12, 0), constant(0), op(25, "kStoreOutput", 0, 0, 0)});
        for (int level : {0, 6}) {
            SCOPED_TRACE(level);
            compiler::Reply reply{program(dsp, 16), "", {0, 1, 16, 16, 128}};
            reply.bitcode = std::regex_replace(reply.bitcode, std::regex("\nopt_level 6\n"),
                                               "\nopt_level " + std::to_string(level) + "\n");
            ASSERT_FALSE(compiler::check_indices(reply, {}));
            auto checked_program = real_faust()->program_of(reply);
            ASSERT_TRUE(checked_program) << checked_program.error();
            std::string note;
            const auto out = played(std::move(*checked_program), 256, &note);
            ASSERT_FALSE(out.empty());
            EXPECT_EQ(note, inside(c.index) ? "" : stopped);
            EXPECT_EQ(out[0], inside(c.index) ? c.entry : 0.0f);
        }
    }
}

// Every kind of access a script's code makes, through a delay line, a table
// it reads and a table it writes, of reals and of integers, at an index the
// compiler believes inside (asin's range) and that a knob turned to 2 makes
// the cast of NaN: the code gets a check before that access, plays with the
// index inside, and stops with its note before the access once it lies
// outside, at the optimiser's every level. The knob's index is the only one
// that changes, and only the access named takes it.
TEST(IndexChecks, EveryKindOfAScriptsAccessStopsOutsideItsTable) {
    if (!real_faust())
        GTEST_SKIP() << "no libfaust here";
    const std::string index = "int((asin(hslider(\"k\", 0.5, -2, 2, 0.01)) + 1.6) * 2)";
    struct Case {
        const char* what;
        int access; // the instruction's number
        std::string source;
    };
    const Case cases[] = {
        {"a delay line of reals", 10, "process = _ @ " + index + ";"},
        {"a delay line of integers", 11, "process = int(_ * 100) @ " + index + ";"},
        {"a table of reals read", 10,
         "import(\"stdfaust.lib\"); process = rdtable(8, float(ba.time) * 0.5, " + index + ");"},
        {"a table of integers read", 11,
         "import(\"stdfaust.lib\"); process = rdtable(8, ba.time, " + index + ");"},
        {"a table of reals written", 12, "process = rwtable(8, 0.0, " + index + ", _, 0);"},
        {"a table of integers written", 13,
         "process = rwtable(8, 0, " + index + ", int(_ * 100), 0);"},
        {"a written table of reals read", 10, "process = rwtable(8, 0.0, 0, _, " + index + ");"},
        {"a written table of integers read", 11,
         "process = rwtable(8, 0, 0, int(_ * 100), " + index + ");"},
    };
    const std::string dividend = " kInt32Value int " + std::to_string(guard::index_dividend) + " ";
    const std::string stopped = "stopped while playing: delay or table index out of range";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto reply = answer(c.source);
        ASSERT_TRUE(reply) << reply.error().text;
        compiler::Reply checked = *reply;
        ASSERT_FALSE(compiler::check_indices(checked, {}));
        // A check ends three instructions after its dividend; the access
        // follows.
        bool before_access = false;
        std::istringstream lines(checked.bitcode);
        std::vector<std::string> last;
        for (std::string line; std::getline(lines, line);) {
            last.push_back(line);
            if (last.size() > 5)
                last.erase(last.begin());
            before_access =
                before_access || (last.size() == 5 && last[0].find(dividend) != std::string::npos &&
                                  last[4].starts_with("opcode " + std::to_string(c.access) + " "));
        }
        EXPECT_TRUE(before_access) << checked.bitcode;
        for (int level : {0, 1, 2, 3, 4, 5, 6}) {
            SCOPED_TRACE(level);
            compiler::Reply r = checked;
            r.bitcode = std::regex_replace(r.bitcode, std::regex("\nopt_level 6\n"),
                                           "\nopt_level " + std::to_string(level) + "\n");
            for (const float knob : {0.5f, 2.0f}) {
                SCOPED_TRACE(knob);
                auto program = real_faust()->program_of(r);
                ASSERT_TRUE(program) << program.error();
                std::string note;
                const auto out = played(std::move(*program), 256, &note, knob);
                ASSERT_FALSE(out.empty());
                EXPECT_EQ(note, knob < 1.0f ? "" : stopped);
            }
        }
    }
}

TEST(IndexChecks, OnlyTheKnownFileVersionIsRewritten) {
    std::string text = program({load_int, load_real(0, 8)});
    text.replace(text.find("file_version 8"), 14, "file_version 7");
    EXPECT_FALSE(bitcode::with_index_checks(text));
    EXPECT_FALSE(bitcode::with_index_checks("interpreter_dsp_factory float\n"));
}

// Code of a file version whose instructions the host doesn't know can't be
// checked: it is refused with a note that names the libfaust that wrote it
// and the version the host plays, and never taken unchecked, whoever asks.
TEST(IndexChecks, CodeOfAnotherFileVersionIsRefusedWithItsNote) {
    struct Fixture {
        std::string what;
        std::string bitcode;
        compiler::Instance instance;
    };
    std::vector<Fixture> fixtures = {
        {"a small program", program({load_int, load_real(0, 8)}), made}};
    if (real_faust()) {
        const auto reply = compiled("process = _ @ int(hslider(\"d\", 1, 0, 9, 1));");
        ASSERT_TRUE(reply);
        fixtures.push_back({"a compiled delay", reply->bitcode, reply->instance});
    }
    const fs::path library = "/home/u/tools/faust-2.99.0/lib/libfaust.so";
    struct Case {
        std::int64_t file_version;
        std::string library_version;
        std::string named; // how the note names the library
    };
    const Case cases[] = {
        {9, "2.99.0", "libfaust 2.99.0 (" + library.string() + ")"},
        {7, "2.50.0", "libfaust 2.50.0 (" + library.string() + ")"},
        {-8, "", "libfaust (" + library.string() + ")"},
        {2147483647, "2.99.0", "libfaust 2.99.0 (" + library.string() + ")"},
    };
    for (const Fixture& f : fixtures) {
        SCOPED_TRACE(f.what);
        const compiler::Reply known{f.bitcode, "", f.instance};
        ASSERT_FALSE(compiler::unknown_version(known, "2.54.9", library));
        ASSERT_FALSE(compiler::refusal(known, {}));
        compiler::Reply known_checked = known;
        ASSERT_FALSE(compiler::check_indices(known_checked, {}));
        for (const Case& c : cases) {
            SCOPED_TRACE(c.file_version);
            const std::string version = std::to_string(c.file_version);
            compiler::Reply other = known;
            other.bitcode = std::regex_replace(other.bitcode, std::regex("\nfile_version 8\n"),
                                               "\nfile_version " + version + "\n");
            ASSERT_NE(other.bitcode, known.bitcode);
            const auto refused = compiler::unknown_version(other, c.library_version, library);
            ASSERT_TRUE(refused);
            EXPECT_EQ(refused->text,
                      c.named + " writes file version " + version +
                          " of the interpreter's code, which the host can't check; it plays "
                          "only file version 8, which libfaust 2.54 and 2.83 write (set FAUST "
                          "to choose another libfaust)");
            // Another libfaust may compile the same text.
            EXPECT_FALSE(refused->remember);
            const auto walked = compiler::refusal(other, {});
            ASSERT_TRUE(walked);
            EXPECT_EQ(walked->text, "the Faust compiler's answer doesn't hold together: its code "
                                    "is of file version " +
                                        version + ", not the 8 the host checks");
            compiler::Reply checked = other;
            EXPECT_TRUE(compiler::check_indices(checked, {}));
            EXPECT_FALSE(bitcode::depth_of(other.bitcode));
        }
    }
}

// Code under a header the host can't read (a newer libfaust's line more,
// another layout) is refused with the same note, which says what that
// libfaust wrote, whatever changed: the host never guesses at the rest.
TEST(IndexChecks, CodeUnderAnotherHeaderIsRefusedWithItsNote) {
    const fs::path library = "/home/u/tools/faust-3.0.0/lib/libfaust.so";
    const std::string known = program({load_int, load_real(0, 8)});
    const auto replaced = [&](const std::string& from, const std::string& to) {
        std::string text = known;
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    struct Case {
        const char* what;
        std::string bitcode;
        std::string wrote; // what the note says it found
    };
    const Case cases[] = {
        {"a line more after the heaps",
         replaced("iota_offset -1\n", "iota_offset -1\nprecision single\n"),
         "file version 8 of the interpreter's code with a header the host can't read (line 10 is "
         "\"precision single\", where it expects \"meta_block\")"},
        {"a line more among them, of a new version",
         replaced("file_version 8\n", "file_version 9\n")
             .replace(known.find("inputs 0"), 0, "precision single\n"),
         "file version 9 of the interpreter's code with a header the host can't read (line 8 is "
         "\"precision single\", where it expects \"inputs \u2026 outputs \u2026\")"},
        {"reals of double precision", replaced("factory float", "factory double"),
         "file version 8 of the interpreter's code with a header the host can't read (line 1 is "
         "\"interpreter_dsp_factory double\", where it expects \"interpreter_dsp_factory "
         "float\")"},
        {"the file version under another name", replaced("file_version 8", "format 9"),
         "the interpreter's code with a header the host can't read (line 2 is \"format 9\", "
         "where it expects \"file_version \u2026\")"},
        {"lines that end with a carriage return",
         std::regex_replace(known, std::regex("\n"), "\r\n"),
         "the interpreter's code with a header the host can't read (line 1 is "
         "\"interpreter_dsp_factory float\\r\", where it expects \"interpreter_dsp_factory "
         "float\")"},
        {"a long line with a control character and a cut character",
         replaced("Faust version 2.54.9", "\x01" + std::string(55, 'x') + "\xc3\xa9yyy"),
         "file version 8 of the interpreter's code with a header the host can't read (line 3 is "
         "\"\\x01" +
             std::string(55, 'x') + "\u2026\", where it expects \"Faust version \u2026\")"},
        {"cut short inside the header", known.substr(0, known.find("opt_level")),
         "file version 8 of the interpreter's code with a header the host can't read (it ends "
         "before line 7, where it expects \"opt_level \u2026\")"},
        {"nothing", "",
         "the interpreter's code with a header the host can't read (it ends before line 1, where "
         "it expects \"interpreter_dsp_factory float\")"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const compiler::Reply reply{c.bitcode, "", made};
        const auto refused = compiler::unknown_version(reply, "3.0.0", library);
        ASSERT_TRUE(refused);
        EXPECT_EQ(refused->text, "libfaust 3.0.0 (" + library.string() + ") writes " + c.wrote +
                                     "; it plays only file version 8, which libfaust 2.54 and "
                                     "2.83 write (set FAUST to choose another libfaust)");
        EXPECT_FALSE(refused->remember);
        // Whoever asks, it is never taken unchecked.
        EXPECT_TRUE(compiler::refusal(reply, {}));
        compiler::Reply checked = reply;
        EXPECT_TRUE(compiler::check_indices(checked, {}));
    }
}

// Honest scripts, the ones Faust ships among them, sound sample for sample
// as the compiler's code does, at the optimiser's every level.
TEST(IndexChecks, HonestScriptsSoundTheSame) {
    if (!real_faust())
        GTEST_SKIP() << "no libfaust here";
    const fs::path examples = faust_examples();
    struct Source {
        std::string what;
        std::string text;
        fs::path folder = fs::temp_directory_path();
        bool shipped = false;
    };
    std::vector<Source> sources = {
        {"a delay turned by a knob",
         "import(\"stdfaust.lib\"); process = de.delay(4096, hslider(\"d\", 1000, 0, 4000, 1)) "
         "<: _, de.fdelay(100, 33.3);"},
        {"a table written and read",
         "import(\"stdfaust.lib\"); process = rwtable(16, 0.0, ba.time % 16, _, "
         "int(hslider(\"r\", 3, 0, 15, 1)));"},
        {"the issue's delay inside its range",
         "import(\"stdfaust.lib\"); process = os.osc(440) @ int((asin(hslider(\"a\",0.5,-1,1,"
         "0.01))+2)*3);"},
    };
    for (const char* example :
         {"delayEcho/tapiir.dsp", "reverb/dattorro.dsp", "filtering/graphicEqLab.dsp",
          "physicalModeling/faust-stk/tibetanBowl.dsp", "bela/repeater.dsp"}) {
        std::ifstream in(examples / example);
        if (in)
            sources.push_back({example,
                               {std::istreambuf_iterator<char>(in), {}},
                               (examples / example).parent_path(),
                               true});
    }
    for (const Source& source : sources) {
        SCOPED_TRACE(source.what);
        const auto reply = answer(source.text, source.folder);
        // Another libfaust's libraries may lack what an example imports.
        if (!reply && source.shipped && reply.error().text.starts_with("ERROR"))
            continue;
        ASSERT_TRUE(reply) << reply.error().text;
        ASSERT_FALSE(compiler::refusal(*reply, {}));
        compiler::Reply checked = *reply;
        ASSERT_FALSE(compiler::check_indices(checked, {}));
        EXPECT_NE(checked.bitcode, reply->bitcode);
        for (int level : {0, 6}) {
            SCOPED_TRACE(level);
            const auto at_level = [&](compiler::Reply r) {
                r.bitcode = std::regex_replace(r.bitcode, std::regex("\nopt_level 6\n"),
                                               "\nopt_level " + std::to_string(level) + "\n");
                auto program = real_faust()->program_of(r);
                EXPECT_TRUE(program) << program.error();
                return program ? std::move(*program) : libfaust::Program{};
            };
            std::string note;
            const auto plain = played(at_level(*reply), 4800, nullptr);
            const auto with_checks = played(at_level(checked), 4800, &note);
            ASSERT_FALSE(plain.empty());
            EXPECT_EQ(note, "");
            ASSERT_EQ(plain.size(), with_checks.size());
            EXPECT_EQ(std::memcmp(plain.data(), with_checks.data(), plain.size() * sizeof(float)),
                      0);
        }
    }
}

// Indices made of NaN, infinities and integers past 2^31 stop the script
// with its note at the optimiser's every level, instead of reaching past
// its memory.
TEST(IndexChecks, IndicesOutsideStopTheScript) {
    if (!real_faust())
        GTEST_SKIP() << "no libfaust here";
    const std::string note = "stopped while playing: delay or table index out of range";
    struct Case {
        const char* source;
        // What a compiler that sees the index may leave its line says
        // instead, refusing the script (libfaust 2.83 does for log and the product).
        std::string or_refused = {};
    };
    const Case cases[] = {
        {"import(\"stdfaust.lib\"); process = os.osc(440) @ "
         "int((asin(hslider(\"a\",2,-2,2,0.01))+2)*3) : *(0.1);"},
        {"import(\"stdfaust.lib\"); process = os.osc(440) @ int(log(hslider(\"l\",0,-1,2,"
         "0.01))+3);",
         "possible negative values"},
        {"import(\"stdfaust.lib\"); process = os.osc(440) @ min(5, int(exp(hslider(\"e\",200,"
         "0,200,1))));"},
        {"import(\"stdfaust.lib\"); process = os.osc(440) @ min(5, int(hslider(\"h\",2,0,2,1)) "
         "* 2000000000);",
         "possible negative values"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        const auto reply = answer(c.source);
        if (!reply && !c.or_refused.empty()) {
            EXPECT_NE(reply.error().text.find(c.or_refused), std::string::npos)
                << reply.error().text;
            continue;
        }
        ASSERT_TRUE(reply) << reply.error().text;
        compiler::Reply checked = *reply;
        ASSERT_FALSE(compiler::check_indices(checked, {}));
        for (int level : {0, 1, 2, 3, 4, 5, 6}) {
            SCOPED_TRACE(level);
            compiler::Reply r = checked;
            r.bitcode = std::regex_replace(r.bitcode, std::regex("\nopt_level 6\n"),
                                           "\nopt_level " + std::to_string(level) + "\n");
            auto program = real_faust()->program_of(r);
            ASSERT_TRUE(program) << program.error();
            std::string said;
            const auto out = played(std::move(*program), 256, &said);
            EXPECT_EQ(said, note);
            EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](float v) { return v == 0.0f; }));
        }
    }
}

} // namespace
