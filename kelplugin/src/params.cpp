/*
 * Holds the table of the plugin's parameters, converts their values between plain, normalized and
 * text form, and keeps the current values in atomics. Callers name a parameter by id, which
 * param_index turns into its row in the table and in values_. Values written by id pass through
 * ParamDesc::settle, which brings them into range. The output smoother isn't touched by the
 * setters: they leave request bits, which take_smoother_requests carries out later.
 */
#include "kelplugin/params.hpp"

#include "rovivev/numeric.hpp"

#include <cmath>
#include <cstdio>

namespace kelplugin {

namespace num = rovivev::numeric;

namespace {

constexpr ParamDesc toggle(std::uint32_t id, std::string_view name, std::string_view id_text,
                           bool def) {
    return {id, name, id_text, ParamKind::toggle, 0.0, 1.0, def ? 1.0 : 0.0, {}, false};
}

constexpr ParamDesc macro(std::uint32_t id, std::string_view name, std::string_view id_text,
                          double def) {
    return {id, name, id_text, ParamKind::real, 0.0, 1.0, def, {}, false};
}

// The id strings are chosen so that their 31-hash (the framework's parameter
// id) equals the parameter's id.
constexpr std::array<ParamDesc, param_count> descs = {{
    {1, "Output", "output_2hxzuhj", ParamKind::real, -30.0, 6.0, 0.0, "dB", true},
    toggle(2, "MPE", "mpe_evwhdzw", false),
    {3, "Variation", "variation_jcea3te", ParamKind::integer, 1.0, 8.0, 1.0, {}, false},
    toggle(4, "Run", "run_txahvbo", true),
    {5, "Tempo", "tempo_kajunhd", ParamKind::integer, 30.0, 300.0, 120.0, {}, false},
    toggle(6, "Sync to DAW", "sync_daw_awjnusg", true),
    toggle(7, "All clocks on master", "clocks_master_a3aqqrm", false),
    toggle(8, "Engine at 96 kHz", "engine_96k_gcdpgmd", true),
    toggle(9, "Separate outputs", "separate_a9lbda0", false),
    toggle(10, "Use several cores", "several_cores_2lrskpx", true),
    macro(101, "Macro 1", "macro1_hzluvnr", 0.5),
    macro(102, "Macro 2", "macro2_ovqnzdm", 0.3),
    macro(103, "Macro 3", "macro3_cgsucuw", 0.0),
    macro(104, "Macro 4", "macro4_b19eiyj", 0.0),
    macro(105, "Macro 5", "macro5_zua2hru", 0.0),
    macro(106, "Macro 6", "macro6_dpb15rw", 0.0),
    macro(107, "Macro 7", "macro7_fqdqxon", 0.0),
    macro(108, "Macro 8", "macro8_cwhba5a", 0.0),
    macro(109, "Macro 9", "macro9_exlfdow", 0.0),
    macro(110, "Macro 10", "macro10_fmqkruf", 0.0),
    macro(111, "Macro 11", "macro11_cstzxxx", 0.0),
    macro(112, "Macro 12", "macro12.nxjcgzg", 0.0),
    macro(113, "Macro 13", "macro13.biliplq", 0.0),
    macro(114, "Macro 14", "macro14_smcqfae", 0.0),
    macro(115, "Macro 15", "macro15_bcecoyk", 0.0),
    macro(116, "Macro 16", "macro16_ddigtvb", 0.0),
}};

std::string fixed(double v, int decimals) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return buf;
}

// Rounds to a whole number, held to the 64-bit range.
std::string whole(double v) {
    return std::to_string(num::sat_round<std::int64_t>(v));
}

} // namespace

// Counts the steps between values, not the values: Variation, from 1 to 8, gives 7, a toggle gives
// 1, and 0 stands for a continuous value.
std::uint32_t ParamDesc::steps() const {
    if (kind == ParamKind::real)
        return 0;
    return static_cast<std::uint32_t>(max - min);
}

double ParamDesc::normalize(double v) const {
    // Answers 0 here, as an empty range would divide by zero and NaN would pass on into the
    // result. Otherwise an Output of 0 dB, say, gives (0 + 30) / 36, about 0.83.
    if (std::isnan(v) || max == min)
        return 0.0;
    return num::clamp((v - min) / (max - min), 0.0, 1.0);
}

double ParamDesc::denormalize(double x) const {
    x = std::isnan(x) ? 0.0 : num::clamp(x, 0.0, 1.0);
    double v = min + x * (max - min);
    // Stepped kinds round to a whole value: Variation at 0.5 is 1 + 0.5 * 7 = 4.5, which becomes
    // 5.
    return kind == ParamKind::real ? v : num::round_half_away(v);
}

// Makes a value fit to be stored. A real that is NaN or infinite leaves the current value in
// place, an integer is rounded before it is clamped, and a toggle is on above 0.5, so 0.5 itself
// and NaN mean off.
double ParamDesc::settle(double v, double current) const {
    switch (kind) {
    case ParamKind::real:
        return std::isfinite(v) ? num::clamp(v, min, max) : current;
    case ParamKind::integer: {
        double r = static_cast<double>(num::sat_round<std::int64_t>(v));
        return num::clamp(r, min, max);
    }
    case ParamKind::toggle:
        return v > 0.5 ? 1.0 : 0.0;
    }
    return current;
}

std::span<const ParamDesc, param_count> param_descs() {
    return descs;
}

// Ids 1 to 10 take the rows 0 to 9, and 101 to 116 take 16 rows from p_macro1 on. The order of
// descs must match this, since a row's id isn't looked at here.
std::optional<std::size_t> param_index(std::uint32_t id) {
    if (id >= 1 && id <= 10)
        return id - 1;
    if (id >= 101 && id <= 116)
        return id - 101 + p_macro1;
    return std::nullopt;
}

void Smoother::set_sample_rate(double rate) {
    double samples = ms_ / 1000.0 * rate;
    // The share of the way covered per sample: 10 ms at 48000 Hz are 480 samples, so 1/480. A ramp
    // of one sample or less jumps at once.
    coefficient_ = samples <= 1.0 ? 1.0 : 1.0 / samples;
    // Forgetting the target makes next work out its step afresh with the new coefficient.
    ramp_target_.reset();
}

void Smoother::snap(double value) {
    current_ = value;
    increment_ = 0.0;
    ramp_target_.reset();
}

// Moves in equal steps, as the step is worked out when the target changes and then kept. With a
// coefficient of 0.25, going from 0 to 1 yields 0.25, 0.5, 0.75 and 1.
double Smoother::next(double target) {
    if (ramp_target_ != target) {
        increment_ = (target - current_) * coefficient_;
        ramp_target_ = target;
    }
    // Once the rest is no longer than a step, or negligible, the value lands exactly on the
    // target, so it neither overshoots nor creeps up on it.
    double distance = std::abs(target - current_);
    if (distance < std::max(std::abs(target) * 0.000001, 0.00000001) ||
        distance <= std::abs(increment_))
        current_ = target;
    else
        current_ += increment_;
    return current_;
}

KelParams::KelParams() : shared_(std::make_shared<Shared>()) {
    for (std::size_t i = 0; i < param_count; ++i)
        values_[i].store(descs[i].def, std::memory_order_relaxed);
    // A rate to start from, until set_sample_rate asks for another.
    output_smoother_.set_sample_rate(44100.0);
    output_smoother_.snap(descs[p_output].def);
}

std::optional<double> KelParams::get_normalized(std::uint32_t id) const {
    auto i = param_index(id);
    if (!i)
        return std::nullopt;
    return descs[*i].normalize(plain(*i));
}

void KelParams::set_normalized(std::uint32_t id, double normalized) {
    if (auto i = param_index(id))
        set_plain_at(*i, descs[*i].denormalize(normalized));
}

std::optional<double> KelParams::get_plain(std::uint32_t id) const {
    auto i = param_index(id);
    if (!i)
        return std::nullopt;
    return plain(*i);
}

void KelParams::set_plain(std::uint32_t id, double v) {
    if (auto i = param_index(id))
        set_plain_at(*i, v);
}

void KelParams::set_plain_at(std::size_t i, double v) {
    // The old value is read because settle falls back on it.
    values_[i].store(descs[i].settle(v, plain(i)), std::memory_order_relaxed);
}

std::optional<std::string> KelParams::format_value(std::uint32_t id, double v) const {
    auto i = param_index(id);
    if (!i)
        return std::nullopt;
    const ParamDesc& d = descs[*i];
    switch (d.kind) {
    case ParamKind::toggle:
        return std::string(v > 0.5 ? "On" : "Off");
    case ParamKind::integer:
        return whole(v);
    case ParamKind::real:
        if (*i == p_output)
            return fixed(v, 1) + " dB";
        // Macros show two decimals, where the output above shows one and its unit.
        return fixed(v, 2);
    }
    return std::nullopt;
}

std::optional<double> KelParams::parse_value(std::uint32_t, std::string_view) const {
    return std::nullopt;
}

namespace {

constexpr std::uint8_t snap_request = 1;
constexpr std::uint8_t rate_request = 2;

} // namespace

// Sets a bit and leaves the smoother alone, so the smoother is changed by whoever calls
// take_smoother_requests.
void KelParams::snap_smoothers() {
    smoother_requests_.fetch_or(snap_request, std::memory_order_release);
}

void KelParams::set_sample_rate(double rate) {
    // Stored before the bit is set with release order: whoever sees the bit through the acquiring
    // exchange also sees this rate, or a newer one.
    smoother_rate_.store(rate, std::memory_order_relaxed);
    smoother_requests_.fetch_or(rate_request, std::memory_order_release);
}

void KelParams::take_smoother_requests() {
    // Reads and clears the bits in one step, so a request made meanwhile is kept for the next
    // call. Several requests of a kind before that merge into one.
    const std::uint8_t asked = smoother_requests_.exchange(0, std::memory_order_acquire);
    if ((asked & rate_request) != 0)
        output_smoother_.set_sample_rate(smoother_rate_.load(std::memory_order_relaxed));
    // Snaps to the output value of this moment, not the one at the time of the request.
    if ((asked & snap_request) != 0)
        output_smoother_.snap(plain(p_output));
}

// Gives two lists that run in parallel: the id at a position belongs to the plain value at the
// same position.
std::pair<std::vector<std::uint32_t>, std::vector<double>> KelParams::collect_values() const {
    std::pair<std::vector<std::uint32_t>, std::vector<double>> out;
    for (std::size_t i = 0; i < param_count; ++i) {
        out.first.push_back(descs[i].id);
        out.second.push_back(plain(i));
    }
    return out;
}

// Ids that aren't known are skipped, values out of range are settled, and parameters not listed
// keep their values.
void KelParams::restore_values(std::span<const std::pair<std::uint32_t, double>> values) {
    for (const auto& [id, v] : values)
        set_plain(id, v);
}

namespace host {

std::string text(const ParamDesc& d, bool with_unit, double v) {
    // One step means two values, so this is how a toggle is told here.
    if (d.steps() == 1)
        return v > 0.5 ? "On" : "Off";
    std::string number;
    std::string_view unit;
    if (d.unit == "dB" || d.unit == "Hz") {
        number = fixed(v, 1);
        unit = d.unit;
    } else if (d.unit == "%") {
        number = fixed(v, 0);
        unit = d.unit;
    } else if (d.steps() == 0) {
        number = fixed(v, 2);
    } else {
        number = fixed(v, 0);
        // The table gives Tempo no unit, so it is known by its name; renaming the parameter there
        // would drop the "BPM".
        if (d.name == "Tempo")
            unit = "BPM";
    }
    if (with_unit && !unit.empty())
        return number + " " + std::string(unit);
    return number;
}

// Wraps one change in a begin and an end, and passes it normalized although the caller gives the
// plain value. An unknown id sends nothing.
void gesture(Gestures& g, std::uint32_t id, double plain) {
    auto i = param_index(id);
    if (!i)
        return;
    g.begin(id);
    g.set(id, param_descs()[*i].normalize(plain));
    g.end(id);
}

} // namespace host

} // namespace kelplugin
