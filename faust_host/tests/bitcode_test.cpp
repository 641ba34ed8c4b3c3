// What the host takes from a compile program's answer before libfaust reads
// it: bitcode that holds together and agrees with the instance the compile
// program made, of a size a script may take. libfaust's reader trusts what it
// reads, so an answer forged by a compile program that isn't ours (or one
// gone wrong) is refused here, before it could crash the host.

#include "faust_fixture.hpp"
#include "temp_folder.hpp"

#include "faust_host/bitcode.hpp"
#include "faust_host/compile_process.hpp"

#include <gtest/gtest.h>

#include <atomic>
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
    // A control, an input, a delay line (an indexed table) and a filter.
    const auto reply = compiled("import(\"stdfaust.lib\");\n"
                                "process = _ @ 100 : *(hslider(\"g\", 1, 0, 2, 0.1)) : "
                                "fi.lowpass(2, 1000);\n");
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
        std::string refused; // the start of the note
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
        EXPECT_TRUE(refused->remember) << f.what;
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
// them, hold together: the largest instance, tables, many controls.
TEST(Bitcode, ShippedExamplesHoldTogether) {
    if (!real_faust())
        GTEST_SKIP() << "no libfaust here";
    const fs::path examples = "/usr/share/doc/faust-common/examples";
    int checked = 0;
    for (const char* example :
         {"delayEcho/tapiir.dsp", "physicalModeling/faust-stk/tibetanBowl.dsp",
          "reverb/dattorro.dsp", "filtering/graphicEqLab.dsp", "filtering/vocoder.dsp"}) {
        const fs::path file = examples / example;
        std::ifstream in(file);
        if (!in)
            continue;
        const std::string source{std::istreambuf_iterator<char>(in), {}};
        const auto reply = compiled(source, file.parent_path());
        ASSERT_TRUE(reply) << example;
        const auto refused = compiler::refusal(*reply, {});
        EXPECT_FALSE(refused) << example << ": " << refused->text;
        ++checked;
    }
    if (checked == 0)
        GTEST_SKIP() << "Faust's examples aren't installed";
}

} // namespace
