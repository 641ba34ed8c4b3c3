#pragma once

// A compiled Faust script as a module kind: its spec, read from the program's
// metadata and controls, and its modules, each running its own interpreter
// instance of the shared compiled factory.

#include "faust_host/guard.hpp"
#include "faust_host/libfaust.hpp"

#include "rovivev/manifest.hpp"
#include "rovivev/modules/faust/key_inputs.hpp"

#include <atomic>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace faust_host::libfaust {
class InstanceMemory;
}

namespace faust_host::script {

// One compiled factory; the last holder deletes it under the library lock.
struct Compiled {
    std::shared_ptr<const libfaust::Faust> faust;
    interpreter_dsp_factory* factory = nullptr;
    std::uint64_t memory = 0; // what each instance is made in, in bytes

    Compiled(std::shared_ptr<const libfaust::Faust> faust, interpreter_dsp_factory* factory,
             std::uint64_t memory = 0)
        : faust(std::move(faust)), factory(factory), memory(memory) {}
    ~Compiled();
    Compiled(const Compiled&) = delete;
    Compiled& operator=(const Compiled&) = delete;
};

// The modules of a kind that stopped while they played: how many of them are
// still in an engine, and what stopped the last. Written on the audio thread.
struct Stops {
    std::atomic<std::uint32_t> silent{0};
    std::atomic<guard::Trap> last{guard::Trap::none};
};

class Script final : public rovivev::external::Factory {
public:
    // Takes over the program's factory (deleted again when this fails).
    static rovivev::Result<std::shared_ptr<Script>, std::string>
    make(std::shared_ptr<const libfaust::Faust> faust, libfaust::Program program,
         std::string_view fallback_name);

    const rovivev::spec::Spec& spec() const override { return *spec_; }
    // None when the library couldn't make or initialise an instance; why is
    // kept for the script's note.
    rovivev::module::Box create(const rovivev::Context& ctx) const override;
    // The same, or why there's none: its start trapped ("stopped while
    // starting: integer division by zero"), ...; no words when it couldn't
    // have its memory.
    rovivev::Result<rovivev::module::Box, std::string>
    try_create(const rovivev::Context& ctx) const override;
    std::uint64_t module_memory() const override { return compiled_->memory; }

    // While a module of the kind sits silent in an engine, what stopped it
    // while it played; else why an instance couldn't be made or started, when
    // one couldn't; none while every instance asked for was made and plays.
    std::optional<std::string> trouble() const;

    Script(std::shared_ptr<const Compiled> compiled, const rovivev::spec::Spec* spec)
        : compiled_(std::move(compiled)), spec_(spec) {}

private:
    // Keeps why an instance couldn't be made for the note; gives the note's words.
    std::string keep_trouble(const std::string& why) const;

    std::shared_ptr<const Compiled> compiled_;
    const rovivev::spec::Spec* spec_;
    std::shared_ptr<Stops> stops_ = std::make_shared<Stops>();
    mutable std::atomic<guard::Trap> start_trap_{guard::Trap::none}; // of the last instance made
    mutable std::mutex trouble_lock_;
    mutable std::optional<std::string> trouble_;
};

// One playing instance. Made and dropped off the audio thread; the per-sample
// operations take no lock and allocate nothing. Its script's code runs in its
// seat of the guard: once it traps, the instance is never called again and
// the module stays silent, counted in `stops`, until it is dropped.
class ScriptModule final : public rovivev::module::Module {
public:
    // Takes over the instance and the block it was made in (none where the
    // library takes no memory manager) once it can't fail; both stay the
    // caller's when it throws.
    ScriptModule(std::shared_ptr<const Compiled> compiled, interpreter_dsp* dsp,
                 std::unique_ptr<libfaust::InstanceMemory>&& memory, std::vector<float*> zones,
                 const rovivev::spec::Spec& spec, std::shared_ptr<Stops> stops);
    ~ScriptModule() override;
    ScriptModule(const ScriptModule&) = delete;
    ScriptModule& operator=(const ScriptModule&) = delete;

    std::size_t n_in() const override { return n_in_; }
    std::size_t n_out() const override { return n_out_; }
    void tick(std::span<const float> in, std::span<float> out,
              const rovivev::Context& ctx) override;
    bool ticks_frames() const override { return true; }
    void tick_frames(std::span<const float* const> in, std::span<float* const> out,
                     const rovivev::module::Frames& frames, const rovivev::Context& ctx) override;
    void set_param(std::size_t knob, float value) override;
    void reset() override;
    void set_connected(std::span<const bool> connected) override;
    bool may_stop() const override { return true; }
    const char* stopped() const override;

    std::size_t zone_count() const { return zones_.size(); }

private:
    // Runs the script's code; false, with the module stopped, when it trapped.
    template <class F> bool run(F&& f);

    struct Range {
        float min, max;
    };
    std::vector<float*> zones_;
    std::vector<Range> ranges_;
    rovivev::modules::faust::KeyInputs keys_;
    std::shared_ptr<const Compiled> compiled_;
    std::vector<float> frame_;
    std::vector<float*> input_slots_;
    std::vector<float*> output_slots_;
    // For runs of frames: the key inputs' frames, a silent input and a
    // discarded output for ports the caller does not give, and the pointers
    // handed to the interpreter.
    std::vector<float> key_frames_;
    std::vector<float> silence_;
    std::vector<float> discard_;
    std::vector<float*> run_inputs_;
    std::vector<float*> run_outputs_;
    std::unique_ptr<libfaust::InstanceMemory> memory_;
    interpreter_dsp* dsp_;
    std::size_t n_in_;
    std::size_t n_out_;
    guard::Seat seat_;
    std::shared_ptr<Stops> stops_;
    std::optional<guard::Trap> stopped_;
};

// The sample rate as libfaust takes it: nearest integer, saturating, NaN as 0.
int rate_of(float rate);

} // namespace faust_host::script
