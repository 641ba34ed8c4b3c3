// Writes the compile program's answers for Faust scripts, as the host gets
// them, into a folder: the seeds of the fuzz target of compile answers
// (fuzz/corpus/faust_bitcode/). Each script is compiled through the compile
// program beside this one with the libfaust found here (FAUST chooses
// another), and its answer goes to <folder>/<script's name>.<libfaust's
// version>.answer.
//
//     kel_faust_seeds <folder> <script.dsp>...

#include "faust_host/compile_process.hpp"
#include "faust_host/libfaust.hpp"

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace fs = std::filesystem;
using namespace faust_host;

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: kel_faust_seeds <folder> <script.dsp>...\n");
        return 2;
    }
    auto loaded = libfaust::Faust::load();
    if (!loaded) {
        std::fprintf(stderr, "no libfaust here: %s\n", loaded.error().c_str());
        return 1;
    }
    const libfaust::Faust& faust = *loaded.value();
    const fs::path folder = argv[1];
    // "2.54.9 (LLVM 14.0.6)": its number.
    const std::string version = faust.version().substr(0, faust.version().find(' '));
    int status = 0;
    for (int i = 2; i < argc; ++i) {
        const fs::path script = argv[i];
        std::ifstream in(script, std::ios::binary);
        const std::string source((std::istreambuf_iterator<char>(in)),
                                 std::istreambuf_iterator<char>());
        const std::atomic<bool> never{false};
        compiler::Reached reached;
        auto reply = compiler::run(
            {faust.path(), faust.include(), script.parent_path(), script.stem().string(), source},
            compiler::standard(), never, &reached);
        if (!reply) {
            std::fprintf(stderr, "%s: %s\n", script.c_str(), reply.error().text.c_str());
            status = 1;
            continue;
        }
        const fs::path to = folder / (script.stem().string() + "." + version + ".answer");
        std::ofstream out(to, std::ios::binary);
        out << compiler::encode({std::move(reply.value()), std::move(reached)});
        if (!out.flush()) {
            std::fprintf(stderr, "%s: cannot write\n", to.c_str());
            return 1;
        }
        std::printf("%s\n", to.c_str());
    }
    return status;
}
