// A host forks while a script compiles, and its child calls exit: the child
// ends at once and touches nothing of its parent's, neither a lock that
// another thread held at the fork (the scanner's, libfaust's) nor the compile
// (its process, its folder), which runs to its end in the parent and plays.

#include "stub_fixture.hpp"
#include "temp_folder.hpp"

#include "faust_host/libfaust.hpp"
#include "faust_host/scanner.hpp"

#include "kel_testing/children.hpp"
#include "kel_testing/quitting.hpp"
#include "kel_testing/wait.hpp"
#include "rovivev/manifest.hpp"
#include "rovivev/modules/faust/source_hash.hpp"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <thread>

namespace {

using namespace faust_host;
using faust_host::testing::in_mode;
using faust_host::testing::rooted_at;
using faust_host::testing::TempFolder;
namespace fs = std::filesystem;
namespace quitting = kel_testing::quitting;

// What another thread of the parent holds as it forks, besides the compile.
enum class Held { nothing, scanner_lock, inside_libfaust };

// Far longer than an exit takes, and shorter than the wait for a thread
// inside libfaust that an exit of the parent would make.
constexpr auto child_deadline = std::chrono::seconds(15);

std::string script(const std::string& name, const fs::path& gate = {}) {
    std::string text = "declare name \"" + name + "\";\n" + in_mode(0);
    if (!gate.empty())
        text += "// gate=" + gate.string() + "\n";
    return text;
}

std::vector<fs::path> compile_folders(const fs::path& in) {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(in))
        if (e.path().filename().string().starts_with(compiler::folder_prefix))
            out.push_back(e.path());
    return out;
}

std::string note_of(const Host& host, std::string_view file) {
    for (const Note& n : host.notes())
        if (n.file == file)
            return n.line();
    return "(no note)";
}

// The scanner's check of a script against the compiled-in kinds, run under
// its lock: for faust/Holder it holds there until let go, then calls it
// compiled in, so that the file compiles nothing.
std::atomic<bool> HOLDING{false}, LET_GO{false};
std::uint64_t HOLDER_HASH = 0;

std::optional<std::uint64_t> compiled_from(std::string_view kind) {
    if (kind != "faust/Holder")
        return std::nullopt;
    HOLDING = true;
    while (!LET_GO)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return HOLDER_HASH;
}

// The forked child's exit, timed from the parent; ends this process with a
// status other than 0, saying why, when the child doesn't end by itself.
void fork_and_exit() {
    std::fflush(nullptr);
    quitting::QUITTING = true; // the child keeps what the parent's threads hold
    const auto forked = std::chrono::steady_clock::now();
    const pid_t child = ::fork();
    if (child < 0)
        quitting::fail(2, "no fork");
    if (child == 0)
        std::exit(0);
    const auto status = kel_testing::wait_for_exit(child, child_deadline);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - forked;
    // On the standard output, which the test's own output shows.
    std::printf("the forked child's exit took %.3f s\n", took.count());
    std::fflush(stdout);
    if (!status)
        quitting::fail(3, "the forked child's exit never ended");
    if (!WIFEXITED(*status) || WEXITSTATUS(*status) != 0)
        quitting::fail(4, "the forked child didn't end with its status");
}

// The parent's side; everything it made is on this stack, so that the
// child's exit, which runs the static destructors, leaves it be.
void fork_while_a_script_compiles(Held held) {
    TempFolder stub_root, modules, gates, temporary;
    fs::create_directories(stub_root.path() / "lib");
    fs::copy_file(FAUST_STUB, stub_root.path() / "lib/libfaust.so.2");
    ::setenv("TMPDIR", temporary.path().c_str(), 1);
    const fs::path gate = gates.path() / "open";
    modules.write("Slow.dsp", script("Slow", gate));
    // Never destroyed, as the product's.
    const Host::Load load = [root = stub_root.path()] {
        return libfaust::Faust::load(rooted_at(root));
    };
    auto* host = new Host(load, compiled_from);
    host->refresh(modules.path());
    if (!kel_testing::wait_until([&] { return fs::exists(gate.string() + ".compiles"); }))
        quitting::fail(2, "the script's compile never began");
    const std::vector<pid_t> compiles = kel_testing::children_named("kel_faust_compile");
    const std::vector<fs::path> folders = compile_folders(temporary.path());
    if (compiles.size() != 1 || folders.size() != 1)
        quitting::fail(2, "not one compile with its folder");

    std::thread holder;
    std::atomic<bool> inside{false}, leave{false};
    if (held == Held::scanner_lock) {
        const std::string text = script("Holder");
        HOLDER_HASH = rovivev::modules::faust::source_hash(text);
        modules.write("Holder.dsp", text);
        holder = std::thread([&] { host->refresh(modules.path()); });
        if (!kel_testing::wait_until([] { return HOLDING.load(); }))
            quitting::fail(2, "the scan never held its lock");
    } else if (held == Held::inside_libfaust) {
        holder = std::thread([&] {
            const libfaust::Call call;
            inside = true;
            while (!leave)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        });
        if (!kel_testing::wait_until([&] { return inside.load(); }))
            quitting::fail(2, "no thread went inside libfaust");
    }

    fork_and_exit();

    if (kel_testing::children_named("kel_faust_compile") != compiles)
        quitting::fail(5, "the child's exit ended the parent's compile");
    if (!fs::is_directory(folders.front()))
        quitting::fail(6, "the child's exit removed the folder of the parent's compile");
    LET_GO = true;
    leave = true;
    if (holder.joinable())
        holder.join();
    std::ofstream(gate) << "";
    if (!kel_testing::wait_until([&] { return note_of(*host, "Slow.dsp") == "Slow.dsp: Stub"; }))
        quitting::fail(
            7, ("the parent's compile didn't finish: " + note_of(*host, "Slow.dsp")).c_str());
    auto made = rovivev::registry::instantiate("faust/Stub", rovivev::Context(48000.0f));
    if (!made)
        quitting::fail(8, "the parent's script doesn't play");
    const rovivev::Context ctx(48000.0f);
    std::array<float, 1> in{0.5f}, out{NAN};
    made->module->tick(in, out, ctx);
    if (!std::isfinite(out[0]))
        quitting::fail(8, "the parent's script doesn't play");
    host->refresh(gates.path() / "none");
}

TEST(ForkedChild, AnExitEndsAtOnceAndLeavesTheParentsCompileBe) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const auto& [held, what] :
         {std::pair{Held::nothing, "nothing held"},
          std::pair{Held::scanner_lock, "the scanner's lock held by another thread"},
          std::pair{Held::inside_libfaust, "another thread inside libfaust"}}) {
        SCOPED_TRACE(what);
        EXPECT_EXIT(
            {
                fork_while_a_script_compiles(held);
                std::_Exit(0);
            },
            ::testing::ExitedWithCode(0), "");
    }
}

} // namespace
