#include "faust_host/compile_here.hpp"

#include "faust_host/bitcode.hpp"
#include "faust_host/compiler_report.hpp"
#include "faust_host/guard.hpp"
#include "faust_host/libfaust.hpp"
#include "faust_host/source_checks.hpp"

#include "rovivev/modules/faust/text.hpp"
#include "rovivev/read_regular.hpp"

#include <malloc.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <exception>

namespace faust_host::compiler {

namespace fs = std::filesystem;
namespace text = rovivev::modules::faust::text;
using libfaust::text_of;

namespace {

// More than any description of a program the interpreter can run.
constexpr std::uintmax_t max_description = 256u << 20;

// The description the compiler wrote into the folder, if any.
std::optional<std::string> description_in(const fs::path& folder) {
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec); !ec && it != fs::directory_iterator();
         it.increment(ec))
        if (it->path().extension() == ".json") {
            auto read = rovivev::read_regular(it->path(), max_description, "");
            if (auto* json = std::get_if<0>(&read))
                return std::move(*json);
        }
    return std::nullopt;
}

// The rates the products run an engine at: the usual rates of sound cards
// and hosts, doubled for the 96 kHz engine, up to the render tool's highest.
constexpr std::array<int, 9> trial_rates = {44100,  48000,  88200,  96000, 176400,
                                            192000, 352800, 384000, 768000};

std::uint64_t allocated() {
    const struct mallinfo2 m = ::mallinfo2();
    return m.uordblks + m.hblkhd;
}

// Makes an instance of the factory on trial and initialises it at each rate,
// to learn what one needs before the host makes any. One whose heaps alone
// pass `limit` isn't made: its size is all the host needs to refuse it; nor
// one whose code is of a file version or under a header the host can't
// check, which the host refuses whatever it needs, naming the libfaust that
// wrote it; nor one that needs more of the interpreter's stacks than it has,
// which would overrun them here.
rovivev::Result<Instance, std::string> trial(const libfaust::EntryPoints& fn,
                                             interpreter_dsp_factory* factory,
                                             std::string_view bitcode, std::uint64_t limit) {
    const auto header = bitcode::header_of(bitcode);
    if (!header || bitcode::header_fault(bitcode))
        return Instance{};
    Instance found;
    found.int_heap = header->int_heap;
    found.real_heap = header->real_heap;
    found.inputs = static_cast<std::uint64_t>(std::max<std::int64_t>(header->inputs, 0));
    found.outputs = static_cast<std::uint64_t>(std::max<std::int64_t>(header->outputs, 0));
    const auto bytes = bitcode::heap_bytes(header->int_heap, header->real_heap);
    found.memory = bytes.value_or(UINT64_MAX);
    if (!bytes || *bytes > limit || header->file_version != bitcode::known_version ||
        bitcode::too_deep(bitcode))
        return found;
    const std::uint64_t before = allocated();
    interpreter_dsp* dsp = nullptr;
    try {
        dsp = fn.create_instance(factory);
        if (!dsp)
            return rovivev::fail(std::string("Faust couldn't make an instance of it"));
        // An instance whose constants trap at a rate doesn't start there,
        // which the host says when it makes one; what it needs is the same.
        guard::Seat seat;
        for (int rate : trial_rates)
            seat.run([&] { fn.init(dsp, rate); });
    } catch (const std::exception& e) {
        // Whatever it held is this process's, which ends soon.
        return rovivev::fail(std::string("Faust couldn't make an instance of it: ") + e.what());
    }
    const std::uint64_t after = allocated();
    found.memory = std::max(*bytes, after > before ? after - before : 0);
    found.inputs = static_cast<std::uint64_t>(std::max(fn.num_inputs(dsp), 0));
    found.outputs = static_cast<std::uint64_t>(std::max(fn.num_outputs(dsp), 0));
    fn.delete_instance(dsp);
    return found;
}

} // namespace

Answer compile_here(const Request& request, const fs::path& report) {
    const auto refuse = [](std::string why, Reached reached = std::nullopt) {
        return Answer{rovivev::fail(std::move(why)), std::move(reached)};
    };
    // The compiler never opens a file that wasn't checked first.
    const Search search = Search::for_compile(request.folder, request.include);
    auto checked = check_imports(request.source, search);
    if (!checked)
        return refuse(checked.error());
    std::vector<std::string> reached;
    for (const fs::path& file : *checked)
        reached.push_back(file.string());
    auto faust = libfaust::Faust::open(request.library, request.include);
    if (!faust)
        return refuse(faust.error(), std::move(reached));
    const libfaust::EntryPoints& fn = faust.value()->fn();

    // It also describes the program, with the files it read, as a second
    // check that nothing outside the folders was read.
    const std::string folder = text_of(request.folder.c_str());
    const std::string include = text_of(request.include.c_str());
    const std::string described = report.string();
    const char* argv[7] = {"-I", folder.c_str(),   "-I", include.c_str(), "-json",
                           "-O", described.c_str()};
    std::array<char, 4096> error{};
    interpreter_dsp_factory* factory =
        fn.create_factory(request.name.c_str(), request.source.c_str(), 7, argv, error.data());
    if (!factory) {
        // The library may leave the buffer without a NUL.
        const std::string said(error.data(), strnlen(error.data(), error.size()));
        const std::string message(text::trim(text_of(said.c_str())));
        return refuse(message.empty() ? std::string("Faust couldn't compile it") : message,
                      std::move(reached));
    }
    std::optional<std::string> description = description_in(report);
    std::optional<CompilerReport> files;
    if (description)
        files = compiler_report(*description);
    if (!files)
        return refuse(std::string(unreported), std::move(reached));
    if (!std::all_of(files->files.begin(), files->files.end(),
                     [&](const std::string& f) { return search.allows(f); }))
        return refuse(std::string(outside_folders), std::move(reached));
    char* bitcode = fn.write_bitcode(factory);
    if (!bitcode)
        return refuse("Faust couldn't write what it compiled", std::move(reached));
    Reply reply;
    reply.bitcode = bitcode;
    fn.free_memory(bitcode);
    auto instance = trial(fn, factory, reply.bitcode, request.instance);
    if (!instance)
        return refuse(instance.error(), std::move(reached));
    reply.instance = *instance;
    reply.description = std::move(*description);
    return Answer{std::move(reply), std::move(reached)};
}

} // namespace faust_host::compiler
