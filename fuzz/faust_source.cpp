// Feeds arbitrary text to the checks a Faust script passes before and after
// it is compiled: the reading of its imports as the compiler's lexer reads
// them, the walk through the files they reach (in a small tree with a pipe,
// a folder and a link out, made once), and the reader of the compiler's
// report. Every input must end with an answer, and every name let through
// must be a plain relative file name.

#include "faust_host/compiler_report.hpp"
#include "faust_host/source_checks.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

struct Tree {
    fs::path root;
    faust_host::Search search;

    Tree() {
        std::string pattern = (fs::temp_directory_path() / "fuzz-faust-XXXXXX").string();
        root = ::mkdtemp(pattern.data()) ? fs::path(pattern) : fs::path();
        const fs::path modules = root / "modules", libraries = root / "libraries";
        fs::create_directories(modules / "sub");
        fs::create_directories(libraries);
        std::ofstream(modules / "a.lib") << "import(\"b.lib\");\nx = library(\"sub/c.lib\");\n";
        std::ofstream(modules / "sub/c.lib") << "<mdoc>\"</mdoc>\nimport(\"a.lib\");\n";
        std::ofstream(libraries / "b.lib") << "y = component(\"d.dsp\");\n";
        std::ofstream(libraries / "open.lib") << "<mdoc>";
        ::mkfifo((modules / "pipe.lib").c_str(), 0600);
        fs::create_directories(modules / "folder.lib");
        std::error_code ec;
        fs::create_symlink("/etc/hostname", modules / "out.lib", ec);
        search = {{modules, libraries}, {modules, libraries}};
    }
    ~Tree() {
        std::error_code ec;
        if (!root.empty())
            fs::remove_all(root, ec);
    }
};

bool plain(const std::string& name) {
    const fs::path p(name);
    if (name.empty() || p.is_absolute() || name.starts_with('~') ||
        name.find("://") != std::string::npos || name.find('\\') != std::string::npos ||
        name.find('\0') != std::string::npos)
        return false;
    for (const fs::path& part : p)
        if (part == "..")
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Tree tree;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (auto names = faust_host::files_named(text))
        for (const std::string& name : *names)
            if (!plain(name))
                __builtin_trap();
    if (auto reached = faust_host::check_imports(text, tree.search))
        for (const fs::path& file : *reached)
            if (!tree.search.allows(file) || !fs::is_regular_file(file))
                __builtin_trap();
    if (auto report = faust_host::compiler_report(text))
        for (const std::string& file : report->files)
            if (file.find('\n') != std::string::npos)
                __builtin_trap();
    return 0;
}
