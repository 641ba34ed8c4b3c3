#pragma once

// The 26 host parameters of one plug-in instance and the instance's Shared
// record, which the parameter set creates and owns. Values are atomic cells:
// the audio thread, the host and the editor read and write them without a lock.

#include "kelplugin/shared.hpp"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kelplugin {

enum class ParamKind : std::uint8_t { real, integer, toggle };

struct ParamDesc {
    std::uint32_t id = 0;
    std::string_view name;    // also the short name
    std::string_view id_text; // the framework's id string; its 31-hash is `id`
    ParamKind kind = ParamKind::real;
    double min = 0.0;
    double max = 1.0;
    double def = 0.0; // plain
    std::string_view unit;
    bool smoothed = false; // linear, 20 ms

    // 0 for a continuous range, else max - min.
    std::uint32_t steps() const;
    double normalize(double plain) const;
    double denormalize(double normalized) const;
    // The value a parameter of this kind takes for `plain` (unchanged `current`
    // when a real value is not finite).
    double settle(double plain, double current) const;
};

inline constexpr std::size_t param_count = 26;

// Indices into the table, in host order.
enum Param : std::size_t {
    p_output,
    p_mpe,
    p_variation,
    p_run,
    p_tempo,
    p_sync,
    p_all_clocks,
    p_engine_96k,
    p_separate,
    p_several_cores,
    p_macro1,
};

// The descriptions, in host order; they exist without an instance.
std::span<const ParamDesc, param_count> param_descs();
// The index of a parameter id, or none.
std::optional<std::size_t> param_index(std::uint32_t id);

// Linear ramp toward the plain value, stepped once per sample.
class Smoother {
public:
    explicit Smoother(double ms = 20.0) : ms_(ms) {}
    void set_sample_rate(double rate);
    void snap(double value);
    double next(double target);
    double current() const { return current_; }

private:
    double ms_;
    double coefficient_ = 1.0;
    double current_ = 0.0;
    double increment_ = 0.0;
    std::optional<double> ramp_target_;
};

class KelParams {
public:
    KelParams();
    KelParams(const KelParams&) = delete;
    KelParams& operator=(const KelParams&) = delete;

    const std::shared_ptr<Shared>& shared() const { return shared_; }

    std::size_t count() const { return param_count; }
    std::optional<double> get_normalized(std::uint32_t id) const;
    void set_normalized(std::uint32_t id, double normalized);
    std::optional<double> get_plain(std::uint32_t id) const;
    void set_plain(std::uint32_t id, double plain);
    std::optional<std::string> format_value(std::uint32_t id, double plain) const;
    std::optional<double> parse_value(std::uint32_t id, std::string_view text) const;
    // Both are requests the audio side carries out at its next smoother step,
    // the only place that touches the smoothers: any thread may ask.
    void snap_smoothers();
    void set_sample_rate(double rate);
    std::pair<std::vector<std::uint32_t>, std::vector<double>> collect_values() const;
    void restore_values(std::span<const std::pair<std::uint32_t, double>> values);

    // By index, for the audio side.
    double plain(std::size_t index) const { return values_[index].load(std::memory_order_relaxed); }
    bool on(std::size_t index) const { return plain(index) > 0.5; }
    float macro(std::size_t k) const { return static_cast<float>(plain(p_macro1 + k)); }
    void set_plain_at(std::size_t index, double plain);
    // The next smoothed "Output" value in dB (audio thread).
    double next_output_db() {
        if (smoother_requests_.load(std::memory_order_relaxed) != 0)
            take_smoother_requests();
        return output_smoother_.next(plain(p_output));
    }

private:
    void take_smoother_requests();

    std::array<std::atomic<double>, param_count> values_;
    Smoother output_smoother_;
    std::atomic<std::uint8_t> smoother_requests_{0};
    std::atomic<double> smoother_rate_{44100.0};
    std::shared_ptr<Shared> shared_;
};

namespace host {

// How the editor tells the host that the user grabs, moves and lets go of a
// parameter.
class Gestures {
public:
    virtual ~Gestures() = default;
    virtual void begin(std::uint32_t id) = 0;
    virtual void set(std::uint32_t id, double normalized) = 0;
    virtual void end(std::uint32_t id) = 0;
    virtual bool standalone() const = 0;
};

// The editor's text of a parameter value.
std::string text(const ParamDesc& desc, bool with_unit, double plain);

// begin, set (normalised by the parameter's range), end.
void gesture(Gestures& g, std::uint32_t id, double plain);

} // namespace host

} // namespace kelplugin
