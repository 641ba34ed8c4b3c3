/*
 * Plays short windowed grains from a bank of samples and mixes them to stereo. On each tick the
 * read position scans on, a trigger edge or the internal countdown may call spawn, and then the
 * active grains are read, advanced and summed. A grain's pitch, direction, pan and length are
 * fixed at its birth, so later knob changes affect only new grains. Grains refer to samples by
 * index into the current bank, so the pool is emptied before another bank is loaded.
 */
#include "modules/kel/grains.hpp"

#include "modules/kel/sample_choice.hpp"

#include <algorithm>
#include <cmath>

namespace rovivev::modules::kel::grains {

// One-pole coefficient with a time constant of 0.05 s, used in tick to smooth the grain count; a
// dt of 1/48000 gives about 0.0004.
Grains::Grains(const Context& ctx) : smoothing_(1.0f - std::exp(-ctx.dt / 0.05f)) {}

void Grains::set_param(std::size_t knob, float value) {
    switch (knob) {
    case 0:
        slot_ = sample_slot(value);
        break;
    case 1:
        pos_ = numeric::clamp(value, 0.0f, 1.0f);
        break;
    case 2:
        cv_ = value;
        break;
    case 3:
        scan_ = value;
        break;
    case 4:
        spray_ = numeric::clamp(value, 0.0f, 1.0f);
        break;
    case 5:
        // The lower limits here and on the density keep the grain length and the spawn interval
        // finite, as both end up in divisions.
        size_ = numeric::clamp(value, 0.002f, 4.0f);
        break;
    case 6:
        density_ = numeric::clamp(value, 0.1f, 1000.0f);
        break;
    case 7:
        jitter_ = numeric::clamp(value, 0.0f, 1.0f);
        break;
    case 8:
        tune_ = value;
        break;
    case 9:
        fine_ = value;
        break;
    case 10:
        kbt_ = switch_on(value);
        break;
    case 11:
        detune_ = std::fmax(value, 0.0f);
        break;
    case 12:
        spread_ = numeric::clamp(value, 0.0f, 1.0f);
        break;
    case 13:
        reverse_ = numeric::clamp(value, 0.0f, 1.0f);
        break;
    case 14:
        level_ = std::fmax(value, 0.0f);
        break;
    default:
        break;
    }
}

std::optional<std::string> Grains::set_file(std::string_view name) {
    // Old grains hold indices and positions that may not exist in the new bank.
    grains_.fill(Grain{});
    return load_bank(bank_, name);
}

void Grains::set_connected(std::span<const bool> connected) {
    trig_patched_ = patched(connected, 1);
    reset_patched_ = patched(connected, 2);
}

void Grains::lights(std::span<float> out) {
    std::array<float, 10> values{};
    values[0] = shown_position_;
    values[1] = static_cast<float>(shown_index_) / 128.0f;
    std::size_t next = 2;
    if (bank_) {
        for (const Grain& g : grains_) {
            if (next == values.size())
                break;
            if (!g.active || g.index != shown_index_)
                continue;
            const auto frames = static_cast<double>(bank_->samples[g.index].frames);
            // The lower limit keeps a grain at position 0 distinct from an unused light, which
            // stays 0.
            values[next++] = static_cast<float>(numeric::clamp(g.position / frames, 1e-6, 1.0));
        }
    }
    std::copy_n(values.begin(), std::min(out.size(), values.size()), out.begin());
}

void Grains::spawn(std::span<const float> in, const Context& ctx, std::uint64_t index, double base,
                   double rr) {
    // All four numbers are drawn before the search for a free slot, so a full pool does not shift
    // the random sequence of later grains.
    const float u1 = random_.uniform();
    const float u2 = random_.uniform();
    const float u3 = random_.uniform();
    const float u4 = random_.uniform();
    auto free =
        std::find_if(grains_.begin(), grains_.end(), [](const Grain& g) { return !g.active; });
    // With every slot busy the new grain is dropped; playing ones are not cut off.
    if (free == grains_.end())
        return;
    const samples::Sample& sample = bank_->samples[index];
    const double frames = std::max<double>(static_cast<double>(sample.frames), 1.0);

    Grain& g = *free;
    // The exponent is in octaves: tune_ and detune_ count semitones, fine_ hundredths of one. A
    // tune_ of 12 alone doubles the speed.
    const float ratio = std::exp2(tune_ / 12.0f + fine_ / 1200.0f + (kbt_ ? key_volts(ctx) : 0.0f) +
                                  in[0] + detune_ / 12.0f * (2.0f * u1 - 1.0f));
    const double step = rr * static_cast<double>(ratio);
    const float seconds = numeric::clamp(size_ * std::exp2(in[4]), 0.002f, 4.0f);
    const float length = ctx.rate * seconds;
    g.phase = 0.0f;
    g.phase_step = 1.0f / length;
    const double start = wrap_into(base + spray_ / 2.0 * (2.0 * u3 - 1.0), 1.0) * frames;
    // A reversed grain begins at the far end of the stretch and plays back towards start, so it
    // covers the same material as a forward one.
    if (reverse_ > u2) {
        g.position = wrap_into(start + static_cast<double>(length) * step, frames);
        g.step = -step;
    } else {
        g.position = start;
        g.step = step;
    }
    g.level = 0;
    const std::size_t levels = sample.level_count();
    // Faster steps read a higher level, chosen by rounding log2 of the step: 3 gives 1.58 and
    // level 2, 2.5 gives 1.32 and level 1. The position still counts frames of level 0.
    if (step > 1.0 && levels > 1) {
        const double l = std::log2(step);
        const double lv = std::floor(l);
        if (lv >= static_cast<double>(levels - 1))
            g.level = levels - 1;
        else
            g.level = static_cast<std::uint64_t>(lv) + (l - lv >= 0.5 ? 1 : 0);
    }
    // The squares of the two gains sum to 2 at any pan, so power stays even; p = 0 gives 1 on both
    // sides. Limiting spread_ to 1 keeps the roots real.
    const float p = spread_ * (2.0f * u4 - 1.0f);
    g.gain_left = std::sqrt(1.0f - p);
    g.gain_right = std::sqrt(1.0f + p);
    g.index = index;
    g.active = true;
}

void Grains::tick(std::span<const float> in, std::span<float> out, const Context& ctx) {
    if (!bank_) {
        out[0] = out[1] = 0.0f;
        return;
    }
    const std::uint64_t index = sample_index(slot_, in[6], *bank_);
    const samples::Sample& sample = bank_->samples[index];
    const double frames = std::max<double>(static_cast<double>(sample.frames), 1.0);
    const double rr = static_cast<double>(sample.rate) / static_cast<double>(ctx.rate);

    // Stepped on every tick, even while the input is unpatched, so that the edge detector keeps
    // following its input.
    const bool reset_rose = reset_.step(in[2]);
    const bool key_was = key_;
    key_ = key_held(ctx);
    if (reset_patched_ ? reset_rose : (key_ && !key_was))
        scan_position_ = 0.0;

    // Taken before the scan moves on, so a reset is heard from the exact start position in the
    // same tick.
    const double base =
        frac(static_cast<double>(pos_) + static_cast<double>(cv_ * in[3] / 10.0f) + scan_position_);
    scan_position_ = frac(scan_position_ + static_cast<double>(scan_) * rr / frames);
    shown_index_ = index;
    shown_position_ = static_cast<float>(base);

    const bool trig_rose = trig_.step(in[1]);
    if (trig_patched_) {
        if (trig_rose)
            spawn(in, ctx, index, base, rr);
    } else {
        countdown_ -= 1.0f;
        if (countdown_ <= 0.0f) {
            const float density = numeric::clamp(density_ * std::exp2(in[5]), 0.1f, 1000.0f);
            const float u = random_.uniform();
            // Added rather than assigned, so the fraction left over carries into the next
            // interval. At 48000 Hz, density 20 and jitter 0.5 the interval lies around 2400
            // samples, between 1200 and 3600.
            countdown_ +=
                std::fmax(ctx.rate / density * (1.0f + jitter_ * (2.0f * u - 1.0f)), 1.0f);
            spawn(in, ctx, index, base, rr);
        }
    }

    float left = 0.0f, right = 0.0f;
    float count = 0.0f;
    for (Grain& g : grains_) {
        if (!g.active)
            continue;
        // A grain keeps the sample it was born with, even after the slot or its input has moved to
        // another.
        const samples::Sample& s = bank_->samples[g.index];
        const auto v = s.read(static_cast<std::size_t>(g.level), g.position);
        const float phi = g.phase;
        // A smooth window, 0 at both ends and 1 in the middle, so grains start and stop without a
        // click; a phase of 0.25 gives 0.5625.
        const float w = (4.0f * phi * (1.0f - phi)) * (4.0f * phi * (1.0f - phi));
        g.position =
            wrap_into(g.position + g.step, std::max<double>(static_cast<double>(s.frames), 1.0));
        g.phase += g.phase_step;
        g.active = g.phase < 1.0f;
        left += w * v.first * g.gain_left;
        right += w * v.second * g.gain_right;
        count += 1.0f;
    }
    smoothed_count_ += (count - smoothed_count_) * smoothing_;
    // Dividing by the root of the count evens out loudness as grains overlap: a steady four are
    // halved. The floor of 1 keeps sparse grains from being boosted, and the smoothing avoids
    // jumps in level.
    const float scale = level_ * 5.0f / std::sqrt(std::fmax(smoothed_count_, 1.0f));
    out[0] = left * scale;
    out[1] = right * scale;
}

} // namespace rovivev::modules::kel::grains
