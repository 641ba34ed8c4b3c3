/*
 * Plays one sample of a bank through at most two heads, a main one and one fading out. A trigger
 * or key press moves the running main head to the fading slot and starts a new one, and reaching
 * the end of the region does the same when looping. A head carries its own region, position and
 * envelopes, while pitch is worked out per tick and shared by both. Heads refer to samples by
 * index, so they are valid only for the bank they were started with.
 */
#include "modules/kel/sampler.hpp"

#include "modules/kel/sample_choice.hpp"

#include <algorithm>

namespace rovivev::modules::kel::sampler {

namespace {

constexpr float fade_seconds = 0.003f;

} // namespace

// step is in level 0 frames per output sample, whichever level is read: a 96000 Hz sample at ratio
// 1 and 48000 Hz steps by 2, which selects level 1 exactly. A step of 3 has log2 of about 1.585,
// so levels 1 and 2 blend with 0.585 of the latter.
std::pair<float, float> Head::play(const samples::Sample& sample, double ratio, float rate) {
    const double step = ratio * static_cast<double>(sample.rate) / static_cast<double>(rate);
    const std::size_t levels = sample.level_count();
    std::pair<float, float> v;
    // Written as a negation so that a NaN step also reads level 0.
    if (levels == 1 || !(step > 1.0)) {
        v = sample.read(0, position);
    } else {
        const double l = std::log2(step);
        const double lv = std::floor(l);
        if (lv >= static_cast<double>(levels - 1)) {
            v = sample.read(levels - 1, position);
        } else {
            const auto level = static_cast<std::size_t>(lv);
            v = sample.read(level, position);
            const auto mix = static_cast<float>(l - lv);
            if (mix > 0.0f) {
                const auto b = sample.read(level + 1, position);
                v.first += mix * (b.first - v.first);
                v.second += mix * (b.second - v.second);
            }
        }
    }
    // The envelopes advance before they are applied, so an env_step of 1 gives full level on the
    // first sample.
    env_value = numeric::clamp(env_value + env_step, 0.0f, 1.0f);
    fade_value = numeric::clamp(fade_value + fade_step, 0.0f, 1.0f);
    position += reverse ? -step : step;
    const float g = env_value * fade_value * gain;
    return {v.first * g, v.second * g};
}

void Sampler::set_param(std::size_t knob, float value) {
    switch (knob) {
    case 0:
        slot_ = sample_slot(value);
        break;
    case 1:
        tune_ = value;
        break;
    case 2:
        fine_ = value;
        break;
    case 3:
        kbt_ = switch_on(value);
        break;
    case 4:
        start_ = numeric::clamp(value, 0.0f, 1.0f);
        break;
    case 5:
        length_ = numeric::clamp(value, 0.0f, 1.0f);
        break;
    case 6:
        mode_ = static_cast<std::uint8_t>(std::min<std::uint32_t>(choice_index(value), loop));
        break;
    case 7:
        reverse_ = switch_on(value);
        break;
    case 8:
        attack_ = std::fmax(value, 0.0f);
        break;
    case 9:
        release_ = std::fmax(value, 0.0f);
        break;
    case 10:
        velocity_ = numeric::clamp(value, 0.0f, 1.0f);
        break;
    case 11:
        level_ = std::fmax(value, 0.0f);
        break;
    case 12:
        kb_ = switch_on(value);
        break;
    default:
        break;
    }
}

std::optional<std::string> Sampler::set_file(std::string_view name) {
    // Both heads go before the bank does, since their indices might not exist in the new one.
    main_.reset();
    fading_.reset();
    return load_bank(bank_, name);
}

void Sampler::lights(std::span<float> out) {
    const float values[3] = {shown_position_, main_ ? 1.0f : 0.0f,
                             static_cast<float>(shown_index_) / 128.0f};
    for (std::size_t i = 0; i < out.size() && i < 3; ++i)
        out[i] = values[i];
}

// Needs a loaded bank and an index within it.
Head Sampler::start_head(std::uint64_t index, float start_input, bool from_trig,
                         const Context& ctx) const {
    const auto frames = static_cast<double>(bank_->samples[index].frames);
    const double s = numeric::clamp(start_ + start_input / 10.0f, 0.0f, 1.0f);
    Head h;
    h.index = index;
    // The start stays 16 frames before the end of the sample, so a region has at least 16 frames
    // unless the sample is shorter. With 1000 frames and a start of 1 the region is 984 to 1000.
    h.start = std::min(s * frames, std::max(frames - 16.0, 0.0));
    h.end = std::min(h.start + std::max(static_cast<double>(length_) * frames, 16.0), frames);
    // Triggers play at full gain. For a key, a velocity amount of 0.5 and a velocity of 0.4 give
    // 0.2 + 0.5 = 0.7.
    h.gain = from_trig ? 1.0f : velocity_ * ctx.velocity + (1.0f - velocity_);
    h.position = reverse_ ? h.end - 1.0 : h.start;
    h.env_value = 0.0f;
    h.env_step = attack_ <= 0.0002f ? 1.0f : 1.0f / (attack_ * ctx.rate);
    h.fade_value = 1.0f;
    h.fade_step = 0.0f;
    h.reverse = reverse_;
    return h;
}

void Sampler::tick(std::span<const float> in, std::span<float> out, const Context& ctx) {
    // Trigger and key are followed even without a bank, so a gate already held when one arrives is
    // not taken for a new press.
    const bool trig_rose = trig_.step(in[1]);
    const bool key_was = key_;
    key_ = key_held(ctx) && kb_;

    if (!bank_) {
        out[0] = out[1] = 0.0f;
        out[2] = end_.step();
        return;
    }
    const std::uint64_t index = sample_index(slot_, in[2], *bank_);
    const float fade_out = -1.0f / (fade_seconds * ctx.rate);

    if (trig_rose || (key_ && !key_was)) {
        if (main_) {
            // This replaces a head that is still fading, which cuts it short but keeps the count
            // at two.
            fading_ = main_;
            fading_->fade_step = fade_out;
            main_.reset();
        }
        main_ = start_head(index, in[3], trig_rose, ctx);
    }
    // env_step stays positive after the attack is complete, so this test starts the release just
    // once. The slope is for a fall from full level: a head released at half level is silent in
    // half the time.
    if ((mode_ == gate || mode_ == loop) && !trig_.high && !key_ && main_ && main_->env_step > 0.0f)
        main_->env_step = -1.0f / (std::fmax(release_, 0.003f) * ctx.rate);

    // Tune in semitones, fine in cents and the voltages add up in octaves: 7 semitones and 50
    // cents make 0.625, a ratio of about 1.54.
    const double ratio = std::exp2(static_cast<double>(tune_ / 12.0f + fine_ / 1200.0f +
                                                       (kbt_ ? key_volts(ctx) : 0.0f) + in[0]));
    float left = 0.0f, right = 0.0f;
    auto play = [&](Head& h) {
        const auto v = h.play(bank_->samples[h.index], ratio, ctx.rate);
        left += v.first;
        right += v.second;
    };

    if (fading_) {
        play(*fading_);
        if (fading_->dead())
            fading_.reset();
    }
    if (main_) {
        play(*main_);
        const auto frames = static_cast<double>(bank_->samples[main_->index].frames);
        shown_index_ = main_->index;
        shown_position_ = numeric::clamp(static_cast<float>(main_->position / frames), 0.0f, 1.0f);
        // A position that is not a number counts as past the region.
        const bool ended =
            main_->reverse ? !(main_->position >= main_->start) : !(main_->position < main_->end);
        if (ended) {
            end_.start(ctx.rate);
            const Head finished = *main_;
            // Outside loop mode a head already fading keeps the slot and the finished one stops at
            // once. A loop always takes the slot, as its restart needs the old pass to fade
            // against.
            if (!fading_ || mode_ == loop) {
                fading_ = finished;
                fading_->fade_step = fade_out;
            }
            if (mode_ == loop) {
                // The envelope is left alone, so a new pass does not repeat the attack; only the
                // fade restarts, rising as fast as the old pass falls.
                main_->position = main_->reverse ? main_->end - 1.0 : main_->start;
                main_->fade_value = 0.0f;
                main_->fade_step = -fade_out;
            } else {
                main_.reset();
            }
        } else if (main_->dead()) {
            main_.reset();
        }
    } else {
        // While idle, the lights show the sample that a trigger would start now.
        shown_index_ = index;
        shown_position_ = 0.0f;
    }

    out[0] = left * level_ * 5.0f;
    out[1] = right * level_ * 5.0f;
    out[2] = end_.step();
}

} // namespace rovivev::modules::kel::sampler
