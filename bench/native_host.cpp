// The native host's hot paths: an engine instance's tick against a direct
// call of the module, copying a full-size draw list for the editor, and a
// rescan of a modules folder where nothing changed.

#include "native_host/module.hpp"
#include "native_host/native.hpp"
#include "native_host/scan.hpp"
#include "native_host/views.hpp"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <vector>

namespace {

// Builds a native kind from plain functions in this program, then times its tick through the host
// and by direct call, the copying of its drawing list, and a rescan of an unchanged folder. kind()
// puts the functions into a table, and the host reaches the module through those pointers. The
// tick only adds five inputs and stores the sum, so the difference between the two tick benchmarks
// shows what the host adds.
struct Instance {
    float last = 0;
};

// The five inputs named here must match the five values that tick reads. A string literal lives
// for the whole program, so the returned pointer stays valid.
const char* spec() {
    return R"({"module": "native/Bench/Five", "category": "fx",
        "inputs": ["A", "V/Oct", "B", "Gate", "C"], "outputs": ["Out"],
        "params": [{"name": "Gain", "min": 0, "max": 1, "default": 1}]})";
}
void* create(float) {
    return new Instance;
}
// The cast back is needed because create hands out an untyped pointer, and deleting through void*
// is undefined.
void destroy(void* p) {
    delete static_cast<Instance*>(p);
}
void set_param(void*, std::uint32_t, float) {}
void reset(void*) {}
void tick(void* p, const float* in, float* out) {
    auto* i = static_cast<Instance*>(p);
    out[0] = i->last = in[0] + in[1] + in[2] + in[3] + in[4];
}
// 4194304 floats take 16 MiB. The vector is static and built on the first call, so the pointer
// that draw returns outlives the call.
std::vector<float>& list() {
    static std::vector<float> words(4194304, 0.5f);
    return words;
}
const float* draw(void*, std::uint32_t* count) {
    *count = static_cast<std::uint32_t>(list().size());
    return list().data();
}

std::shared_ptr<native_host::Native> kind() {
    auto l = std::make_shared<native_host::Library>();
    l->spec = &spec;
    l->new_instance = &create;
    l->free_instance = &destroy;
    l->set_param = &set_param;
    l->reset = &reset;
    l->tick = &tick;
    l->draw = &draw;
    return native_host::native_of(l, std::nullopt, true).value();
}

void TickThroughTheHost(benchmark::State& state) {
    auto module = kind()->create(rovivev::Context(48000.0f));
    // Inputs 1 and 3 are marked as unconnected, although the input array below holds values for
    // them.
    const bool cables[5] = {true, false, true, false, true};
    module->set_connected(cables);
    rovivev::Context ctx(48000.0f);
    float in[5] = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f};
    float out[1] = {};
    for (auto _ : state) {
        module->tick(in, out, ctx);
        benchmark::DoNotOptimize(out[0]);
    }
}
BENCHMARK(TickThroughTheHost);

void TickDirectly(benchmark::State& state) {
    void* instance = create(48000.0f);
    float in[5] = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f};
    float out[1] = {};
    for (auto _ : state) {
        // Makes the compiler assume that the inputs may have changed; otherwise it could work out
        // the sum of 1.5 once and leave nothing to time.
        benchmark::DoNotOptimize(in);
        tick(instance, in, out);
        benchmark::DoNotOptimize(out[0]);
    }
    destroy(instance);
}
BENCHMARK(TickDirectly);

void DrawFullList(benchmark::State& state) {
    auto module = kind()->create(rovivev::Context(48000.0f));
    // The module stays in scope through the loop, because the drawing is requested by its view
    // number.
    const std::uint64_t view = module->view();
    for (auto _ : state) {
        auto copy = native_host::draw(view);
        benchmark::DoNotOptimize(copy->data());
    }
}
BENCHMARK(DrawFullList)->Unit(benchmark::kMillisecond);

void RescanUnchanged(benchmark::State& state) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("kel_bench_native_" + std::to_string(::getpid()));
    // Makes 200 small text files, 20 in each of ten maker folders.
    for (int i = 0; i < 200; ++i) {
        const auto maker = folder / ("Maker" + std::to_string(i % 10));
        std::filesystem::create_directories(maker);
        std::ofstream(maker / ("m" + std::to_string(i) + ".so")) << "not a library " << i;
    }
    // The first refresh meets the new files outside the timing, so the timed ones find the folder
    // as it was last seen.
    native_host::refresh_with(folder, {}, false, {});
    for (auto _ : state)
        benchmark::DoNotOptimize(native_host::refresh_with(folder, {}, false, {}));
    std::filesystem::remove_all(folder);
}
BENCHMARK(RescanUnchanged)->Unit(benchmark::kMicrosecond);

} // namespace
