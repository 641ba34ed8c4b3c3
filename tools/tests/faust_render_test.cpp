// The render tool scans the data folder's modules folder as the products do:
// a patch that names a Faust script of that folder plays it, and scripts made
// to get past the checks neither crash nor stop it.

#include "faust_host/faust_host.hpp"
#include "kel_testing/children.hpp"
#include "kel_testing/temp_dir.hpp"
#include "kel_testing/wait.hpp"
#include "rovivev/modules/kel/wav.hpp"
#include "rovivev/patch/patch.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace patch = rovivev::patch;

// A patch of these modules, numbered from 1, in the effects area.
patch::Patch fx_patch(const std::string& name, const std::vector<std::string>& kinds) {
    patch::Patch p;
    p.name = name;
    for (std::uint32_t id = 1; id <= kinds.size(); ++id) {
        patch::ModuleInst m;
        m.id = id;
        m.kind = kinds[id - 1];
        m.area = patch::Area::fx;
        p.modules.push_back(m);
    }
    return p;
}

// A patch of the modules folder's scripts into the output, in the effects area.
void write_patch(const std::filesystem::path& file, std::vector<std::string> scripts) {
    scripts.push_back("kel/Out");
    patch::Patch p = fx_patch("Scripted", scripts);
    const auto out = static_cast<std::uint32_t>(scripts.size());
    for (std::uint32_t id = 1; id < out; ++id)
        p.cables.push_back(patch::CableSpec{.from = id, .from_port = 0, .to = out, .to_port = 0});
    std::ofstream(file, std::ios::binary) << p.to_json();
}

TEST(FaustRender, AScriptOfTheModulesFolderPlays) {
    if (!faust_host::available())
        GTEST_SKIP() << "no libfaust here";
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("kel_faust_render_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir / "data" / "modules");
    std::ofstream(dir / "data" / "modules" / "Quarter.dsp") << "process = 0.25;\n";
    write_patch(dir / "faust.json", {"faust/Quarter"});

    const std::string command = "KELVANE_DATA_DIR=\"" + (dir / "data").string() + "\" " +
                                KEL_RENDER_TOOL + " \"" + (dir / "faust.json").string() +
                                "\" -o \"" + (dir / "faust.wav").string() +
                                "\" --seconds 0.5 2>\"" + (dir / "err.txt").string() + "\"";
    const int status = std::system(command.c_str());
    std::ifstream err_in(dir / "err.txt");
    std::stringstream err;
    err << err_in.rdbuf();
    ASSERT_EQ(status, 0) << err.str();
    EXPECT_EQ(err.str().find("skipped"), std::string::npos) << err.str();

    std::ifstream in(dir / "faust.wav", std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                          std::istreambuf_iterator<char>()};
    std::filesystem::remove_all(dir);
    auto audio = rovivev::modules::kel::wav::audio(bytes);
    ASSERT_TRUE(audio) << audio.error();
    float loudest = 0;
    for (float v : audio->samples)
        loudest = std::max(loudest, std::fabs(v));
    EXPECT_GT(loudest, 0.001f);
}

float loudest_in(const std::filesystem::path& wav) {
    std::ifstream in(wav, std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                          std::istreambuf_iterator<char>()};
    auto audio = rovivev::modules::kel::wav::audio(bytes);
    if (!audio)
        return 0;
    float loudest = 0;
    for (float v : audio->samples)
        loudest = std::max(loudest, std::fabs(v));
    return loudest;
}

// Starts the render tool with the given data folder and arguments, its
// standard error into `err`, and its temporary folder `temporary` when one is
// given, in a process group of its own (as a shell starts a job) when asked;
// gives its process id, or -1.
pid_t start_render(const std::filesystem::path& data, std::vector<std::string> arguments,
                   const std::filesystem::path& err, const std::filesystem::path& temporary = {},
                   bool own_group = false) {
    std::vector<std::string> env_text{"KELVANE_DATA_DIR=" + data.string()};
    if (!temporary.empty())
        env_text.push_back("TMPDIR=" + temporary.string());
    for (char** e = environ; *e; ++e)
        if (!std::string_view(*e).starts_with("KELVANE_DATA_DIR=") &&
            (temporary.empty() || !std::string_view(*e).starts_with("TMPDIR=")))
            env_text.emplace_back(*e);
    std::vector<char*> env;
    for (std::string& e : env_text)
        env.push_back(e.data());
    env.push_back(nullptr);
    arguments.insert(arguments.begin(), KEL_RENDER_TOOL);
    std::vector<char*> args;
    for (std::string& a : arguments)
        args.push_back(a.data());
    args.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    if (own_group) {
        posix_spawnattr_setpgroup(&attributes, 0);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    }
    pid_t pid = -1;
    const int spawned =
        posix_spawn(&pid, KEL_RENDER_TOOL, &files, &attributes, args.data(), env.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&files);
    return spawned == 0 ? pid : -1;
}

// Waits for the render tool to end, at most until the deadline; its status,
// or none when it had to be killed.
std::optional<int> finished(pid_t pid) {
    int status = 0;
    if (kel_testing::wait_until([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }))
        return status;
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    return std::nullopt;
}

std::string read_text(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(FaustRender, HostileScriptsNeitherCrashNorStopIt) {
    if (!faust_host::available())
        GTEST_SKIP() << "no libfaust here";
    namespace fs = std::filesystem;
    const fs::path dir =
        fs::temp_directory_path() / ("kel_faust_hostile_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    const fs::path modules = dir / "data" / "modules";
    fs::create_directories(modules);
    const std::string sound = "soundfile(\"s[url:{'nope.wav'}]\", 1)";
    std::ofstream(modules / "Hidden.dsp")
        << "<mdoc>\"</mdoc>\nprocess = (0, 0) : " << sound << " : !, !, _;\n// \"\n";
    std::ofstream(modules / "sounds.lib") << "sf = " << sound << ";\n";
    std::ofstream(modules / "Imported.dsp")
        << "import(\"sounds.lib\"); process = (0, 0) : sf : !, !, _;\n";
    ASSERT_EQ(::mkfifo((modules / "pipe.lib").c_str(), 0600), 0);
    std::ofstream(modules / "Piped.dsp")
        << "<mdoc>\"</mdoc>\nimport(\"pipe.lib\");\n// \"\nprocess = 0.5;\n";
    std::ofstream(modules / "Open.dsp") << "process = 0.5;\n<mdoc>\n";
    // Nested deeper than the interpreter's stacks hold: it would overrun them.
    std::string deep = "x";
    for (int k = 0; k < 1030; ++k)
        deep = "atan2(sin(" + deep + "), x*" + std::to_string(k + 2) + ")";
    std::ofstream(modules / "Deep.dsp") << "process(x) = " << deep << ";\n";
    std::ofstream(modules / "Quarter.dsp") << "process = 0.25;\n";

    write_patch(dir / "hostile.json", {"faust/Hidden", "faust/Imported", "faust/Piped",
                                       "faust/Open", "faust/Deep", "faust/Quarter"});

    // The tool runs as a child with a deadline: a hang fails the test.
    const pid_t pid = start_render(
        dir / "data",
        {(dir / "hostile.json").string(), "-o", (dir / "hostile.wav").string(), "--seconds", "0.5"},
        dir / "err.txt");
    ASSERT_GT(pid, 0);
    const std::optional<int> status = finished(pid);
    const std::string err = read_text(dir / "err.txt");
    const float loudest = loudest_in(dir / "hostile.wav");
    fs::remove_all(dir);
    ASSERT_TRUE(status) << "the render tool hangs: " << err;
    ASSERT_TRUE(WIFEXITED(*status))
        << "the render tool dies of signal " << WTERMSIG(*status) << ": " << err;
    EXPECT_EQ(WEXITSTATUS(*status), 0) << err;
    // The refused scripts are left out with their notes; the plain one plays.
    EXPECT_GT(loudest, 0.001f) << err;
    EXPECT_NE(err.find("warning: Deep.dsp: its expressions nest too deeply for the Faust "
                       "interpreter (1031 values at once, at most 512); change the file to "
                       "compile it again\n"),
              std::string::npos)
        << err;
}

// Scripts of musicians' reports, whose sound traps: from the start, or once
// a macro turns its knob (to 0, or past asin's range so that a delay reads
// outside its line); and one whose start traps, whose module is left out.
// The render goes on to the end with the script silent from then and the
// rest of the patch playing, and the notes say why.
TEST(FaustRender, AScriptWhoseSoundTrapsGoesSilentWithItsNote) {
    if (!faust_host::available())
        GTEST_SKIP() << "no libfaust here";
    namespace fs = std::filesystem;
    const struct {
        const char* file;
        const char* source;
        std::optional<float> knob; // its knob's value in the patch, turned by macro 1
        double silent_from;        // seconds
        float turned = 0;          // where macro 1 turns it
        // The script's note, and the patch's note on its module left out, if it is.
        const char* note = "stopped while playing: integer division by zero";
        const char* skipped = nullptr;
    } cases[] = {
        {"Div.dsp",
         "import(\"stdfaust.lib\"); process = ba.time % int(hslider(\"div\",0,0,16,1)) : float : "
         "*(0.001);",
         std::nullopt, 0.0},
        {"Pulse.dsp",
         "import(\"stdfaust.lib\"); process = ba.pulse(hslider(\"period\", 4800, 0, 48000, 1)) * "
         "0.5 + os.osc(440) * 0.5;",
         4800.0f, 0.3},
        {"Asin.dsp",
         "import(\"stdfaust.lib\"); process = os.osc(440) @ "
         "int((asin(hslider(\"a\",0,-2,2,0.01))+2)*3) : *(0.5);",
         0.0f, 0.3, 1.5f, "stopped while playing: delay or table index out of range"},
        {"AsinAtTwo.dsp",
         "import(\"stdfaust.lib\"); process = os.osc(440) @ "
         "int((asin(hslider(\"a\",2,-2,2,0.01))+2)*3) : *(0.5);",
         std::nullopt, 0.0, 0.0f, "stopped while playing: delay or table index out of range"},
        // Its constants trap as an instance starts at 48 or 96 kHz.
        {"Start.dsp",
         "import(\"stdfaust.lib\"); r = int(ma.SR); process = os.osc(440) * float(r % ((r - "
         "48000) * (r - 96000)) + 1);",
         std::nullopt, 0.0, 0.0f, "stopped while starting: integer division by zero",
         "FX area: faust/Start: stopped while starting: integer division by zero — skipped"},
    };
    const fs::path dir =
        fs::temp_directory_path() / ("kel_faust_trap_" + std::to_string(::getpid()));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        fs::remove_all(dir);
        fs::create_directories(dir / "data" / "modules");
        std::ofstream(dir / "data" / "modules" / c.file) << c.source << "\n";
        // The script into the output's left side, an oscillator into its right.
        patch::Patch p = fx_patch(
            "Trapping", {"custom/OscA", "faust/" + fs::path(c.file).stem().string(), "kel/Out"});
        p.cables = {patch::CableSpec{.from = 2, .from_port = 0, .to = 3, .to_port = 0},
                    patch::CableSpec{.from = 1, .from_port = 0, .to = 3, .to_port = 1}};
        if (c.knob) {
            p.modules[1].params = {*c.knob};
            ASSERT_TRUE(p.add_morph(2, 0, 0, c.turned - *c.knob));
        }
        std::ofstream(dir / "trap.json", std::ios::binary) << p.to_json();
        std::ofstream(dir / "notes.txt") << "0 dial 0 0\n" << c.silent_from << " dial 0 1\n";

        const pid_t pid =
            start_render(dir / "data",
                         {(dir / "trap.json").string(), "-o", (dir / "trap.wav").string(),
                          "--seconds", "1", "--script", (dir / "notes.txt").string()},
                         dir / "err.txt");
        ASSERT_GT(pid, 0);
        const std::optional<int> status = finished(pid);
        const std::string err = read_text(dir / "err.txt");
        ASSERT_TRUE(status) << "the render tool hangs: " << err;
        ASSERT_TRUE(WIFEXITED(*status))
            << "the render tool dies of signal " << WTERMSIG(*status) << ": " << err;
        EXPECT_EQ(WEXITSTATUS(*status), 0) << err;
        EXPECT_NE(err.find("warning: " + std::string(c.file) + ": " + c.note + "\n"),
                  std::string::npos)
            << err;
        if (c.skipped) {
            EXPECT_NE(err.find("warning: " + std::string(c.skipped) + "\n"), std::string::npos)
                << err;
        }
        EXPECT_EQ(err.find("memory"), std::string::npos) << err;

        std::ifstream in(dir / "trap.wav", std::ios::binary);
        const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                              std::istreambuf_iterator<char>()};
        auto audio = rovivev::modules::kel::wav::audio(bytes);
        ASSERT_TRUE(audio) << audio.error();
        ASSERT_EQ(audio->channels, 2u);
        const std::size_t frames = audio->samples.size() / 2;
        const auto from = static_cast<std::size_t>(c.silent_from * audio->rate);
        float left_before = 0, left_after = 0, right_after = 0;
        for (std::size_t f = 0; f < frames; ++f) {
            const float l = std::fabs(audio->samples[2 * f]),
                        r = std::fabs(audio->samples[2 * f + 1]);
            // A block's grace around the knob's turn.
            if (f + 512 < from) {
                left_before = std::max(left_before, l);
            } else if (f > from + 512) {
                left_after = std::max(left_after, l);
                right_after = std::max(right_after, r);
            }
        }
        if (c.knob) {
            EXPECT_GT(left_before, 0.005f) << "it didn't play before its knob turned";
        }
        EXPECT_EQ(left_after, 0.0f);
        EXPECT_GT(right_after, 0.005f) << "the rest of the patch went silent";
    }
    fs::remove_all(dir);
}

bool no_compile_folder_in(const std::filesystem::path& folder) {
    for (const auto& e : std::filesystem::directory_iterator(folder))
        if (e.path().filename().string().starts_with("kelvane-faust-"))
            return false;
    return true;
}

// Gone, or left for its new parent to collect.
bool ended(pid_t p) {
    std::ifstream stat("/proc/" + std::to_string(p) + "/stat");
    std::string line;
    if (!std::getline(stat, line))
        return true;
    const std::size_t close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z';
}

// The tool waits for the compiles of its patch's scripts; ended while one
// spins, it takes the compile and its folder with it.
TEST(FaustRender, EndingItWhileACompileSpinsEndsTheCompile) {
    if (!faust_host::available())
        GTEST_SKIP() << "no libfaust here";
    namespace fs = std::filesystem;
    const fs::path dir =
        fs::temp_directory_path() / ("kel_faust_spin_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "data" / "modules");
    fs::create_directories(dir / "tmp");
    std::ofstream(dir / "data" / "modules" / "Spin.dsp") << "process = _ @ (1<<30);\n";
    write_patch(dir / "spin.json", {"faust/Spin"});
    const pid_t pid = start_render(
        dir / "data", {(dir / "spin.json").string(), "-o", (dir / "spin.wav").string()},
        dir / "err.txt", dir / "tmp");
    ASSERT_GT(pid, 0);
    std::vector<pid_t> compiles;
    const bool compiling = kel_testing::wait_until([&] {
        compiles = kel_testing::children_named("kel_faust_compile", pid);
        return !compiles.empty() && !no_compile_folder_in(dir / "tmp");
    });
    ::kill(pid, SIGTERM);
    const std::optional<int> status = kel_testing::wait_for_exit(pid);
    ASSERT_TRUE(compiling) << "no compile started";
    ASSERT_TRUE(status) << "the render tool didn't end";
    EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGTERM);
    for (pid_t compile : compiles)
        EXPECT_TRUE(kel_testing::wait_until([&] { return ended(compile); }))
            << "its compile outlives it";
    EXPECT_TRUE(no_compile_folder_in(dir / "tmp"));
    fs::remove_all(dir);
}

// A script that never finishes compiling beside the one the patch plays: the
// render waits for the patch's own, plays it, and ends, taking the other
// compile and its folder with it.
TEST(FaustRender, ItWaitsOnlyForTheScriptsItsPatchUses) {
    if (!faust_host::available())
        GTEST_SKIP() << "no libfaust here";
    namespace fs = std::filesystem;
    const fs::path dir =
        fs::temp_directory_path() / ("kel_faust_only_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "data" / "modules");
    fs::create_directories(dir / "tmp");
    std::ofstream(dir / "data" / "modules" / "ASpin.dsp") << "process = _ @ (1<<30);\n";
    std::ofstream(dir / "data" / "modules" / "Quarter.dsp") << "process = 0.25;\n";
    write_patch(dir / "quarter.json", {"faust/Quarter"});
    const pid_t pid = start_render(
        dir / "data",
        {(dir / "quarter.json").string(), "-o", (dir / "quarter.wav").string(), "--seconds", "0.5"},
        dir / "err.txt", dir / "tmp");
    ASSERT_GT(pid, 0);
    // The spinning compile starts, and the render ends all the same.
    std::vector<pid_t> compiles;
    ASSERT_TRUE(kel_testing::wait_until([&] {
        compiles = kel_testing::children_named("kel_faust_compile", pid);
        return !compiles.empty() || ended(pid);
    }));
    const std::optional<int> status = finished(pid);
    const std::string err = read_text(dir / "err.txt");
    ASSERT_TRUE(status) << "the render waits for a script its patch doesn't use";
    ASSERT_TRUE(WIFEXITED(*status)) << err;
    EXPECT_EQ(WEXITSTATUS(*status), 0) << err;
    EXPECT_GT(loudest_in(dir / "quarter.wav"), 0.001f) << err;
    for (pid_t compile : compiles)
        EXPECT_TRUE(kel_testing::wait_until([&] { return ended(compile); }))
            << "a compile outlives it";
    EXPECT_TRUE(no_compile_folder_in(dir / "tmp"));
    fs::remove_all(dir);
}

// A Ctrl+C in the terminal the tool runs in (SIGINT to its process group)
// while its patch's scripts compile: the compiles, in sessions of their own,
// don't get it; the tool ends them as it ends, and nothing is held against
// the scripts, which the next start compiles again.
TEST(FaustRender, CtrlCWhileScriptsCompileHoldsNothingAgainstThem) {
    if (!faust_host::available())
        GTEST_SKIP() << "no libfaust here";
    namespace fs = std::filesystem;
    const fs::path dir =
        fs::temp_directory_path() / ("kel_faust_ctrl_c_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "data" / "modules");
    // Compiles that take minutes.
    std::ofstream(dir / "data" / "modules" / "SpinA.dsp") << "process = _ @ (1<<30);\n";
    std::ofstream(dir / "data" / "modules" / "SpinB.dsp") << "process = _ @ (1<<30) : *(0.5);\n";
    write_patch(dir / "spin.json", {"faust/SpinA", "faust/SpinB"});
    for (const char* start : {"first", "second"}) {
        SCOPED_TRACE(start);
        const pid_t pid = start_render(
            dir / "data", {(dir / "spin.json").string(), "-o", (dir / "spin.wav").string()},
            dir / "err.txt", {}, true);
        ASSERT_GT(pid, 0);
        std::vector<pid_t> compiles;
        const bool compiling = kel_testing::wait_until([&] {
            compiles = kel_testing::children_named("kel_faust_compile", pid);
            return compiles.size() == 2 || ended(pid);
        });
        for (pid_t compile : compiles)
            EXPECT_NE(::getsid(compile), ::getsid(pid));
        ::kill(-pid, SIGINT);
        const std::optional<int> status = kel_testing::wait_for_exit(pid);
        ASSERT_TRUE(compiling && compiles.size() == 2) << read_text(dir / "err.txt");
        ASSERT_TRUE(status) << "the render tool didn't end";
        EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGINT) << *status;
        for (pid_t compile : compiles)
            EXPECT_TRUE(kel_testing::wait_until([&] { return ended(compile); }))
                << "its compile outlives it";
        const std::string kept = read_text(dir / "data" / "faust_stopped.json");
        EXPECT_EQ(kept.find("Spin"), std::string::npos) << kept;
    }
    fs::remove_all(dir);
}

// The tool ends while a compile thread, of a script its patch doesn't use, is
// inside libfaust making the script's instance. A stand-in libfaust holds the
// thread there from before the render until the tool has written its file
// and then waits, and ends the tool with status 86 should its end tear the
// library down under the thread (as libfaust's exit handlers would).
TEST(FaustRender, ItEndsWhileACompileThreadMakesAnInstance) {
#ifndef FAUST_STUB
    GTEST_SKIP() << "no stand-in libfaust in this build";
#else
    namespace fs = std::filesystem;
    const kel_test::TempDir dir;
    fs::create_directories(dir.path() / "faust" / "bin");
    fs::create_directories(dir.path() / "faust" / "lib");
    fs::copy_file(FAUST_STUB, dir.path() / "faust" / "lib" / "libfaust.so.2");
    const fs::path modules = dir.path() / "data" / "modules";
    fs::create_directories(modules);
    const fs::path held = dir.path() / "held";
    const fs::path wav = dir.path() / "out.wav";
    std::ofstream(modules / "Held.dsp") << "process = _; // stub mode 22\n";
    // The patch's own script compiles only once that thread holds, and
    // fails: the tool waits for it, so it renders with the thread held.
    std::ofstream(modules / "Waits.dsp")
        << "process = _; // stub mode 1 gate=" << held.string() << "\n";
    patch::Patch p = fx_patch("Plain", {"custom/OscA", "faust/Waits", "kel/Out"});
    p.cables = {patch::CableSpec{.from = 1, .from_port = 0, .to = 3, .to_port = 0}};
    std::ofstream(dir.path() / "plain.json", std::ios::binary) << p.to_json();

    const kel_test::ScopedEnv faust("FAUST", (dir.path() / "faust" / "bin" / "faust").string());
    const kel_test::ScopedEnv holds("STUB_HELD", held.string());
    const kel_test::ScopedEnv until("STUB_HOLD_UNTIL", wav.string());
    const pid_t pid =
        start_render(dir.path() / "data",
                     {(dir.path() / "plain.json").string(), "-o", wav.string(), "--seconds", "0.5"},
                     dir.path() / "err.txt");
    ASSERT_GT(pid, 0);
    const std::optional<int> status = finished(pid);
    const std::string err = read_text(dir.path() / "err.txt");
    ASSERT_TRUE(status) << "the render tool hangs: " << err;
    ASSERT_TRUE(fs::exists(held)) << "the compile thread never held: " << err;
    ASSERT_TRUE(WIFEXITED(*status))
        << "the render tool dies of signal " << WTERMSIG(*status) << ": " << err;
    EXPECT_EQ(WEXITSTATUS(*status), 0) << err;
    EXPECT_GT(loudest_in(wav), 0.001f) << err;
#endif
}

} // namespace
