/*
 * Compresses sound band by band, one sample per tick(). Knob values sit in a Shared record that
 * the screen edits too; when its version differs from the last one seen, read() turns the knobs
 * into targets, and the values in use then glide or ramp towards them. Each band's detected level
 * sets its gain reduction, and the weighted bands are summed, scaled and soft-limited. When the
 * band count changes, the old filters play on with frozen gains while the new ones fade in.
 * settle() skips the smoothing and starts from rest.
 */
#include "Multiband/multiband.hpp"

#include "built_in/knobs.hpp"

#include <algorithm>
#include <cmath>
#include <string>

namespace multiband {

namespace {

using kelvane_module::Param;

float clean(float v) {
    // A NaN or infinity becomes 0 here, since one let into a recursive filter would stay in its
    // state.
    return std::isfinite(v) ? std::clamp(v, -1000.0f, 1000.0f) : 0.0f;
}

float db_to_gain(float db) {
    return std::pow(10.0f, db / 20);
}

// Unchanged up to ±20, then a tanh bend that approaches ±40.
float soft_limit(float y) {
    const float a = std::fabs(y);
    return a <= 20 ? y : std::copysign(20 + 20 * std::tanh((a - 20) / 20), y);
}

Param switch_knob(std::string name) {
    return Param::choice(std::move(name), {"Off", "On"}, 0);
}

} // namespace

// rate_ has to be declared before the step sizes, which are worked out from it. NaN needs its own
// test because std::max would hand it back. At 48000 Hz, 5 ms is 240 samples, so ramp_step_ is
// 1/240 and glide_ about 0.0042.
Multiband::Multiband(float sample_rate)
    : rate_(std::isnan(sample_rate) ? 1000.0f : std::max(sample_rate, 1000.0f)),
      glide_(1 - std::exp(-1 / (0.005f * rate_))), ramp_step_(1 / (0.005f * rate_)),
      fade_step_(1 / (0.01f * rate_)) {
    shared_ = std::make_shared<Shared>(rate_);
    screen_ = std::make_shared<MultibandScreen>(shared_);
    settle();
}

kelvane_module::Spec Multiband::spec() {
    kelvane_module::Spec s("native/Multiband");
    s.vendor("Kelvane").category("level").input("L").input("R").input("Key").output("L").output(
        "R");
    s.param(built_in::exp_knob("Attack", 0.0001f, 0.1f, 0.01f, "s"));
    s.param(built_in::exp_knob("Release", 0.01f, 2, 0.15f, "s"));
    s.param(Param("Mix", 0, 1, 1));
    s.param(Param("Output", -24, 24, 0).unit("dB"));
    Param bands("Bands", 1, 6, 3);
    bands.scaling = kelvane_module::Scaling::enumeration;
    s.param(bands);
    for (std::size_t c = 0; c < max_crossovers; ++c)
        s.param(built_in::exp_knob("Crossover " + std::to_string(c + 1), 20, 20000,
                                   default_of(first_crossover + c), "Hz"));
    for (std::size_t b = 1; b <= max_bands; ++b) {
        const std::string band = "Band " + std::to_string(b) + " ";
        // The order of the param() calls fixes the knob indices; the screen finds a band knob's
        // field from its index modulo 5.
        s.param(Param(band + "Thresh", -60, 0, -20).unit("dB"));
        s.param(built_in::exp_knob(band + "Ratio", 1, 100, 4, ":1"));
        s.param(Param(band + "Gain", -24, 24, 0).unit("dB"));
        s.param(switch_knob(band + "Bypass"));
        s.param(switch_knob(band + "Solo"));
    }
    return s;
}

std::optional<kelvane_module::panel::Panel> Multiband::panel() {
    kelvane_module::panel::Panel p(510, 300, true);
    p.input(0, 450, 8.5f).input(1, 471.5f, 8.5f).input(2, 501.5f, 8.5f);
    p.text("L", true, 441.5f, 8.5f, 7.5f)
        .text("R", true, 462.8f, 8.5f, 7.5f)
        .text("Key", true, 488.5f, 8.5f, 7.5f);
    // The same rectangle as left, right, top and bottom in screen.cpp, 6 to 504 across and 20 to
    // 250 down, so change them together.
    p.screen(6, 20, 498, 230);
    p.knob(0, 30, 270, 22).label("Attack");
    p.knob(1, 76, 270, 22).label("Release");
    p.knob(2, 122, 270, 22).label("Mix");
    p.knob(3, 168, 270, 22).label("Output");
    p.output(0, 466, 285).label("L");
    p.output(1, 494, 285).label("R");
    return p;
}

void Multiband::set_param(std::uint32_t index, float value) {
    if (index >= knob_count || !std::isfinite(value))
        return;
    shared_->put(index, value);
    shared_->changed();
}

void Multiband::connected(std::span<const bool> inputs) {
    const bool right = inputs.size() > 1 && inputs[1];
    const bool key = inputs.size() > 2 && inputs[2];
    // A newly cabled R starts from where L is; a newly cabled Key from silence.
    if (right && !right_connected_)
        now_.right = now_.left;
    if (key && !key_connected_)
        now_.key.clear();
    right_connected_ = right;
    key_connected_ = key;
}

void Multiband::read() {
    const Shared& s = *shared_;
    target_count_ = s.bands();
    const auto f = s.freqs();
    for (std::size_t c = 0; c < max_crossovers; ++c)
        log_freqs_[c].target = std::log2(f[c]);
    // Solos on bands beyond the count are left out, or a hidden one would mute the bands in use.
    bool any_solo = false;
    for (std::size_t b = 0; b < target_count_; ++b)
        any_solo = any_solo || s.value(band_knob(b, solo)) >= 0.5f;
    for (std::size_t b = 0; b < max_bands; ++b) {
        thresh_[b].target = s.value(band_knob(b, thresh));
        gain_[b].target = s.value(band_knob(b, gain));
        const float ratio = s.value(band_knob(b, Field::ratio));
        // The share of each dB over the threshold that is taken away: 4:1 gives 0.75, and 99.9 or
        // more counts as a limiter with 1.
        slope_[b].target = ratio < 99.9f ? 1 - 1 / ratio : 1.0f;
        bypass_[b].target = s.value(band_knob(b, Field::bypass));
        audible_[b].target = !any_solo || s.value(band_knob(b, solo)) >= 0.5f ? 1.0f : 0.0f;
    }
    mix_.target = s.value(mix_knob);
    output_.target = s.value(output_knob);
    const float attack = s.value(attack_knob);
    if (attack != attack_) {
        attack_ = attack;
        attack_coef_ = std::exp(-1 / (attack * rate_));
    }
    const float release = s.value(release_knob);
    if (release != release_) {
        release_ = release;
        release_coef_ = std::exp(-1 / (release * rate_));
    }
}

void Multiband::make_coefs() {
    std::array<float, max_crossovers> c{};
    for (std::size_t k = 0; k < max_crossovers; ++k)
        c[k] = std::exp2(log_freqs_[k].current);
    now_.freqs = spaced(c, rate_);
    for (std::size_t k = 0; k < max_crossovers; ++k)
        now_.coefs[k] = Coefs::at(now_.freqs[k], rate_);
}

void Multiband::settle() {
    // Taken before read(), so that a change landing during the read leaves a newer version for the
    // next tick() to notice.
    seen_ = shared_->version();
    read();
    for (auto* list : {&log_freqs_})
        for (Value& v : *list)
            v.jump();
    for (auto* list : {&thresh_, &gain_, &slope_, &bypass_, &audible_})
        for (Value& v : *list)
            v.jump();
    mix_.jump();
    output_.jump();
    out_gain_ = db_to_gain(output_.current);
    make_coefs();
    now_.left.clear();
    now_.right.clear();
    now_.key.clear();
    now_.count = target_count_;
    fading_ = false;
    reduction_.fill(0);
    level_.fill(-120);
    applied_.fill(1);
}

bool Multiband::glide(Value& v, float tolerance) const {
    if (v.current == v.target)
        return false;
    const float next = v.current + (v.target - v.current) * glide_;
    // Lands on the target once within tolerance, or when the step is too small to change the float
    // and would stall short of it. That last step still returns true, so callers recompute from
    // the exact target.
    v.current = next == v.current || !(std::fabs(v.target - next) > tolerance) ? v.target : next;
    return true;
}

// Moves in a straight line, so a full 0 to 1 switch takes 5 ms; min and max stop it from
// overshooting.
void Multiband::ramp(Value& v) const {
    if (v.current < v.target)
        v.current = std::min(v.current + ramp_step_, v.target);
    else if (v.current > v.target)
        v.current = std::max(v.current - ramp_step_, v.target);
}

void Multiband::tick(std::span<const float> in, std::span<float> out) {
    const std::uint32_t version = shared_->version();
    if (version != seen_) {
        // Knobs set before the first tick take effect at once instead of gliding in from the
        // defaults.
        if (jump_) {
            settle();
        } else {
            seen_ = version;
            read();
        }
    }
    jump_ = false;

    if (target_count_ != now_.count) {
        for (Value& v : log_freqs_)
            v.jump();
        for (auto* list : {&thresh_, &gain_, &slope_, &bypass_, &audible_})
            for (Value& v : *list)
                v.jump();
        // Copied before make_coefs() overwrites now_, so the outgoing bands keep their filter
        // states and coefficients.
        old_ = now_;
        old_applied_ = applied_;
        make_coefs();
        now_.left.clear();
        now_.right.clear();
        now_.key.clear();
        now_.count = target_count_;
        // Each new band's meters carry on from the old band over its centre.
        std::array<float, max_bands> reduction{}, level{};
        for (std::size_t j = 0; j < now_.count; ++j) {
            const float lo = j == 0 ? 20.0f : now_.freqs[j - 1];
            const float hi = j + 1 == now_.count ? 20000.0f : now_.freqs[j];
            // The geometric mean is the middle on a log scale: a band from 20 to 200 Hz centres on
            // 63 Hz. Counting the old crossovers at or below it gives the old band's index.
            const float centre = std::sqrt(lo * hi);
            std::size_t from = 0;
            for (std::size_t c = 0; c + 1 < old_.count; ++c)
                if (old_.freqs[c] <= centre)
                    ++from;
            // Gathered in temporaries, because a later band may still need an old value that an
            // earlier one would overwrite.
            reduction[j] = reduction_[from];
            level[j] = level_[from];
        }
        for (std::size_t j = 0; j < now_.count; ++j) {
            reduction_[j] = reduction[j];
            level_[j] = level[j];
        }
        fading_ = true;
        fade_ = 0;
    }

    // glide() stands first in the ||, or the crossovers after the first moving one would be
    // skipped.
    bool moved = false;
    for (Value& v : log_freqs_)
        moved = glide(v, 0.0001f) || moved;
    if (moved)
        make_coefs();
    for (std::size_t b = 0; b < now_.count; ++b) {
        glide(thresh_[b], 0.0001f);
        glide(gain_[b], 0.0001f);
        glide(slope_[b], 0.00001f);
        ramp(bypass_[b]);
        ramp(audible_[b]);
    }
    glide(mix_, 0.00001f);
    if (glide(output_, 0.0001f))
        out_gain_ = db_to_gain(output_.current);

    const float l = clean(in[0]);
    const float r = right_connected_ ? clean(in[1]) : l;
    const auto bands_l = now_.left.tick(now_.coefs, now_.count, true, l);
    const auto bands_r =
        right_connected_ ? now_.right.tick(now_.coefs, now_.count, true, r) : bands_l;
    std::array<float, max_bands> detector{};
    if (key_connected_) {
        // The key bands are measured and not summed, so they are asked for without the all-pass
        // compensation.
        const auto keyed = now_.key.tick(now_.coefs, now_.count, false, clean(in[2]));
        for (std::size_t b = 0; b < now_.count; ++b)
            detector[b] = std::fabs(keyed[b]);
    } else {
        // The louder channel drives both, so L and R get the same gain and the stereo image holds
        // still.
        for (std::size_t b = 0; b < now_.count; ++b)
            detector[b] = std::fmax(std::fabs(bands_l[b]), std::fabs(bands_r[b]));
    }

    const float m = mix_.current;
    const float fall = 20 / rate_;
    float out_l = 0, out_r = 0;
    for (std::size_t b = 0; b < now_.count; ++b) {
        // A peak of 5 is 0 dB, so 0.5 reads -20. Silence gives minus infinity, which the floor
        // turns into -120.
        const float e = std::fmax(20 * std::log10(detector[b] / 5), -120.0f);
        const float over = e - thresh_[b].current;
        const float slope = slope_[b].current;
        // A knee 6 dB wide that meets both straight parts: at 3 dB over, it gives slope * 36 / 12,
        // the same as slope * 3. With 4:1, 10 dB over asks for 7.5 dB.
        const float target = over <= -3 ? 0.0f
                             : over < 3 ? slope * (over + 3) * (over + 3) / 12
                                        : slope * over;
        const float coef = target > reduction_[b] ? attack_coef_ : release_coef_;
        const float reduced = (reduction_[b] - target) * coef + target;
        reduction_[b] = reduced < 0.000001f ? 0.0f : reduced;
        // Peaks show at once and then fall by 20 dB a second.
        level_[b] = std::fmax(e, level_[b] - fall);
        const float a = db_to_gain(gain_[b].current - reduction_[b]);
        // Bypass blends the gain a towards 1, then mix adds the band's own dry signal: a = 0.5 at
        // half mix gives 0.75. Solo scales the result, so a muted band loses its dry part too.
        const float g = (((1 - a) * bypass_[b].current + a) * m + (1 - m)) * audible_[b].current;
        applied_[b] = g;
        out_l += g * bands_l[b];
        out_r += g * bands_r[b];
    }

    if (fading_) {
        const auto old_l = old_.left.tick(old_.coefs, old_.count, true, l);
        float sum_l = 0, sum_r = 0;
        for (std::size_t b = 0; b < old_.count; ++b)
            sum_l += old_applied_[b] * old_l[b];
        if (right_connected_) {
            const auto old_r = old_.right.tick(old_.coefs, old_.count, true, r);
            for (std::size_t b = 0; b < old_.count; ++b)
                sum_r += old_applied_[b] * old_r[b];
        } else {
            sum_r = sum_l;
        }
        out_l = sum_l + fade_ * (out_l - sum_l);
        out_r = sum_r + fade_ * (out_r - sum_r);
        // Added after use, so the first faded sample is wholly the old layout and nothing jumps;
        // at 48000 Hz the fade takes about 480 samples.
        fade_ += fade_step_;
        if (fade_ >= 1)
            fading_ = false;
    }

    float y_l = out_l * out_gain_;
    float y_r = out_r * out_gain_;
    if (!std::isfinite(y_l) || !std::isfinite(y_r)) {
        // Something overflowed: start the filters afresh, keep the knobs.
        for (std::size_t k = 0; k < max_crossovers; ++k)
            now_.coefs[k] = Coefs::at(now_.freqs[k], rate_);
        now_.left.clear();
        now_.right.clear();
        now_.key.clear();
        fading_ = false;
        // A non-finite reduction would feed itself into each later sample.
        reduction_.fill(0);
        y_l = y_r = 0;
    } else {
        y_l = soft_limit(y_l);
        y_r = soft_limit(y_r);
    }
    out[0] = y_l;
    out[1] = y_r;

    for (std::size_t b = 0; b < max_bands; ++b) {
        const bool used = b < now_.count;
        shared_->reductions[b].store(used ? reduction_[b] : 0.0f, std::memory_order_relaxed);
        shared_->levels[b].store(used ? level_[b] : -120.0f, std::memory_order_relaxed);
    }
    shared_->input.push((l + r) / 2);
    shared_->output.push((y_l + y_r) / 2);
}

} // namespace multiband
