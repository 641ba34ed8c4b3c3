// Verifying a module library of the largest build size (hashing and the
// signature check), and indexing a bundle of as many packages as it may hold.
#include "ruvazidiv/bundle.hpp"
#include "ruvazidiv/verify.hpp"
#include "ruvazidiv_fixtures.hpp"

#include <benchmark/benchmark.h>

#include <unistd.h>

namespace {

namespace fx = ruvazidiv::fixtures;

// Times two checks at their size limits: verifying a signed library of max_build_size bytes, and
// indexing a bundle of max_bundle_modules packages. Each benchmark signs its input with a fixture
// signer before the loop, so only the verification or the read is timed, and a failure stops the
// run with its message.
void verify_largest_library(benchmark::State& state) {
    std::string library(ruvazidiv::max_build_size, '\0');
    // Takes bits 24 to 31 of the product as the byte, a repeatable mix: i = 1 gives 0x9E and i = 2
    // gives 0x3C.
    for (std::size_t i = 0; i < library.size(); ++i)
        library[i] = static_cast<char>(i * 2654435761u >> 24);
    fx::Signer signer("module-0000000a", 1);
    const ruvazidiv::SignatureFile record = signer.sign(fx::claims_for(library));
    const std::vector<ruvazidiv::TrustedKey> keys = {signer.trusted()};
    for (auto _ : state) {
        auto answer = ruvazidiv::verify(fx::bytes_of(library), record, keys);
        if (!answer)
            state.SkipWithError(answer.error().c_str());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * library.size()));
}
BENCHMARK(verify_largest_library)->Unit(benchmark::kMillisecond);

void index_full_bundle(benchmark::State& state) {
    fx::Signer signer("module-0000000a", 1);
    const std::string package = fx::signed_package(signer, {"a small library"});
    std::string header = R"({"format":2,"name":"Set","vendor":"Acme","version":"1","modules":[)";
    // The header lists as many entries as there are packages, each with the size of the one
    // package they all repeat; a comma goes before every entry but the first.
    for (std::size_t i = 0; i < ruvazidiv::max_bundle_modules; ++i)
        header += (i ? "," : "") + std::string(R"({"module":"native/Acme/Delay","size":)") +
                  std::to_string(package.size()) + "}";
    header += "]}";
    const std::vector<std::string> packages(ruvazidiv::max_bundle_modules, package);
    fx::MemFile file(fx::bundle(header, packages));
    // All passes share one file descriptor and its offset, so each read has to start again from
    // the beginning.
    for (auto _ : state) {
        ::lseek(file.fd(), 0, SEEK_SET);
        auto index = ruvazidiv::BundleIndex::read(file.fd());
        if (!index)
            state.SkipWithError(index.error().c_str());
        benchmark::DoNotOptimize(index);
    }
}
BENCHMARK(index_full_bundle)->Unit(benchmark::kMillisecond);

} // namespace
