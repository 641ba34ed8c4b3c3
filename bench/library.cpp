// The community library's file work: the digest of a large table and a
// round trip of a well-filled local index.

#include "kelplugin/files.hpp"
#include "kelplugin/library/index.hpp"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>

namespace lib = kelplugin::library;
namespace fs = std::filesystem;

namespace {

// Times the digest of a 100 MiB file, and a read and rewrite of an index with 5000 entries. Both
// benchmarks prepare their file before the timed loop and remove it afterwards. The process id in
// the path keeps two runs at the same time from using the same file.
fs::path scratch(const char* name) {
    return fs::temp_directory_path() / ("kel_bench_library_" + std::to_string(::getpid()) + name);
}

void sha256_of_100_mb(benchmark::State& state) {
    const fs::path file = scratch(".wav");
    std::string bytes(100u << 20, '\0');
    // Varies the content by keeping bits 24 to 31 of the product: i = 1 gives 0x9E, and i = 2
    // gives 0x3C once the cast has dropped the higher bits.
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i * 2654435761u >> 24);
    kelplugin::write_text(file, bytes);
    for (auto _ : state)
        benchmark::DoNotOptimize(lib::sha256_of(file));
    // Total bytes over all passes, from which the library reports throughput.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
    fs::remove(file);
}
BENCHMARK(sha256_of_100_mb)->Unit(benchmark::kMillisecond);

void index_read_write_5000(benchmark::State& state) {
    const fs::path file = scratch(".json");
    std::vector<lib::Installed> items;
    for (int i = 0; i < 5000; ++i) {
        lib::Installed e;
        e.item = "item-" + std::to_string(i);
        e.kind = "patch";
        e.name = "Patch " + std::to_string(i);
        e.author = "Ann";
        e.version = 3;
        e.path = "/home/user/Library/Ann/Patch " + std::to_string(i) + ".json";
        e.sha256 = lib::sha256(e.item);
        e.files = {{"wt/" + e.item + ".wav", e.sha256}};
        // The move comes last because the fields above are built from e.item and e.sha256.
        items.push_back(std::move(e));
    }
    (void)lib::Index::write(items, file);
    // Each pass writes back what it has just read, so the next pass starts from the file this one
    // left.
    for (auto _ : state) {
        auto index = lib::Index::read(file);
        benchmark::DoNotOptimize(lib::Index::write(index.items, file));
    }
    fs::remove(file);
}
BENCHMARK(index_read_write_5000)->Unit(benchmark::kMillisecond);

} // namespace
