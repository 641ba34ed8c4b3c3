/*
 * Turns a stereo input into a reverb tail, one sample per tick. The two inputs are averaged into a
 * pre-delay, smeared by a chain of all-passes and sent into two branches that feed each other; the
 * output is a mix of the dry input and taps inside the branches' lines. Lengths are nominal and
 * are multiplied on reading by the smoothed size times the rate ratio, so the constructor reserves
 * room for the largest size. Knobs change plain values that the next tick picks up.
 */
#include "modules/kel/plate.hpp"

#include <cmath>

namespace rovivev::modules::kel::plate {

namespace {

constexpr std::array<float, 4> diffuser_lengths = {142.0f, 107.0f, 379.0f, 277.0f};
constexpr std::array<float, 4> diffuser_coefs = {0.75f, 0.75f, 0.625f, 0.625f};
constexpr std::array<float, 4> branch_a_lengths = {672.0f, 4453.0f, 1800.0f, 3720.0f};
constexpr std::array<float, 4> branch_b_lengths = {908.0f, 4217.0f, 2656.0f, 3163.0f};

// Room for a nominal length at twice the size (and, in the tank, full modulation).
DelayLine line_for(float nominal, float scale, float extra) {
    return DelayLine(line_length(2.0 * nominal * scale + extra * scale + 4.0));
}

// The cutoff falls seven octaves over the knob's range: 18000 Hz at 0, about 4200 Hz at 0.3 and
// about 141 Hz at 1.
float damping_coef(float damping, float rate) {
    return one_pole_coef(18000.0f * std::exp2(-7.0f * damping), rate);
}

} // namespace

// The extra 32 nominal samples match the deepest modulation: depth reaches 16 and the factor 1 +
// sine reaches 2.
Branch::Branch(const std::array<float, 4>& nominal, float scale)
    : lines_{line_for(nominal[0], scale, 32.0f), line_for(nominal[1], scale, 32.0f),
             line_for(nominal[2], scale, 32.0f), line_for(nominal[3], scale, 32.0f)},
      nominal_(nominal) {}

// Each line is read before it is written, so a read gives only earlier samples. The result goes to
// last_, which tick hands to the other branch.
void Branch::run(float x, float size, float mod, float decay, float diffusion, float damp) {
    // The two branches form a closed loop and decay may be 1, so the level entering again is
    // limited here.
    x = soft_limit(x, 20.0f);
    const float a = lines_[0].read(nominal_[0] * size + mod);
    const float v = x + 0.7f * a;
    lines_[0].write(v);

    const float b = lines_[1].read(nominal_[1] * size);
    lines_[1].write(a - 0.7f * v);
    damp_state_ += damp * (b - damp_state_);

    const float c = lines_[2].read(nominal_[2] * size);
    // Decay is applied here and again where tick feeds the other branch, so a trip through one
    // half is scaled by it twice.
    const float w = decay * damp_state_ - diffusion * c;
    lines_[2].write(w);

    last_ = lines_[3].read(nominal_[3] * size);
    lines_[3].write(c + diffusion * w);
}

// The 0.25 s line matches the pre-delay knob's upper limit. rate_ is declared last and so
// initialised last, which is why the other members are computed from ctx.rate.
Plate::Plate(const Context& ctx)
    : pre_delay_line_(line_length(0.25 * ctx.rate + 4.0)),
      diffusers_{line_for(diffuser_lengths[0], ctx.rate / reference_rate, 0.0f),
                 line_for(diffuser_lengths[1], ctx.rate / reference_rate, 0.0f),
                 line_for(diffuser_lengths[2], ctx.rate / reference_rate, 0.0f),
                 line_for(diffuser_lengths[3], ctx.rate / reference_rate, 0.0f)},
      a_(branch_a_lengths, ctx.rate / reference_rate),
      b_(branch_b_lengths, ctx.rate / reference_rate), damping_coef_(damping_coef(0.3f, ctx.rate)),
      scale_(ctx.rate / reference_rate), size_smoothing_(1.0f - std::exp(-ctx.dt / 0.2f)),
      rate_(ctx.rate) {}

void Plate::set_param(std::size_t knob, float value) {
    switch (knob) {
    case 0:
        pre_delay_ = numeric::clamp(value, 0.0f, 0.25f);
        break;
    case 1:
        size_ = numeric::clamp(value, 0.25f, 2.0f);
        break;
    case 2:
        decay_ = numeric::clamp(value, 0.0f, 1.0f);
        break;
    case 3:
        damping_coef_ = damping_coef(numeric::clamp(value, 0.0f, 1.0f), rate_);
        break;
    case 4:
        mod_depth_ = 16.0f * numeric::clamp(value, 0.0f, 1.0f);
        break;
    case 5:
        mix_ = MixGains::of(value);
        break;
    default:
        break;
    }
}

void Plate::tick(std::span<const float> in, std::span<float> out, const Context& ctx) {
    const float l = numeric::finite_or_zero(in[0]);
    const float r = r_patched_ ? numeric::finite_or_zero(in[1]) : l;

    // Size glides with a 0.2 s time constant, since a jump in size would make all the read
    // positions jump at once.
    smoothed_size_ += size_smoothing_ * (size_ - smoothed_size_);
    const float z = smoothed_size_ * scale_;

    float w = pre_delay_line_.read(pre_delay_ * rate_);
    pre_delay_line_.write((l + r) * 0.5f);

    // Four input all-passes in series.
    for (std::size_t i = 0; i < diffusers_.size(); ++i) {
        const float a = diffusers_[i].read(diffuser_lengths[i] * z);
        const float v = w - diffuser_coefs[i] * a;
        diffusers_[i].write(v);
        w = a + diffuser_coefs[i] * v;
    }

    phase_ = frac(phase_ + ctx.dt); // a 1 Hz sine and cosine move the tank's all-passes
    const float sn = std::sin(two_pi * phase_);
    const float cs = std::cos(two_pi * phase_);
    const float depth = mod_depth_ * scale_;
    // Diffusion follows decay only between 0.1 and 0.35: a decay of 0.2 gives 0.35, while the
    // default 0.6 is held at 0.5.
    const float diffusion = numeric::clamp(decay_ + 0.15f, 0.25f, 0.5f);

    // Each half feeds the other with its output from before this sample.
    const float a_last = a_.last();
    const float b_last = b_.last();
    // 1 + sine is never negative, so modulation only lengthens the delay; the default depth of 8
    // sweeps it by 0 to 16 nominal samples.
    a_.run(w + decay_ * b_last, z, (1.0f + sn) * depth, decay_, diffusion, damping_coef_);
    b_.run(w + decay_ * a_last, z, (1.0f + cs) * depth, decay_, diffusion, damping_coef_);

    auto tap = [z](const Branch& branch, std::size_t line, float nominal) {
        return branch.line(line).read(nominal * z);
    };
    // Left adds taps of b_ and subtracts taps of a_, and right does the reverse, so the sides
    // differ even for a mono input. A tap must stay below the nominal length of its line, as 2974
    // does in b_'s 4217.
    const float left =
        0.6f * (tap(b_, 1, 266) + tap(b_, 1, 2974) - tap(b_, 2, 1913) + tap(b_, 3, 1996) -
                tap(a_, 1, 1990) - tap(a_, 2, 187) - tap(a_, 3, 1066));
    const float right =
        0.6f * (tap(a_, 1, 353) + tap(a_, 1, 3627) - tap(a_, 2, 1228) + tap(a_, 3, 2673) -
                tap(b_, 1, 2111) - tap(b_, 2, 335) - tap(b_, 3, 121));

    out[0] = l * mix_.dry + left * mix_.wet;
    out[1] = r * mix_.dry + right * mix_.wet;
}

} // namespace rovivev::modules::kel::plate
