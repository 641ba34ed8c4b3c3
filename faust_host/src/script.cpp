/*
 * Turns a compiled Faust program into a kind that can be played, and runs its instances.
 * Script::make derives the kind's spec from the program's metadata and controls and shares one
 * stored spec between equal ones; try_create then makes and initialises an instance, collects the
 * addresses of its controls and hands it all to a ScriptModule. The module runs the script's code
 * through one guarded function, which silences the instance for good after its first trap. Modules
 * report such stops to their Script through a shared Stops object, which trouble() reads.
 * Factories and instances are deleted only while a libfaust::Call is open.
 */
#include "faust_host/script.hpp"

#include "instance_memory.hpp"

#include "rovivev/modules/faust/ports.hpp"
#include "rovivev/modules/faust/text.hpp"

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <mutex>
#include <new>

namespace faust_host::script {

namespace {

namespace faust = rovivev::modules::faust;
namespace text = rovivev::modules::faust::text;
namespace spec = rovivev::spec;
using libfaust::ControlKind;
using libfaust::Meta;

// The first entry wins when a script declares a key twice. The result is a view, not a copy, so
// the text behind the metadata must outlive it.
std::optional<std::string_view> first(const Meta& meta, std::string_view key) {
    for (const auto& [k, v] : meta)
        if (k == key)
            return v;
    return std::nullopt;
}

// Every spec made for a script, reused when a script compiles to the same one.
// Never destroyed, like the specs: a compile may finish while the process ends.
std::mutex SPECS_LOCK;
std::vector<const spec::Spec*>& SPECS = *new std::vector<const spec::Spec*>;

bool same_port(const spec::PortSpec& a, const spec::PortSpec& b) {
    const auto same_retired = [](const std::optional<spec::Retired>& x,
                                 const std::optional<spec::Retired>& y) {
        // Once both are known to be set or both unset, testing x alone tells whether the two can
        // be dereferenced.
        if (x.has_value() != y.has_value())
            return false;
        return !x || (x->rate.law == y->rate.law && x->rate.amount == y->rate.amount &&
                      x->depth == y->depth && x->knob == y->knob);
    };
    return a.name == b.name && a.signal == b.signal && a.pitch == b.pitch && a.depth == b.depth &&
           same_retired(a.retired, b.retired);
}

// The mapping isn't compared, as knob_of gives each knob the direct one. Numbers must match
// exactly, so a script with a changed default gets a new spec.
bool same_param(const spec::ParamSpec& a, const spec::ParamSpec& b) {
    return a.name == b.name && a.unit == b.unit && a.min == b.min && a.max == b.max &&
           a.default_ == b.default_ && a.scaling == b.scaling;
}

// The four-iterator std::equal also gives false for lists of different lengths, so no separate
// size check is needed.
template <class T, class Eq> bool same_list(std::span<const T> a, std::span<const T> b, Eq eq) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), eq);
}

bool same_spec(const spec::Spec& a, const spec::Spec& b) {
    return a.kind == b.kind && a.category == b.category &&
           same_list(a.inputs, b.inputs, same_port) && same_list(a.outputs, b.outputs, same_port) &&
           same_list(a.params, b.params, same_param);
}

const spec::Spec& stored(const spec::Spec& wanted) {
    // Held over both the search and the addition, so two compiles that finish together with the
    // same spec can't both add it.
    std::lock_guard lock(SPECS_LOCK);
    for (const spec::Spec* s : SPECS)
        if (same_spec(*s, wanted))
            return *s;
    const spec::Spec& kept = spec::keep_forever(wanted);
    SPECS.push_back(&kept);
    return kept;
}

// Port names from a names declaration; missing or empty names are "In",
// "In 2", ... .
std::vector<std::string> port_names(std::size_t n, std::optional<std::string_view> declared,
                                    std::string_view prefix) {
    // With n = 4, prefix "In" and the declaration "a,,b", the names are "a", "In 2", "b" and "In
    // 4": an empty piece still takes up its position. Pieces past the n-th are ignored.
    std::vector<std::string> pieces;
    if (declared) {
        std::string_view rest = *declared;
        for (;;) {
            const std::size_t comma = rest.find(',');
            // Without a comma left, substr(0, npos) takes the whole rest, so the last piece is
            // added before the loop ends.
            pieces.emplace_back(text::trim(rest.substr(0, comma)));
            if (comma == std::string_view::npos)
                break;
            rest.remove_prefix(comma + 1);
        }
    }
    std::vector<std::string> names;
    for (std::size_t i = 0; i < n; ++i) {
        if (i < pieces.size() && !pieces[i].empty())
            names.push_back(pieces[i]);
        else if (i == 0)
            names.emplace_back(prefix);
        else
            names.push_back(std::string(prefix) + " " + std::to_string(i + 1));
    }
    return names;
}

spec::ParamSpec knob_of(const libfaust::Control& c) {
    spec::ParamSpec p;
    p.name = c.label;
    p.unit = first(c.meta, "unit").value_or("");
    p.min = c.min;
    p.max = c.max;
    p.default_ = c.init;
    p.mapping = spec::Mapping::direct();
    const auto scale = first(c.meta, "scale");
    // Tested first, so a "scale" declaration doesn't change a button or a small number entry. An
    // entry with step 1 from 0 to 16 is stepped; one from 0 to 20 goes on to the tests below.
    if (c.kind == ControlKind::button || c.kind == ControlKind::check_button ||
        (c.kind == ControlKind::num_entry && c.step >= 1.0f && c.max - c.min <= 16.0f))
        p.scaling = spec::Scaling::stepped;
    else if (scale && (*scale == "log" || *scale == "exp") && c.min > 0.0f)
        p.scaling = spec::Scaling::exponential;
    else
        p.scaling = spec::Scaling::linear;
    return p;
}

std::string started(guard::Trap trap) {
    return "stopped while starting: " + std::string(guard::text(trap));
}

// Deletes an instance made here, unless the library has closed since.
void drop_instance(const libfaust::Faust& faust, interpreter_dsp* dsp,
                   libfaust::InstanceMemory* memory) {
    libfaust::Call call;
    if (call.open())
        libfaust::delete_instance(faust, dsp, memory);
}

} // namespace

// The script and each of its modules share this object, so the factory is deleted only after the
// last instance made from it. When the library has closed, the factory is left alone.
Compiled::~Compiled() {
    libfaust::Call call;
    if (call.open())
        faust->fn().delete_factory(factory);
}

// Rounds to the nearest whole rate, so 44099.6 gives 44100. NaN gives 0 and values outside int's
// range give its nearest end, because converting them directly would be undefined.
int rate_of(float rate) {
    if (std::isnan(rate))
        return 0;
    // Compared as double because float can't hold int's maximum, 2147483647, exactly.
    const double r = std::round(static_cast<double>(rate));
    if (r >= static_cast<double>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (r <= static_cast<double>(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return static_cast<int>(r);
}

rovivev::Result<std::shared_ptr<Script>, std::string>
Script::make(std::shared_ptr<const libfaust::Faust> faust, libfaust::Program program,
             std::string_view fallback_name) {
    // Takes over the factory before anything can be refused, so each early return below deletes it
    // through Compiled. The program's own pointer is then cleared, leaving one owner.
    auto compiled =
        std::make_shared<const Compiled>(std::move(faust), program.factory, program.memory);
    program.factory = nullptr;
    if (program.soundfiles != 0)
        return rovivev::fail(std::string("soundfiles aren't supported"));

    const Meta& meta = program.meta;
    // The script's own name wins; a missing or blank one falls back to the name it was compiled
    // under. Trimming makes " Echo " the kind "faust/Echo".
    std::string_view name = text::trim(first(meta, "name").value_or(""));
    if (name.empty())
        name = text::trim(fallback_name);
    const std::string kind = "faust/" + std::string(name);
    const std::string category(first(meta, "category").value_or("custom"));

    // The names come first because the signals, depths and retired inputs below are all worked out
    // against them.
    const auto in_names = port_names(program.inputs, first(meta, "input_names"), "In");
    const auto out_names = port_names(program.outputs, first(meta, "output_names"), "Out");
    auto in_signals = faust::signals_of(first(meta, "input_signals"), in_names);
    if (!in_signals)
        return rovivev::fail("input_signals: " + in_signals.error());
    auto out_signals = faust::signals_of(first(meta, "output_signals"), out_names);
    if (!out_signals)
        return rovivev::fail("output_signals: " + out_signals.error());

    // Both lists keep the order of the program's controls. A knob's index in the spec is later
    // used as the index of its control in an instance, so the order mustn't change.
    std::vector<spec::ParamSpec> params;
    std::vector<std::string> knob_names;
    for (const libfaust::Control& c : program.controls) {
        params.push_back(knob_of(c));
        knob_names.push_back(c.label);
    }
    auto depths = faust::depths_of(first(meta, "depth_knobs"), in_names, knob_names);
    if (!depths)
        return rovivev::fail(depths.error());
    auto retired = faust::retired_of(first(meta, "retired_inputs"), in_names, knob_names);
    if (!retired)
        return rovivev::fail(retired.error());

    std::vector<spec::PortSpec> inputs = faust::input_ports(in_names);
    // Signals, depths and retired entries were each made from in_names, so one index serves them
    // all.
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        inputs[i].signal = (*in_signals)[i];
        inputs[i].depth = (*depths)[i];
        inputs[i].retired = (*retired)[i];
    }
    std::vector<spec::PortSpec> outputs;
    for (std::size_t i = 0; i < out_names.size(); ++i) {
        outputs.push_back(faust::output_port(out_names[i]));
        outputs.back().signal = (*out_signals)[i];
    }
    // The lists of this spec are spans over the local vectors above, so it is only good until make
    // returns. The script keeps the address of the stored spec instead.
    spec::Spec wanted;
    wanted.kind = kind;
    wanted.category = category;
    wanted.inputs = inputs;
    wanted.outputs = outputs;
    wanted.params = params;
    return std::make_shared<Script>(std::move(compiled), &stored(wanted));
}

// Drops the reason for a failure and gives null; callers that need the words use try_create.
rovivev::module::Box Script::create(const rovivev::Context& ctx) const {
    auto made = try_create(ctx);
    return made ? std::move(*made) : nullptr;
}

rovivev::Result<rovivev::module::Box, std::string>
Script::try_create(const rovivev::Context& ctx) const {
    const libfaust::Faust& faust = *compiled_->faust;
    const libfaust::EntryPoints& fn = faust.fn();
    // Wants of memory go without words: the engine has its own for them.
    const auto short_of_memory = [] { return rovivev::fail(std::string()); };
    // The instance's memory is had before the library is asked for anything.
    std::unique_ptr<libfaust::InstanceMemory> memory;
    // When the library doesn't take its memory from here, the pointer stays null and is passed on
    // as such.
    if (libfaust::manages_memory(faust) &&
        !(memory = libfaust::InstanceMemory::take(compiled_->memory))) {
        keep_trouble(libfaust::short_of(compiled_->memory));
        return short_of_memory();
    }
    interpreter_dsp* dsp = nullptr;
    std::vector<float*> zones;
    guard::Trap trap = guard::Trap::none;
    try {
        guard::Seat seat;
        libfaust::Call call;
        // Nothing of the library may be called once it has closed, so this comes before the
        // instance is made.
        if (!call.open())
            return rovivev::fail(std::string(libfaust::ending));
        dsp = libfaust::make_instance(faust, compiled_->factory, memory.get());
        if (!dsp)
            return short_of_memory();
        // Initialising runs the script's own code for its constants.
        trap = seat.run([&] { fn.init(dsp, rate_of(ctx.rate)); });
        // After a trap the instance is only deleted, so its controls aren't collected.
        if (trap == guard::Trap::none) {
            libfaust::Collector collector;
            UIGlue ui = collector.ui_glue();
            fn.build_ui(dsp, &ui);
            // Each zone is the address of a control's value, kept in the order the controls are
            // built; set_param writes through it.
            for (const libfaust::Control& c : collector.controls)
                zones.push_back(c.zone);
        }
    } catch (const std::exception& e) {
        // The exception may have come before there was an instance. The Call made in the try block
        // is gone by now, so drop_instance opens its own.
        if (dsp)
            drop_instance(faust, dsp, memory.get());
        const std::string why = keep_trouble(e.what());
        // A lack of memory gives the caller the empty message, though its words have just been
        // kept for trouble().
        if (dynamic_cast<const std::bad_alloc*>(&e))
            return short_of_memory();
        return rovivev::fail(why);
    }
    // At another rate it may start; the note says how the last one went.
    start_trap_.store(trap, std::memory_order_relaxed);
    if (trap != guard::Trap::none) {
        drop_instance(faust, dsp, memory.get());
        return rovivev::fail(started(trap));
    }
    std::unique_ptr<ScriptModule> module;
    try {
        module = std::make_unique<ScriptModule>(compiled_, dsp, std::move(memory), std::move(zones),
                                                *spec_, stops_);
    } catch (const std::bad_alloc& e) {
        // A constructor that throws never gets its destructor run, so the instance must be deleted
        // here. Its memory is still held by this function, since the constructor takes it only as
        // its last step.
        drop_instance(faust, dsp, memory.get());
        keep_trouble(e.what());
        return short_of_memory();
    }
    // Knobs and zones are matched by index alone, so a different count would let a knob write to
    // the wrong control or to none.
    if (module->zone_count() != spec_->params.size()) // dropping the module deletes the instance
        return rovivev::fail(keep_trouble("it has " + std::to_string(module->zone_count()) +
                                          " controls where its kind has " +
                                          std::to_string(spec_->params.size())));
    return rovivev::module::Box(module.release(), rovivev::module::Release{true});
}

// Gives back the whole sentence, so the caller's error and the script's note read the same. A
// later failure replaces an earlier one.
std::string Script::keep_trouble(const std::string& why) const {
    std::lock_guard keep(trouble_lock_);
    trouble_ = "an instance couldn't be made: " + why;
    return *trouble_;
}

std::optional<std::string> Script::trouble() const {
    // Modules silenced while playing come first, then a trap in the latest initialisation, then
    // the last failure to make an instance. The acquire pairs with the release in
    // ScriptModule::run, so a count above zero comes with a trap already stored.
    if (stops_->silent.load(std::memory_order_acquire) > 0)
        return "stopped while playing: " +
               std::string(guard::text(stops_->last.load(std::memory_order_relaxed)));
    if (const guard::Trap trap = start_trap_.load(std::memory_order_relaxed);
        trap != guard::Trap::none)
        return started(trap);
    std::lock_guard keep(trouble_lock_);
    return trouble_;
}

ScriptModule::ScriptModule(std::shared_ptr<const Compiled> compiled, interpreter_dsp* dsp,
                           std::unique_ptr<libfaust::InstanceMemory>&& memory,
                           std::vector<float*> zones, const spec::Spec& spec,
                           std::shared_ptr<Stops> stops)
    : zones_(std::move(zones)), keys_(spec.inputs), compiled_(std::move(compiled)),
      frame_(spec.inputs.size() + spec.outputs.size(), 0.0f), dsp_(dsp), n_in_(spec.inputs.size()),
      n_out_(spec.outputs.size()), stops_(std::move(stops)) {
    // The slots point into frame_, which holds the inputs and then the outputs: with two inputs
    // and one output, the output is frame_[2]. frame_ must therefore never be resized.
    for (std::size_t i = 0; i < n_in_; ++i)
        input_slots_.push_back(&frame_[i]);
    for (std::size_t j = 0; j < n_out_; ++j)
        output_slots_.push_back(&frame_[n_in_ + j]);
    for (std::size_t k = 0; k < zones_.size() && k < spec.params.size(); ++k)
        ranges_.push_back({spec.params[k].min, spec.params[k].max});
    constexpr std::size_t max = rovivev::module::Frames::max;
    // One row of the largest frame count for each input. All buffers are sized here so that
    // tick_frames needn't allocate while playing.
    key_frames_.assign(n_in_ * max, 0.0f);
    silence_.assign(max, 0.0f);
    discard_.assign(max, 0.0f);
    run_inputs_.assign(n_in_, nullptr);
    run_outputs_.assign(n_out_, nullptr);
    // Must stay last: if an allocation above throws, try_create still needs the memory to delete
    // the instance.
    memory_ = std::move(memory);
}

ScriptModule::~ScriptModule() {
    // A stopped module takes back its count, so the script's note no longer speaks of a stop once
    // the last such module is gone.
    if (stopped_)
        stops_->silent.fetch_sub(1, std::memory_order_release);
    drop_instance(*compiled_->faust, dsp_, memory_.get());
}

// Runs a piece of the script's code under the guard. False means that the instance had already
// stopped or has trapped just now, so its output can't be used.
template <class F> bool ScriptModule::run(F&& f) {
    if (stopped_)
        return false;
    const guard::Trap trap = seat_.run(std::forward<F>(f));
    if (trap == guard::Trap::none)
        return true;
    // The instance is left as the trap found it and never called again.
    stopped_ = trap;
    // Stored before the count is raised with release order, so a reader that sees the count also
    // sees a trap.
    stops_->last.store(trap, std::memory_order_relaxed);
    stops_->silent.fetch_add(1, std::memory_order_release);
    // tick copies its outputs from frame_ even after a stop, so zeroing it here is what makes a
    // stopped module silent there.
    std::fill(frame_.begin(), frame_.end(), 0.0f);
    return false;
}

void ScriptModule::tick(std::span<const float> in, std::span<float> out,
                        const rovivev::Context& ctx) {
    const std::size_t m = std::min(out.size(), n_out_);
    if (!stopped_) {
        const std::size_t n = std::min(in.size(), n_in_);
        for (std::size_t i = 0; i < n; ++i)
            frame_[i] = keys_.read(in, i, ctx);
        const libfaust::EntryPoints& fn = compiled_->faust->fn();
        run([&] { fn.compute(dsp_, 1, input_slots_.data(), output_slots_.data()); });
    }
    for (std::size_t j = 0; j < m; ++j)
        out[j] = frame_[n_in_ + j];
}

void ScriptModule::tick_frames(std::span<const float* const> in, std::span<float* const> out,
                               const rovivev::module::Frames& frames, const rovivev::Context& ctx) {
    constexpr std::size_t max = rovivev::module::Frames::max;
    // Takes the smallest of the four, as the loops below index the gates, the pitches and the rows
    // of key_frames_ by frame. A count of 64 with only 32 gates runs at most 32 frames.
    const std::size_t n = std::min({frames.count, max, frames.gates.size(), frames.pitches.size()});
    const auto silent_outputs = [&] {
        for (float* o : out)
            std::fill_n(o, n, 0.0f);
    };
    if (stopped_)
        return silent_outputs();
    const auto live = keys_.live();
    for (std::size_t i = 0; i < n_in_; ++i) {
        if (i < live.size() && live[i]) {
            // The key input of each frame, as a tick of that frame reads it.
            rovivev::Context at = ctx;
            float* to = key_frames_.data() + i * max;
            for (std::size_t f = 0; f < n; ++f) {
                at.gate = frames.gates[f];
                at.pitch = frames.pitches[f];
                to[f] = rovivev::modules::faust::key_value(*live[i], at);
            }
            run_inputs_[i] = to;
        } else {
            // An input the caller didn't pass reads zeros.
            run_inputs_[i] = i < in.size() ? const_cast<float*>(in[i]) : silence_.data();
        }
    }
    // The script writes all its outputs, so those the caller didn't ask for share one buffer that
    // nobody reads.
    for (std::size_t j = 0; j < n_out_; ++j)
        run_outputs_[j] = j < out.size() ? out[j] : discard_.data();
    // The interpreter takes inputs as writable pointers but only reads them.
    const libfaust::EntryPoints& fn = compiled_->faust->fn();
    // A trap may leave the buffers half written, so they are cleared whole.
    if (!run([&] {
            fn.compute(dsp_, static_cast<int>(n), run_inputs_.data(), run_outputs_.data());
        }))
        silent_outputs();
}

void ScriptModule::set_param(std::size_t knob, float value) {
    // Faust programs assume their controls stay in range.
    if (knob >= zones_.size() || knob >= ranges_.size() || !std::isfinite(value))
        return;
    // std::clamp is undefined when the minimum is above the maximum, so such a range leaves the
    // value as it is. With a range of 0 to 1, a value of 1.5 is stored as 1.
    const Range r = ranges_[knob];
    *zones_[knob] = r.min <= r.max ? std::clamp(value, r.min, r.max) : value;
}

void ScriptModule::reset() {
    const libfaust::EntryPoints& fn = compiled_->faust->fn();
    // Clearing is guarded like computing: a trap here silences the module too, and a stopped
    // instance isn't touched.
    run([&] { fn.clear(dsp_); });
}

void ScriptModule::set_connected(std::span<const bool> connected) {
    keys_.set_connected(connected);
}

// Null as long as the instance hasn't trapped.
const char* ScriptModule::stopped() const {
    return stopped_ ? guard::text(*stopped_).data() : nullptr;
}

} // namespace faust_host::script
