// The tests run with TMPDIR pointing at a fresh folder of their own, so that
// library copies and the sweep never touch the real temporary folder. Set
// before main, before any thread could read the environment; removed at exit.

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

struct OwnTemp {
    std::filesystem::path path;
    pid_t owner = ::getpid();

    OwnTemp() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "kel_native_XXXXXX").string();
        if (::mkdtemp(pattern.data()) != nullptr) {
            path = pattern;
            ::setenv("TMPDIR", pattern.c_str(), 1);
        }
    }
    ~OwnTemp() {
        std::error_code ec;
        if (!path.empty() && ::getpid() == owner)
            std::filesystem::remove_all(path, ec);
    }
};

const OwnTemp temp;

} // namespace
