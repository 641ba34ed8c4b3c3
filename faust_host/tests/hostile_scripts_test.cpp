// Scripts written to get past the checks, each in a modules folder of its
// own: each is refused with its message, nothing crashes and nothing hangs.
// Every scan runs in a child process with a deadline, so that a hang fails
// the test instead of stopping the run, and a crash shows as the child's
// signal.

#include "faust_fixture.hpp"
#include "temp_folder.hpp"

#include "faust_host/scanner.hpp"
#include "faust_host/source_checks.hpp"

#include "kel_testing/wait.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <functional>

namespace {

using namespace faust_host;
using faust_host::testing::real_faust;
using faust_host::testing::TempFolder;
namespace fs = std::filesystem;

struct Child {
    bool finished = false; // within the deadline
    int status = 0;
    std::string out;
};

// Runs `work` in a child process and gives what it returned.
Child in_child(const std::function<std::string()>& work) {
    int fds[2];
    if (::pipe(fds) != 0)
        return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        const std::string out = work();
        for (std::size_t at = 0; at < out.size();) {
            const ssize_t n = ::write(fds[1], out.data() + at, out.size() - at);
            if (n <= 0)
                break;
            at += static_cast<std::size_t>(n);
        }
        ::_exit(0);
    }
    ::close(fds[1]);
    Child c;
    if (pid < 0) {
        ::close(fds[0]);
        return c;
    }
    ::fcntl(fds[0], F_SETFL, O_NONBLOCK);
    const auto drain = [&] {
        std::array<char, 4096> buffer;
        ssize_t n;
        while ((n = ::read(fds[0], buffer.data(), buffer.size())) > 0)
            c.out.append(buffer.data(), static_cast<std::size_t>(n));
    };
    c.finished = kel_testing::wait_until(
        [&] {
            drain();
            return ::waitpid(pid, &c.status, WNOHANG) == pid;
        },
        [] {}, std::chrono::seconds(30));
    if (!c.finished) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &c.status, 0);
    }
    drain();
    ::close(fds[0]);
    return c;
}

// Scans the folder and plays a block of every kind it registered; gives the
// notes, one a line.
std::string scan_and_play(const fs::path& modules) {
    Host host(
        [] { return rovivev::Result<std::shared_ptr<libfaust::Faust>, std::string>(real_faust()); },
        [](std::string_view) { return std::nullopt; });
    host.refresh(modules);
    std::string lines;
    for (const Note& n : host.notes()) {
        lines += n.line() + "\n";
        if (!std::holds_alternative<Registered>(n.status) || !n.name)
            continue;
        auto made = rovivev::registry::instantiate(*n.name, rovivev::Context(48000.0f));
        if (!made)
            continue;
        std::array<float, 8> in{}, out{};
        for (int i = 0; i < 64; ++i)
            made->module->tick(std::span(in).first(made->module->n_in()),
                               std::span(out).first(made->module->n_out()),
                               rovivev::Context(48000.0f));
    }
    return lines;
}

const std::string sound = "soundfile(\"s[url:{'nope.wav'}]\", 1)";
const std::string plays_sound = "process = (0, 0) : " + sound + " : !, !, _;\n";
const std::string outside_folders(faust_host::outside_folders);

struct Trick {
    const char* what;
    // Writes the script Trick.dsp and whatever it needs into the modules
    // folder, with the outside folder at hand; gives the folder to scan from
    // when it isn't the test's own.
    std::function<void(const TempFolder& modules, const TempFolder& outside)> make;
    std::string note;
    bool from_outside = false; // scans with the outside folder as the current one
};

const Trick tricks[] = {
    {"a soundfile behind a documentation block",
     [](const TempFolder& m, const TempFolder&) {
         m.write("Trick.dsp", "<mdoc>\"</mdoc>\n" + plays_sound + "// \"\n");
     },
     "Trick.dsp: soundfiles aren't supported"},
    {"a soundfile in an imported library",
     [](const TempFolder& m, const TempFolder&) {
         m.write("sounds.lib", "sf = " + sound + ";\n");
         m.write("Trick.dsp", "import(\"sounds.lib\"); process = (0, 0) : sf : !, !, _;\n");
     },
     "Trick.dsp: soundfiles aren't supported"},
    {"a soundfile written plainly",
     [](const TempFolder& m, const TempFolder&) { m.write("Trick.dsp", plays_sound); },
     "Trick.dsp: soundfiles aren't supported"},
    {"an absolute import behind a documentation block",
     [](const TempFolder& m, const TempFolder& o) {
         const fs::path lib = o.write("any.lib", "x = 1;\n");
         m.write("Trick.dsp",
                 "<mdoc>\"</mdoc>\nimport(\"" + lib.string() + "\");\n// \"\nprocess = _;\n");
     },
     "Trick.dsp: " + outside_folders},
    {"an absolute import of a pipe behind a documentation block",
     [](const TempFolder& m, const TempFolder& o) {
         ::mkfifo((o.path() / "pipe.lib").c_str(), 0600);
         m.write("Trick.dsp", "<mdoc>\"</mdoc>\nimport(\"" + (o.path() / "pipe.lib").string() +
                                  "\");\n// \"\nprocess = _;\n");
     },
     "Trick.dsp: " + outside_folders},
    {"a pipe named like a library",
     [](const TempFolder& m, const TempFolder&) {
         ::mkfifo((m.path() / "pipe.lib").c_str(), 0600);
         m.write("Trick.dsp", "import(\"pipe.lib\");\nprocess = _;\n");
     },
     "Trick.dsp: pipe.lib isn't a regular file"},
    {"a folder named like a library",
     [](const TempFolder& m, const TempFolder&) {
         fs::create_directories(m.path() / "folder.lib");
         m.write("Trick.dsp", "m = library(\"folder.lib\");\nprocess = m.x;\n");
     },
     "Trick.dsp: folder.lib isn't a regular file"},
    {"a device named like a library",
     [](const TempFolder& m, const TempFolder&) {
         fs::create_symlink("/dev/zero", m.path() / "zero.lib");
         m.write("Trick.dsp", "import(\"zero.lib\");\nprocess = _;\n");
     },
     "Trick.dsp: zero.lib isn't a regular file"},
    {"a documentation block left open",
     [](const TempFolder& m, const TempFolder&) { m.write("Trick.dsp", "process = _;\n<mdoc>\n"); },
     "Trick.dsp: a <mdoc> block has no </mdoc>"},
    {"a library with a documentation block left open",
     [](const TempFolder& m, const TempFolder&) {
         m.write("open.lib", "x = 1;\n<mdoc>\"\n");
         m.write("Trick.dsp", "import(\"open.lib\");\nprocess = _;\n");
     },
     "Trick.dsp: open.lib: a <mdoc> block has no </mdoc>"},
    {"a library the compiler would take from the current folder",
     [](const TempFolder& m, const TempFolder& o) {
         o.write("here.lib", "x = 1;\n");
         m.write("Trick.dsp", "import(\"here.lib\");\nprocess = _;\n");
     },
     "Trick.dsp: " + outside_folders, true},
    {"a link out of the modules folder",
     [](const TempFolder& m, const TempFolder& o) {
         fs::create_symlink(o.write("mine.lib", "x = 1;\n"), m.path() / "mine.lib");
         m.write("Trick.dsp", "import(\"mine.lib\");\nprocess = _;\n");
     },
     "Trick.dsp: " + outside_folders},
    {"retired_inputs with nan",
     [](const TempFolder& m, const TempFolder&) {
         m.write("Trick.dsp", "declare input_names \"Cutoff\";\n"
                              "declare retired_inputs \"Cutoff: Freq, octaves nan\";\n"
                              "process = *(hslider(\"Freq\", 1, 0, 2, 0.1));\n");
     },
     "Trick.dsp: retired_inputs: \"Cutoff: Freq, octaves nan\" isn't \"Input: Knob, octaves "
     "1[, depth Knob]\""},
    {"retired_inputs with -infinity",
     [](const TempFolder& m, const TempFolder&) {
         m.write("Trick.dsp", "declare input_names \"Cutoff\";\n"
                              "declare retired_inputs \"Cutoff: Freq, add -infinity\";\n"
                              "process = *(hslider(\"Freq\", 1, 0, 2, 0.1));\n");
     },
     "Trick.dsp: retired_inputs: \"Cutoff: Freq, add -infinity\" isn't \"Input: Knob, "
     "octaves 1[, depth Knob]\""},
};

TEST(HostileScripts, EachIsRefusedWithoutCrashOrHang) {
    if (!real_faust())
        GTEST_SKIP() << "no libfaust here";
    for (const Trick& trick : tricks) {
        TempFolder modules, outside;
        modules.write("Good.dsp", "process = *(0.5);\n");
        trick.make(modules, outside);
        const Child c = in_child([&] {
            if (trick.from_outside && ::chdir(outside.path().c_str()) != 0)
                return std::string("can't change folder");
            return scan_and_play(modules.path());
        });
        ASSERT_TRUE(c.finished) << trick.what << ": the scan hangs";
        ASSERT_TRUE(WIFEXITED(c.status))
            << trick.what << ": the scan dies of signal " << WTERMSIG(c.status);
        EXPECT_EQ(c.out, "Good.dsp: Good\n" + trick.note + "\n") << trick.what;
    }
}

} // namespace
