/*
 * Plays a bank at the set pitch, one sample late: a tick writes the previous sample, after a sync
 * edge has had the chance to correct it, and keeps the new one in held_. The knob and file setters
 * only change state that the next tick reads.
 */
#include "modules/kel/wavetable.hpp"

namespace rovivev::modules::kel::wavetable {

Wavetable::Wavetable() : banks_(&wavetables::built_in()) {}

void Wavetable::set_param(std::size_t knob, float value) {
    if (pitch_.set(knob, value))
        return;
    switch (knob) {
    case 4:
        table_ = choice_index(value);
        break;
    case 5:
        position_ = numeric::clamp(value, 0.0f, 1.0f);
        break;
    case 6:
        cv_ = value;
        break;
    case 7:
        step_ = switch_on(value);
        break;
    default:
        break;
    }
}

std::optional<std::string> Wavetable::set_file(std::string_view name) {
    // Letting go first means a failed load leaves no user bank rather than the old one.
    user_.reset();
    auto bank = wavetables::user_bank(name);
    if (!bank)
        return bank.error();
    user_ = *std::move(bank);
    return std::nullopt;
}

void Wavetable::lights(std::span<float> out) {
    if (!out.empty())
        out[0] = shown_;
}

const wavetables::Bank* Wavetable::bank() const {
    // Table numbers from built_in_count up mean the user's file.
    const wavetables::Bank* b =
        table_ < wavetables::built_in_count ? &(*banks_)[table_] : user_.get();
    return b && b->frames > 0 ? b : nullptr;
}

void Wavetable::tick(std::span<const float> in, std::span<float> out, const Context& ctx) {
    const float inc = pitch_.increment(in[0], in[1], ctx);
    shown_ = numeric::clamp(position_ + cv_ * in[3] / 10.0f, 0.0f, 1.0f);

    const wavetables::Bank* b = bank();
    if (!b) {
        // Without a bank the sample still held goes out once, then zeros follow.
        out[0] = held_ * 5.0f;
        held_ = 0.0f;
        return;
    }
    wavetables::Spot spot;
    wavetables::choose_levels(spot, inc);
    wavetables::choose_frames(spot, shown_, step_, b->frames);
    auto at = [&](float phase) { return b->read(spot, phase); };

    EventList correction;
    if (const auto t0 = sync_.step(in[2])) {
        // With phase_ = 0.5, inc = 0.1 and *t0 = 0.25 the edge falls at p = 0.525, and the
        // restarted phase reaches 0.075.
        const float p = frac(*t0 * inc + phase_);
        // Slopes are central differences over 0.002 of a cycle, times inc to make them per sample.
        const float after = (at(0.001f) - at(0.999f)) / 0.002f * inc;
        const float before = (at(frac(p + 0.001f)) - at(frac(p - 0.001f))) / 0.002f * inc;
        correction.add(1.0f - *t0, at(0.0f) - at(p), after - before);
        phase_ = frac((1.0f - *t0) * inc);
    } else {
        phase_ = frac(phase_ + inc);
    }

    float cur = at(phase_);
    float prev = held_;
    correction.correct(prev, cur);
    held_ = cur;
    out[0] = prev * 5.0f;
}

} // namespace rovivev::modules::kel::wavetable
