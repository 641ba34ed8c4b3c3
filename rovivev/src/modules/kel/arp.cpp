/*
 * Keeps a list of keys and plays through it, one note per step. key_event edits notes_ and
 * rebuilds the two index tables that give the playing order. On each sample, tick settles the
 * latch, then step_clock decides whether a step happens and play_step chooses its note. The voices
 * share no state: each one works out every step but sounds only its own, so all must see the same
 * keys, knobs and clock to stay together.
 */
#include "modules/kel/arp.hpp"

#include <algorithm>
#include <cmath>

namespace rovivev::modules::kel::arp {

// An eighth of a second stands in until two clock edges have been measured.
Arp::Arp(const Context& ctx) : period_(ctx.rate / 8.0f) {}

void Arp::set_param(std::size_t knob, float value) {
    switch (knob) {
    case 0:
        mode_ = static_cast<std::uint8_t>(std::min<std::uint32_t>(choice_index(value), played));
        break;
    case 1:
        octaves_ = std::min<std::uint32_t>(choice_index(value), 3) + 1;
        break;
    case 2:
        rate_ = std::min<std::uint32_t>(choice_index(value), division_count - 1);
        break;
    case 3:
        gate_ = numeric::clamp(value, 0.05f, 1.0f);
        break;
    case 4:
        swing_ = numeric::clamp(value, 0.0f, 0.5f);
        break;
    case 5:
        hold_knob_ = switch_on(value);
        break;
    default:
        break;
    }
}

// Only the first seed counts: it is the one every voice's Arp gets alike, so
// all of them draw the same "Random" steps.
void Arp::seed(std::uint32_t s) {
    if (seeded_)
        return;
    random_.seed(s);
    seeded_ = true;
}

bool Arp::any_held() const {
    for (std::uint32_t i = 0; i < count_; ++i)
        if (notes_[i].held)
            return true;
    return false;
}

// Fills the gap with the last note, so the indices in sorted_ and played_ are stale until sort()
// runs.
void Arp::remove(std::size_t i) {
    notes_[i] = notes_[count_ - 1];
    count_ -= 1;
}

void Arp::sort() {
    for (std::uint32_t i = 0; i < count_; ++i)
        sorted_[i] = played_[i] = static_cast<std::uint8_t>(i);
    std::sort(sorted_.begin(), sorted_.begin() + count_,
              [&](std::uint8_t a, std::uint8_t b) { return notes_[a].key < notes_[b].key; });
    std::sort(played_.begin(), played_.begin() + count_, [&](std::uint8_t a, std::uint8_t b) {
        return notes_[a].arrival < notes_[b].arrival;
    });
}

void Arp::key_event(std::uint8_t key, bool on, float velocity) {
    auto found = std::find_if(notes_.begin(), notes_.begin() + count_,
                              [&](const Note& n) { return n.key == key; });
    const bool listed = found != notes_.begin() + count_;
    if (on) {
        // Must be asked before the new key is marked as held.
        if (!any_held()) {
            // A new chord replaces a latched one.
            count_ = 0;
            restart_ = chord_restart_ = true;
            found = notes_.begin();
        }
        // listed dates from before the list may have been cleared, so count_ is checked too. A key
        // pressed again keeps its arrival and so its place in the played order.
        if (count_ > 0 && listed) {
            found->held = true;
            found->velocity = velocity;
        } else if (count_ < max_notes) {
            notes_[count_++] = Note{velocity, arrivals_++, key, true};
        }
    } else if (listed) {
        found->held = false;
        if (!latched_)
            remove(static_cast<std::size_t>(found - notes_.begin()));
    }
    sort();
}

// Advances the step clock by one sample; true when a step happens. e is the
// part of the current step that has passed.
bool Arp::step_clock(bool clock_rose, const Context& ctx, float& e) {
    if (clock_patched_) {
        since_clock_ += 1.0f;
        if (clock_rose) {
            // The first edge has no earlier one to measure from, so it leaves period_ alone.
            if (clock_seen_)
                period_ = since_clock_;
            clock_seen_ = true;
            since_clock_ = 0.0f;
            e = 0.0f;
            return true;
        }
        e = since_clock_ / period_;
        return false;
    }

    // Steps come in pairs; swing delays the second of each pair.
    const double pair = 2.0 * division_to_beats(rate_);
    // Where the second step falls within the pair: 0.5 without swing, 0.75 at the full swing of
    // 0.5.
    const double t = (1.0 + swing_) / 2.0;
    const double before = phase_;
    bool step = false;
    if (ctx.running) {
        // Taken from the song position, not accumulated, so the steps stay locked to the
        // transport.
        phase_ = frac(ctx.beat / pair);
        // A step falls on the transport's start, on the wrap to a new pair and on passing t.
        step = !was_running_ || phase_ < before || (before < t && t <= phase_);
        was_running_ = true;
    } else {
        if (chord_restart_) {
            phase_ = 0.0;
            step = true;
        } else {
            // With the transport stopped, the phase runs on by itself at the current tempo.
            phase_ = frac(phase_ + static_cast<double>(ctx.dt) * ctx.tempo / 60.0 / pair);
            step = phase_ < before || (before < t && t <= phase_);
        }
        was_running_ = false;
    }
    chord_restart_ = false;
    // Each half is scaled to its own length: with t at 0.75, phase 0.875 is halfway through the
    // second step, so e is 0.5.
    e = static_cast<float>(phase_ < t ? phase_ / t : (phase_ - t) / (1.0 - t));
    return step;
}

void Arp::play_step(const Context& ctx) {
    const std::uint32_t n = count_;
    if (n == 0) {
        gate_active_ = false;
        return;
    }
    const std::uint32_t total = octaves_ * n;
    const bool both_ways = mode_ == up_down || mode_ == down_up;
    // The turning points are not repeated: three notes give a cycle of four, played 0, 1, 2, 1. A
    // single note would give 0, so the cycle is at least 1 for the modulo.
    const std::uint32_t cycle = both_ways ? std::max<std::uint32_t>(2 * total - 2, 1) : total;
    cycle_position_ = restart_ ? 0 : (cycle_position_ + 1) % cycle;
    restart_ = false;

    const std::uint32_t pos = cycle_position_;
    std::uint32_t f = 0;
    switch (mode_) {
    case random:
        f = numeric::sat_cast<std::uint32_t>(
                std::floor(random_.uniform() * static_cast<float>(total))) %
            total;
        // A repeat of the last draw moves on to the next note.
        if (f == last_random_ && total > 1)
            f = (f + 1) % total;
        last_random_ = f;
        break;
    case down:
        f = total - 1 - std::min(pos, total - 1);
        break;
    case up_down:
    case down_up: {
        const std::uint32_t there_and_back = pos < total ? pos : cycle - pos;
        f = mode_ == up_down ? there_and_back : total - 1 - std::min(there_and_back, total - 1);
        break;
    }
    default: // up, played
        f = pos;
        break;
    }
    f = std::min(f, total - 1);
    // f counts through the notes, then the octaves: with three notes, f = 4 is the second note,
    // one octave up.
    const Note& note = notes_[(mode_ == played ? played_ : sorted_)[f % n]];
    const std::uint32_t octave = f / n;

    // The voices take the steps in turn.
    const std::uint32_t voices = std::max<std::uint32_t>(ctx.voices, 1);
    // With four voices, voice 0 takes steps 0, 4, 8 and so on. The others close their gates but
    // keep their pitch and velocity.
    const bool mine = steps_taken_ % voices == ctx.voice_index;
    steps_taken_ += 1;
    gate_active_ = mine;
    if (mine) {
        note_ = 12.0f * static_cast<float>(octave) + static_cast<float>(note.key);
        velocity_ = note.velocity;
        trig_.start(ctx.rate);
    }
}

void Arp::tick(std::span<const float> in, std::span<float> out, const Context& ctx) {
    const bool clock_rose = clock_.step(in[0]);
    const bool reset_rose = reset_.step(in[1]);
    hold_.step(in[2]);

    // Latch: the Hold knob or input, or the sustain pedal.
    if (hold_knob_ || hold_.high) {
        latched_ = true;
    } else if (!latched_ || ctx.sustain) {
        latched_ = ctx.sustain;
    } else {
        // Once nothing latches any more, released keys leave the list. Going downwards matters:
        // remove() moves the last note into slot i, and that note has already been checked.
        for (std::uint32_t i = count_; i-- > 0;)
            if (!notes_[i].held)
                remove(i);
        sort();
        latched_ = false;
    }

    // Handled before the step clock, so a reset and a clock edge on the same sample play the first
    // note.
    if (reset_rose)
        restart_ = true;

    float e = 0.0f;
    if (step_clock(clock_rose, ctx, e))
        play_step(ctx);

    // A full gate stays open past the end of the step, so a slightly late clock edge leaves no
    // gap, yet it closes after one and a half periods if the clock stops.
    const bool open = gate_ >= 1.0f ? e < 1.5f : e < gate_;
    // One unit per octave, with key 60 at 0.
    out[0] = (note_ + ctx.bend_semitones - 60.0f) / 12.0f;
    out[1] = gate_volts(gate_active_ && open);
    out[2] = trig_.step();
    out[3] = 10.0f * velocity_;
}

} // namespace rovivev::modules::kel::arp
