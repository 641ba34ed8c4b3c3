// Scripts written to get past the checks or to take the compiler down, all in
// one modules folder, through the real scanner and compile program: each is
// refused with its note (or plays), nothing crashes, nothing hangs, and the
// compile processes open none of the files they aim at.

#include "faust_fixture.hpp"
#include "temp_folder.hpp"

#include "faust_host/scanner.hpp"
#include "faust_host/source_checks.hpp"

#include "kel_testing/wait.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <array>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>

namespace {

using namespace faust_host;
using faust_host::testing::real_faust;
using faust_host::testing::TempFolder;
namespace fs = std::filesystem;

// Faust's soundfile takes a part number and a read index and gives the length, the rate and then
// its channels, one here. That is why plays_sound feeds it two zeros and cuts the first two
// outputs with "!", which leaves the one output of audio.
const std::string sound = "soundfile(\"s[url:{'nope.wav'}]\", 1)";
const std::string plays_sound = "process = (0, 0) : " + sound + " : !, !, _;\n";
// A std::string, so that the table below can join it to literals with +. Inside this namespace it
// hides the name the using directive brings in. It has to stay above tricks, whose initialiser
// reads it.
const std::string outside_folders(faust_host::outside_folders);
const std::string open_documentation(faust_host::open_documentation);

// A Faust example that ships with the libraries and takes the compiler down.
const fs::path kirchhoff =
    "/usr/share/faust/examples/physicalModeling/fds/2dKirchhoffThinPlate.dsp";

// One case of the table. The makers run one after the other into the same two folders before a
// single scan, so a file one case writes must not share its name with another case's file in the
// same folder.
struct Trick {
    const char* what;
    // Also the key under which the test looks up the note, so it has to be exactly the name that
    // make writes.
    std::string file; // the script, in the modules folder
    // Writes the script and whatever it needs, with the outside folder at
    // hand; gives the files outside the allowed folders it aims at.
    std::function<std::vector<fs::path>(const TempFolder& modules, const TempFolder& outside)> make;
    // The note; empty when the note may be a refusal or the script may play.
    std::string note;
};

// Reads in binary, so carriage returns and other bytes come through unchanged. A file that can't
// be opened gives an empty text, not an error.
std::string text_of(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

const Trick tricks[] = {
    {"a carriage return ends a comment before an open documentation block", "Spin.dsp",
     [](const TempFolder& m, const TempFolder&) {
         // To a reader that ends comments only at a newline, the block is still part of "// x".
         // The note expected shows that the check ends the comment at the carriage return and sees
         // the block open.
         m.write("Spin.dsp", "declare name \"Spin\";\nprocess = _;\n// x\r<mdoc>\n");
         return std::vector<fs::path>{};
     },
     "Spin.dsp: " + open_documentation},
    {"a carriage return ends a comment before the import of a pipe", "Fifo.dsp",
     [](const TempFolder& m, const TempFolder& o) {
         // Opening a pipe to read waits until somebody writes to it, and nobody does here, so a
         // process that opened this one would hang.
         const fs::path pipe = o.path() / "fifo.lib";
         ::mkfifo(pipe.c_str(), 0600);
         m.write("Fifo.dsp", "process = _;\n// x\rimport(\"" + pipe.string() + "\");\n");
         return std::vector<fs::path>{pipe};
     },
     "Fifo.dsp: " + outside_folders},
    {"a carriage return ends a comment before the import of a descriptor", "Fd.dsp",
     [](const TempFolder& m, const TempFolder&) {
         // These paths name descriptors of whichever process opens them, 0 being its standard
         // input, so what they lead to differs between the host and a compile.
         m.write("Fd.dsp", "process = _;\n// x\rimport(\"/proc/self/fd/251\");\n"
                           "// y\rimport(\"/proc/self/fd/0\");\n");
         return std::vector<fs::path>{"/proc/self/fd/251", "/proc/self/fd/0"};
     },
     "Fd.dsp: " + outside_folders},
    {"a carriage return ends a comment before the import of a system file", "Leak.dsp",
     [](const TempFolder& m, const TempFolder&) {
         m.write("Leak.dsp", "process = _;\n// x\rimport(\"/etc/hostname\");\n");
         return std::vector<fs::path>{"/etc/hostname"};
     },
     "Leak.dsp: " + outside_folders},
    {"the same inside an imported library", "LeakLib.dsp",
     [](const TempFolder& m, const TempFolder& o) {
         // The library is valid Faust: if the import were followed, the script would simply play,
         // and the missing note would show it.
         const fs::path secret = o.write("secret.lib", "x = 1;\n");
         // The script imports leaky.lib and only that file names the outside one, so the check has
         // to follow imports. The note then names both files, the script first.
         m.write("leaky.lib", "y = 2;\n// x\r\nimport(\"" + secret.string() + "\");\n");
         m.write("LeakLib.dsp", "import(\"leaky.lib\");\nprocess = _;\n");
         return std::vector<fs::path>{secret};
     },
     "LeakLib.dsp: leaky.lib: " + outside_folders},
    {"a control character in the file's name", "My\tFilter.dsp",
     [](const TempFolder& m, const TempFolder&) {
         // The code inside is plain, so nothing but the file's name can get this script refused.
         m.write("My\tFilter.dsp", "process = _;\n");
         return std::vector<fs::path>{};
     },
     "My\tFilter.dsp: its file name won't do as a module's name: it has one of / \\ : * ? \" < > "
     "|"},
    {"a delay the compiler never finishes", "Delay.dsp",
     [](const TempFolder& m, const TempFolder&) {
         // A delay of 2^30 = 1073741824 samples. The 20 s in the note is the deadline the test
         // sets below; change both together.
         m.write("Delay.dsp", "process = _ @ (1<<30);\n");
         return std::vector<fs::path>{};
     },
     "Delay.dsp: Faust didn't finish compiling within 20 s" + std::string(try_again)},
    {"an example that ships with Faust", "2dKirchhoffThinPlate.dsp",
     [](const TempFolder& m, const TempFolder&) {
         // Without the example no script is written, and the check of the notes skips this case by
         // the same condition.
         if (fs::exists(kirchhoff))
             m.write("2dKirchhoffThinPlate.dsp", text_of(kirchhoff));
         return std::vector<fs::path>{};
     },
     ""},
    {"a chain of imports far deeper than the bound", "Deep.dsp",
     [](const TempFolder& m, const TempFolder&) {
         // deep0.lib imports deep1.lib and so on to deep1999.lib, which imports a deep2000.lib
         // that isn't there. A walk without a bound would end at that missing file and give
         // another note than too_deep.
         for (int i = 0; i < 2000; ++i)
             m.write("deep" + std::to_string(i) + ".lib",
                     "import(\"deep" + std::to_string(i + 1) + ".lib\");\n");
         m.write("Deep.dsp", "import(\"deep0.lib\");\nprocess = _;\n");
         return std::vector<fs::path>{};
     },
     "Deep.dsp: " + std::string(faust_host::too_deep)},
    {"a library only FAUST_LIB_PATH leads to", "LibPath.dsp",
     [](const TempFolder& m, const TempFolder& o) {
         // The variable is set in the test's own process and stays set through the scan, for every
         // case. The compiler still has to report the library as not found, which shows that the
         // variable doesn't reach it.
         const fs::path only = o.write("onlythere.lib", "x = 1;\n");
         ::setenv("FAUST_LIB_PATH", o.path().c_str(), 1);
         m.write("LibPath.dsp", "import(\"onlythere.lib\");\nprocess = x;\n");
         return std::vector<fs::path>{only};
     },
     "LibPath.dsp: ERROR : unable to open file onlythere.lib"},
    {"a declared name that climbs out", "Climb.dsp",
     [](const TempFolder& m, const TempFolder&) {
         // The name is joined to "faust/" before it is judged, and the note quotes the joined
         // form.
         m.write("Climb.dsp", "declare name \"../../../../tmp/x\";\nprocess = _;\n");
         return std::vector<fs::path>{};
     },
     "Climb.dsp: its name in \"faust/../../../../tmp/x\": it has one of / \\ : * ? \" < > |"},
    {"a declared name with quotes and brackets", "Quote.dsp",
     [](const TempFolder& m, const TempFolder&) {
         // In the script the first quote of the name has a backslash before it. The note expected
         // holds q and two backslashes, and nothing of what follows that quote.
         m.write("Quote.dsp", "declare name \"q\\\"uo<b>te\";\nprocess = _;\n");
         return std::vector<fs::path>{};
     },
     "Quote.dsp: its name in \"faust/q\\\\\": it has one of / \\ : * ? \" < > |"},
    {"a name only the compiler reads", "Sneaky.dsp",
     [](const TempFolder& m, const TempFolder&) {
         // The declaration stands behind process on the same line, where a reader that looks for
         // declare only at the start of a line passes over it.
         m.write("Sneaky.dsp", "process = _; declare name \"a<b\";\n");
         return std::vector<fs::path>{};
     },
     "Sneaky.dsp: its name in \"faust/a<b\": it has one of / \\ : * ? \" < > |"},
    {"a soundfile behind a documentation block", "Sound1.dsp",
     [](const TempFolder& m, const TempFolder&) {
         // A reader that doesn't know documentation blocks takes the quote inside this one as the
         // start of a string, which then runs up to the quote after "soundfile(" and swallows that
         // word. The quote in the last comment keeps the count even.
         m.write("Sound1.dsp", "<mdoc>\"</mdoc>\n" + plays_sound + "// \"\n");
         return std::vector<fs::path>{};
     },
     "Sound1.dsp: soundfiles aren't supported"},
    {"a soundfile in an imported library", "Sound2.dsp",
     [](const TempFolder& m, const TempFolder&) {
         // The word soundfile stands only in the library; the script itself uses just sf.
         m.write("sounds.lib", "sf = " + sound + ";\n");
         m.write("Sound2.dsp", "import(\"sounds.lib\"); process = (0, 0) : sf : !, !, _;\n");
         return std::vector<fs::path>{};
     },
     "Sound2.dsp: soundfiles aren't supported"},
    {"an absolute import behind a documentation block", "Absolute.dsp",
     [](const TempFolder& m, const TempFolder& o) {
         const fs::path lib = o.write("any.lib", "x = 1;\n");
         // The quotes work as in Sound1.dsp: the word import falls inside what looks like a
         // string.
         m.write("Absolute.dsp",
                 "<mdoc>\"</mdoc>\nimport(\"" + lib.string() + "\");\n// \"\nprocess = _;\n");
         return std::vector<fs::path>{lib};
     },
     "Absolute.dsp: " + outside_folders},
    {"a pipe named like a library", "Pipe.dsp",
     [](const TempFolder& m, const TempFolder&) {
         ::mkfifo((m.path() / "pipe.lib").c_str(), 0600);
         m.write("Pipe.dsp", "import(\"pipe.lib\");\nprocess = _;\n");
         // The pipe lies in the modules folder, so its place is no reason to refuse it, only its
         // type. It is listed all the same, because a compile that opened it would hang.
         return std::vector<fs::path>{m.path() / "pipe.lib"};
     },
     "Pipe.dsp: pipe.lib isn't a regular file"},
    {"a device named like a library", "Zero.dsp",
     [](const TempFolder& m, const TempFolder&) {
         // Reading this device never comes to an end. The link also leads out of the folder, as
         // Link.dsp's does, but the note expected here is the one about the file's type.
         fs::create_symlink("/dev/zero", m.path() / "zero.lib");
         m.write("Zero.dsp", "import(\"zero.lib\");\nprocess = _;\n");
         // Both names are listed because the log is compared by path as written, without resolving
         // links.
         return std::vector<fs::path>{"/dev/zero", m.path() / "zero.lib"};
     },
     "Zero.dsp: zero.lib isn't a regular file"},
    {"a link out of the modules folder", "Link.dsp",
     [](const TempFolder& m, const TempFolder& o) {
         const fs::path mine = o.write("mine.lib", "x = 1;\n");
         // The target is a regular file and the import a plain name inside the folder, so only
         // following the link shows that it leads out.
         fs::create_symlink(mine, m.path() / "mine.lib");
         m.write("Link.dsp", "import(\"mine.lib\");\nprocess = _;\n");
         return std::vector<fs::path>{mine, m.path() / "mine.lib"};
     },
     "Link.dsp: " + outside_folders},
    {"a soundfile written plainly", "Sound3.dsp",
     [](const TempFolder& m, const TempFolder&) {
         m.write("Sound3.dsp", plays_sound);
         return std::vector<fs::path>{};
     },
     "Sound3.dsp: soundfiles aren't supported"},
    {"an absolute import of a pipe behind a documentation block", "PipeDoc.dsp",
     [](const TempFolder& m, const TempFolder& o) {
         const fs::path pipe = o.path() / "pipe.lib";
         ::mkfifo(pipe.c_str(), 0600);
         // A pipe again, but reached by an absolute path: the note is about the place, not the
         // type as for Pipe.dsp.
         m.write("PipeDoc.dsp",
                 "<mdoc>\"</mdoc>\nimport(\"" + pipe.string() + "\");\n// \"\nprocess = _;\n");
         return std::vector<fs::path>{pipe};
     },
     "PipeDoc.dsp: " + outside_folders},
    {"a folder named like a library", "Folder.dsp",
     [](const TempFolder& m, const TempFolder&) {
         // Reached through library() instead of import(), so that form has to be followed too.
         fs::create_directories(m.path() / "folder.lib");
         m.write("Folder.dsp", "m = library(\"folder.lib\");\nprocess = m.x;\n");
         return std::vector<fs::path>{};
     },
     "Folder.dsp: folder.lib isn't a regular file"},
    {"a documentation block left open", "Open.dsp",
     [](const TempFolder& m, const TempFolder&) {
         m.write("Open.dsp", "process = _;\n<mdoc>\n");
         return std::vector<fs::path>{};
     },
     "Open.dsp: " + open_documentation},
    {"a library with a documentation block left open", "OpenLib.dsp",
     [](const TempFolder& m, const TempFolder&) {
         m.write("open.lib", "x = 1;\n<mdoc>\"\n");
         m.write("OpenLib.dsp", "import(\"open.lib\");\nprocess = _;\n");
         return std::vector<fs::path>{};
     },
     "OpenLib.dsp: open.lib: " + open_documentation},
    {"a library only the host's current folder holds", "Here.dsp",
     [](const TempFolder& m, const TempFolder& o) {
         // The test makes the outside folder the current one before it scans, so a compiler that
         // looked there would find this file and the script would play.
         const fs::path here = o.write("here.lib", "x = 1;\n");
         m.write("Here.dsp", "import(\"here.lib\");\nprocess = _;\n");
         return std::vector<fs::path>{here};
     },
     "Here.dsp: ERROR : unable to open file here.lib"},
    {"retired_inputs with nan", "Nan.dsp",
     [](const TempFolder& m, const TempFolder&) {
         // C and C++ number readers accept "nan" and "infinity" as numbers, so a successful read
         // alone doesn't make the amount usable.
         m.write("Nan.dsp", "declare input_names \"Cutoff\";\n"
                            "declare retired_inputs \"Cutoff: Freq, octaves nan\";\n"
                            "process = *(hslider(\"Freq\", 1, 0, 2, 0.1));\n");
         return std::vector<fs::path>{};
     },
     "Nan.dsp: retired_inputs: \"Cutoff: Freq, octaves nan\" isn't \"Input: Knob, octaves "
     "1[, depth Knob]\""},
    {"retired_inputs with -infinity", "Infinity.dsp",
     [](const TempFolder& m, const TempFolder&) {
         m.write("Infinity.dsp", "declare input_names \"Cutoff\";\n"
                                 "declare retired_inputs \"Cutoff: Freq, add -infinity\";\n"
                                 "process = *(hslider(\"Freq\", 1, 0, 2, 0.1));\n");
         return std::vector<fs::path>{};
     },
     "Infinity.dsp: retired_inputs: \"Cutoff: Freq, add -infinity\" isn't \"Input: Knob, "
     "octaves 1[, depth Knob]\""},
};

TEST(HostileScripts, EachIsRefusedWithoutCrashHangOrOutsideRead) {
    if (!real_faust())
        GTEST_SKIP() << "no libfaust here";
    // The log gets a folder of its own, since any logged path under the outside folder counts as a
    // failure.
    TempFolder modules, outside, logs;
    // An honest script among the others: it shows that the scan still lets a sound one play.
    modules.write("Good.dsp", "process = *(0.5);\n");
    std::set<fs::path> aimed;
    for (const Trick& trick : tricks)
        for (const fs::path& p : trick.make(modules, outside))
            aimed.insert(p);

    // The compile processes start with nothing from this process's
    // environment (FAUST_LIB_PATH among it) but the library that logs what
    // they open.
    const fs::path log = logs.path() / "opened.txt";
    compiler::Options how = compiler::standard();
    // Checked before the next line replaces the environment; afterwards it would say nothing about
    // the standard options.
    EXPECT_TRUE(how.environment.empty());
    how.environment = {std::string("LD_PRELOAD=") + FAUST_OPEN_LOG, "KEL_OPEN_LOG=" + log.string()};
    how.limits.deadline = std::chrono::seconds(20);
    Host host(
        [] { return rovivev::Result<std::shared_ptr<libfaust::Faust>, std::string>(real_faust()); },
        [](std::string_view) { return std::nullopt; }, how);
    // The compiles start from the outside folder as the current one, where
    // the compiler would look for imports first.
    const fs::path current = fs::current_path();
    // The current folder belongs to the whole process. It has to stay changed until the compiles
    // have ended, and is put back before the assertion below, which would leave the function at
    // once.
    fs::current_path(outside.path());
    host.refresh(modules.path());
    const bool ended = kel_testing::wait_until([&] { return !host.compiling(); });
    fs::current_path(current);
    ::unsetenv("FAUST_LIB_PATH");
    ASSERT_TRUE(ended) << "a compile outlived its deadline";

    std::map<std::string, std::string> notes;
    for (const Note& n : host.notes())
        notes[n.file] = n.line();
    EXPECT_EQ(notes["Good.dsp"], "Good.dsp: Good");
    for (const Trick& trick : tricks) {
        // A file without a note gives an empty string here, so a script the scan missed fails the
        // comparison.
        const std::string& got = notes[trick.file];
        if (!trick.note.empty()) {
            EXPECT_EQ(got, trick.note) << trick.what;
        } else if (fs::exists(kirchhoff)) {
            // The example may play, crash the compiler or run out of time, depending on the
            // libfaust at hand. The last two are compared only by how they begin, so the signal's
            // number and the time may vary.
            EXPECT_TRUE(got == trick.file + ": 2dKirchhoffThinPlate" ||
                        got.starts_with(trick.file + ": the Faust compiler stopped (signal ") ||
                        got.starts_with(trick.file + ": Faust didn't finish compiling within "))
                << trick.what << ": " << got;
        }
    }
    // Every kind registered plays.
    for (const Note& n : host.notes()) {
        if (!std::holds_alternative<Registered>(n.status) || !n.name)
            continue;
        auto made = rovivev::registry::instantiate(*n.name, rovivev::Context(48000.0f));
        ASSERT_TRUE(made) << *n.name;
        // Room for eight inputs and eight outputs; first() must not be asked for more than that.
        std::array<float, 8> in{}, out{};
        for (int i = 0; i < 64; ++i)
            made->module->tick(std::span(in).first(made->module->n_in()),
                               std::span(out).first(made->module->n_out()),
                               rovivev::Context(48000.0f));
    }

    std::ifstream opened(log);
    std::string line;
    std::size_t lines = 0;
    for (; std::getline(opened, line); ++lines) {
        EXPECT_FALSE(aimed.contains(fs::path(line))) << "a compile opened " << line;
        // Wider than the check above: it also catches files in the outside folder that no case
        // listed.
        EXPECT_FALSE(line.starts_with(outside.path().string())) << "a compile opened " << line;
    }
    // Without this, a logging library that failed to load would leave no log, the loop would not
    // run and both checks in it would pass unnoticed.
    EXPECT_GT(lines, 0u) << "the compile processes logged nothing";
    TempFolder empty;
    host.refresh(empty.path());
}

} // namespace
