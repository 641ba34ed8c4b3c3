#include "faust_run.hpp"

#include "faust_host/bitcode.hpp"
#include "faust_host/guard.hpp"

#include "bitcode_text.hpp"
#include "instance_memory.hpp"
#include "instructions.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <exception>
#include <limits>

namespace faust_fuzz {

namespace {

using namespace faust_host;
using bitcode::int32;
using bitcode::Lines;
using bitcode::words;

constexpr std::array<std::string_view, 6> sections = {"static_init_block", "constants_block",
                                                      "reset_ui",          "clear_block",
                                                      "control_block",     "dsp_block"};
// The sections a block's compute runs, where inputs and outputs are there.
bool computing(std::size_t section) {
    return section >= 4;
}

std::string op(int number, std::string_view name, std::int64_t value = 0, std::int64_t cell = -1) {
    return "opcode " + std::to_string(number) + " " + std::string(name) + " int " +
           std::to_string(value) + " real 0 offset1 " + std::to_string(cell) + " offset2 " +
           (cell < 0 ? "-1" : "0") + "\n";
}
std::string constant(std::int64_t v) {
    return op(1, "kInt32Value", v);
}

// The cells the watches take past the program's own: three integers (the
// index, a flag, the loops' budget) and three reals (what was noted, and
// whether a loop spent the budget).
struct Cells {
    std::int64_t index, flag, budget, noted;
    std::int64_t spent() const { return noted + 2; }
    static constexpr int integers = 3, reals = 3;
};

// With the index on the top of the stack: the flag set when it lies outside
// [0, length).
std::string outside(const Cells& c, std::int64_t length) {
    return op(7, "kStoreInt", 0, c.index) + constant(0) + op(3, "kLoadInt", 0, c.index) +
           op(46, "kLTInt") + constant(length) + op(3, "kLoadInt", 0, c.index) + op(47, "kGEInt") +
           op(58, "kORInt") + op(7, "kStoreInt", 0, c.flag);
}
constexpr int outside_size = 9;

// Stops the call with a remainder by zero when the flag is set; the index
// back on the stack.
std::string stop_if_outside(const Cells& c) {
    return constant(0) + op(3, "kLoadInt", 0, c.flag) + op(49, "kEQInt") + constant(1) +
           op(41, "kRemInt") + op(7, "kStoreInt", 0, c.flag) + op(3, "kLoadInt", 0, c.index);
}
constexpr int stop_size = 7;

// Adds flag * value to a real cell.
std::string note(const Cells& c, const std::string& value, std::int64_t cell) {
    return value + op(3, "kLoadInt", 0, c.flag) + op(37, "kMultInt") + op(26, "kCastReal") +
           op(2, "kLoadReal", 0, cell) + op(32, "kAddReal") + op(6, "kStoreReal", 0, cell);
}

// Before a table's access: the site's number and the index noted when it
// lies outside, and the call stopped.
std::string watch(const Cells& c, std::int64_t length, std::int64_t site) {
    return outside(c, length) + note(c, constant(site + 1), c.noted) +
           note(c, op(3, "kLoadInt", 0, c.index), c.noted + 1) + stop_if_outside(c);
}
constexpr int watch_size = outside_size + 2 * 7 + stop_size;

// Before an input's or output's sample: the call stopped when its frame
// lies outside the block.
std::string frame_guard(const Cells& c, std::int64_t block) {
    return outside(c, block) + stop_if_outside(c);
}
constexpr int frame_guard_size = outside_size + stop_size;

// The runs of a section's loops, at most. The compiler's loops walk a table
// once (clearing or filling it) or the frames of a block, and never nest, so
// each runs at most as often as the longest table the section reaches or the
// frames; a loop that runs longer never ends (its step was lost), and the
// call stops once they all have spent that much.
std::int64_t loop_budget(std::int64_t loops, std::int64_t longest) {
    return std::min<std::int64_t>(loops * std::max(frames, longest),
                                  std::numeric_limits<std::int32_t>::max());
}

// At a section's start, and at each run of a loop: the budget set, and
// taken from, noting and stopping the call once it is spent.
std::string budget_set(const Cells& c, std::int64_t budget) {
    return constant(budget) + op(7, "kStoreInt", 0, c.budget);
}
constexpr int budget_set_size = 2;
std::string budget_step(const Cells& c) {
    return constant(-1) + op(3, "kLoadInt", 0, c.budget) + op(33, "kAddInt") +
           op(7, "kStoreInt", 0, c.budget) + constant(0) + op(3, "kLoadInt", 0, c.budget) +
           op(46, "kLTInt") + op(7, "kStoreInt", 0, c.flag) + note(c, constant(1), c.spent()) +
           constant(0) + op(3, "kLoadInt", 0, c.flag) + op(49, "kEQInt") + constant(1) +
           op(41, "kRemInt") + op(7, "kStoreInt", 0, c.flag);
}
constexpr int budget_step_size = 8 + 7 + 6;

enum class Role { top, loop_body, other };

class Watch {
public:
    Watch(std::string_view bitcode, Cells cells) : lines_(bitcode), cells_(cells) {}

    std::optional<std::string> run(const bitcode::Header& h) {
        std::string out;
        for (int i = 0; i < 8; ++i)
            out += line();
        lines_.next();
        out += "int_heap_size " + std::to_string(h.int_heap + Cells::integers) +
               " real_heap_size " + std::to_string(h.real_heap + Cells::reals) + " sr_offset " +
               std::to_string(h.sr_offset) + " count_offset " + std::to_string(h.count_offset) +
               " iota_offset " + std::to_string(h.iota_offset) + "\n";
        out += line();
        auto size = block_size();
        if (!size)
            return std::nullopt;
        out += "block_size " + std::to_string(*size) + "\n";
        for (std::int64_t k = 0; k < *size; ++k)
            out += line();
        // The control whose cell the harness reads.
        out += line();
        if (!(size = block_size()))
            return std::nullopt;
        out += "block_size " + std::to_string(*size + 1) + "\n";
        for (std::int64_t k = 0; k < *size; ++k)
            out += line();
        out += "opcode 286 kAddHorizontalSlider offset " + std::to_string(cells_.noted) +
               " label \"" + std::string(noted_label) +
               "\" key \"\" value \"\" init 0 min 0 max 1 step 1\n";
        for (section_ = 0; section_ < sections.size(); ++section_) {
            out += line();
            if (!code(out, Role::top))
                return std::nullopt;
        }
        return lines_.done() ? std::optional<std::string>(std::move(out)) : std::nullopt;
    }

    std::vector<Site> sites;

private:
    std::string line() { return std::string(lines_.next()) + "\n"; }

    std::optional<std::int64_t> block_size() {
        const auto w = words(lines_.next());
        return w.size() == 2 && w[0] == "block_size" ? int32(w[1]) : std::nullopt;
    }

    bool code(std::string& out, Role role) {
        const auto size = block_size();
        if (!size)
            return false;
        std::string body;
        std::int64_t written = 0;
        if (role == Role::top)
            loops_ = longest_ = 0;
        else if (role == Role::loop_body) {
            body += budget_step(cells_);
            written += budget_step_size;
        }
        for (std::int64_t k = 0; k < *size; ++k) {
            const std::string_view text = lines_.next();
            const auto w = words(text);
            const auto number = w.size() > 2 ? int32(w[1]) : std::nullopt;
            if (!number || *number == 4 || *number == 5) // a sound field
                return false;
            if (*number >= 10 && *number <= 13) {
                const auto table = w.size() >= 11 ? int32(w[8]) : std::nullopt;
                const auto length = w.size() >= 11 ? int32(w[10]) : std::nullopt;
                if (!table || !length)
                    return false;
                body += watch(cells_, *length, static_cast<std::int64_t>(sites.size()));
                written += watch_size;
                sites.push_back(
                    {std::string(sections[section_]), std::string(w[2]), *table, *length});
                longest_ = std::max(longest_, *length);
            } else if (*number == 24 || *number == 25) {
                body += frame_guard(cells_, computing(section_) ? frames : 0);
                written += frame_guard_size;
            }
            body += text;
            body += '\n';
            ++written;
            if (*number == 14 || *number == 15) // a line of values follows
                body += line();
            if (*number == bitcode::loop)
                ++loops_;
            if (*number == bitcode::loop || *number == bitcode::condition ||
                *number == bitcode::select_real || *number == bitcode::select_integer)
                for (int b = 0; b < 2; ++b)
                    if (!code(body,
                              *number == bitcode::loop && b == 1 ? Role::loop_body : Role::other))
                        return false;
        }
        if (role == Role::top) {
            body = budget_set(cells_, loop_budget(loops_, longest_)) + body;
            written += budget_set_size;
        }
        out += "block_size " + std::to_string(written) + "\n" + body;
        return true;
    }

    Lines lines_;
    Cells cells_;
    std::size_t section_ = 0;
    // The loops of the section being walked, and the longest table it reaches.
    std::int64_t loops_ = 0, longest_ = 0;
};

// Values read from the input's bytes, four at a time.
class Values {
public:
    explicit Values(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    bool left() const { return bytes_.size() >= 4; }
    std::uint32_t next() {
        std::uint32_t v = 0;
        if (left()) {
            std::memcpy(&v, bytes_.data(), 4);
            bytes_ = bytes_.subspan(4);
        }
        return v;
    }
    float real() {
        const std::uint32_t v = next();
        float f;
        std::memcpy(&f, &v, 4);
        return f;
    }

private:
    std::span<const std::uint8_t> bytes_;
};

// One way to run the instance: its rate, its controls' values, and what
// its inputs play.
struct Setting {
    int rate = 48000;
    std::vector<float> knobs; // none: as the instance's start leaves them
    std::vector<float> input;
};

std::vector<Setting> settings(const std::vector<libfaust::Control>& controls,
                              std::span<const std::uint8_t> bytes) {
    std::vector<Setting> out;
    std::vector<float> ramp(frames);
    for (std::int64_t i = 0; i < frames; ++i)
        ramp[i] = -1.0f + 2.0f * static_cast<float>(i) / (frames - 1);
    out.push_back({48000, {}, ramp});
    const auto all = [&](auto value, float input) {
        Setting s{48000, {}, std::vector<float>(frames, input)};
        for (const auto& c : controls)
            s.knobs.push_back(value(c));
        out.push_back(std::move(s));
    };
    all([](const libfaust::Control& c) { return c.min; }, -1.0f);
    all([](const libfaust::Control& c) { return c.max; }, 1.0f);
    // Values past any table, whatever a script makes of them.
    for (const float v :
         {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
          -std::numeric_limits<float>::infinity(), 3e9f, -3e9f})
        all([v](const libfaust::Control&) { return v; }, v);
    if (bytes.size() >= 4) {
        Values values(bytes);
        Setting s;
        s.rate = static_cast<int>(values.next());
        for (const auto& c : controls)
            s.knobs.push_back(values.left() ? values.real() : c.init);
        for (std::int64_t i = 0; i < frames; ++i)
            s.input.push_back(values.left() ? values.real() : ramp[i]);
        out.push_back(std::move(s));
    }
    return out;
}

// The factory and the instance of the watched code, made and deleted as a
// script module's are: the instance in a block of its own.
struct Made {
    const libfaust::Faust& faust;
    std::unique_ptr<libfaust::InstanceMemory> memory;
    interpreter_dsp_factory* factory = nullptr;
    interpreter_dsp* dsp = nullptr;

    Made(const libfaust::Faust& f, const std::string& bitcode, const compiler::Instance& instance)
        : faust(f) {
        libfaust::Call call;
        if (!call.open())
            return;
        if (libfaust::manages_memory(faust) &&
            !(memory = libfaust::InstanceMemory::take(libfaust::instance_bytes(instance))))
            return;
        std::array<char, 4096> error{};
        try {
            factory = faust.fn().read_bitcode(bitcode.c_str(), error.data());
            if (!factory)
                return;
            libfaust::manage_memory(faust, factory);
            dsp = libfaust::make_instance(faust, factory, memory.get());
        } catch (const std::exception&) {
        }
    }
    ~Made() {
        libfaust::Call call;
        if (!call.open())
            return;
        if (dsp)
            libfaust::delete_instance(faust, dsp, memory.get());
        if (factory)
            faust.fn().delete_factory(factory);
    }
};

} // namespace

std::optional<Watched> watched(std::string_view bitcode, const compiler::Instance& instance) {
    const auto h = faust_host::bitcode::header_of(bitcode);
    if (!h)
        return std::nullopt;
    const Cells cells{h->int_heap, h->int_heap + 1, h->int_heap + 2, h->real_heap};
    Watch watch(bitcode, cells);
    auto text = watch.run(*h);
    if (!text)
        return std::nullopt;
    compiler::Instance more = instance;
    more.int_heap += Cells::integers;
    more.real_heap += Cells::reals;
    more.memory += 4 * (Cells::integers + Cells::reals);
    return Watched{std::move(*text), more, std::move(watch.sites)};
}

std::optional<std::string> run_watched(const libfaust::Faust& faust, const compiler::Reply& checked,
                                       std::span<const std::uint8_t> values) {
    const auto w = watched(checked.bitcode, checked.instance);
    if (!w)
        return std::nullopt;
    // The watches must leave code that holds together; one too deep for the
    // interpreter's stacks isn't run.
    if (auto why = bitcode::problem(w->bitcode, w->instance))
        return "the watches broke the code: " + *why;
    if (bitcode::too_deep(w->bitcode))
        return std::nullopt;
    const Made made(faust, w->bitcode, w->instance);
    if (!made.dsp)
        return std::nullopt;
    const auto& fn = faust.fn();
    libfaust::Collector collector;
    UIGlue glue = collector.ui_glue();
    fn.build_ui(made.dsp, &glue);
    if (collector.soundfiles != 0 || collector.controls.empty() ||
        collector.controls.back().label != noted_label)
        return std::nullopt;
    float* noted = collector.controls.back().zone;
    collector.controls.pop_back();

    const std::size_t ins = static_cast<std::size_t>(w->instance.inputs);
    const std::size_t outs = static_cast<std::size_t>(w->instance.outputs);
    std::vector<std::vector<float>> in(ins), out(outs, std::vector<float>(frames));
    std::vector<float*> in_ptrs(ins), out_ptrs(outs);
    for (std::size_t k = 0; k < outs; ++k)
        out_ptrs[k] = out[k].data();

    const auto seen = [&]() -> std::optional<std::string> {
        if (noted[0] == 0.0f && noted[1] == 0.0f)
            return std::nullopt;
        const auto at = static_cast<std::size_t>(std::max(0.0f, noted[0] - 1.0f));
        if (at >= w->sites.size() || noted[0] != static_cast<float>(at + 1))
            return "a watch noted " + std::to_string(noted[0]);
        const Site& s = w->sites[at];
        return "index " + std::to_string(std::llround(noted[1])) + " outside its table of " +
               std::to_string(s.length) + " (" + s.name + " of the table at " +
               std::to_string(s.table) + ", in " + s.section + ") got past the check before it";
    };
    // A loop that spent its section's budget never ends; it would in every
    // further call too, so the run ends there.
    const auto endless = [&] { return noted[2] != 0.0f; };
    guard::Seat seat;
    for (const Setting& s : settings(collector.controls, values)) {
        noted[0] = noted[1] = noted[2] = 0.0f;
        const guard::Trap started = seat.run([&] { fn.init(made.dsp, s.rate); });
        if (auto found = seen())
            return found;
        if (endless())
            return std::nullopt;
        if (started != guard::Trap::none)
            continue;
        for (std::size_t k = 0; k < s.knobs.size(); ++k)
            *collector.controls[k].zone = s.knobs[k];
        for (std::size_t k = 0; k < ins; ++k) {
            in[k] = s.input;
            in_ptrs[k] = in[k].data();
        }
        for (int block = 0; block < 2; ++block) {
            const guard::Trap trap = seat.run([&] {
                fn.compute(made.dsp, static_cast<int>(frames), in_ptrs.data(), out_ptrs.data());
            });
            if (auto found = seen())
                return found;
            if (endless())
                return std::nullopt;
            if (trap != guard::Trap::none)
                break;
        }
    }
    return std::nullopt;
}

} // namespace faust_fuzz
