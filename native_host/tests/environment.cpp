// The tests run with TMPDIR pointing at a fresh folder of their own, so that
// library copies and the sweep never touch the real temporary folder. Set
// before main, before any thread could read the environment.

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

const bool temp_set = [] {
    const std::filesystem::path base = std::filesystem::temp_directory_path();
    std::string pattern = (base / "kel_native_XXXXXX").string();
    if (::mkdtemp(pattern.data()) != nullptr)
        ::setenv("TMPDIR", pattern.c_str(), 1);
    return true;
}();

} // namespace
