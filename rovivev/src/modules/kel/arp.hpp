/*
 * The keys live in notes_ in no useful order, while sorted_ and played_ hold indices into it, by
 * pitch and by arrival. Only their first count_ entries count. Key events and the latch change the
 * list; the step clock and play_step read it.
 */
#pragma once

// "kel/Arp": arpeggiator over the keys held on the keyboard. Every voice of the
// voice area runs its own Arp with the same key list and the same random
// sequence; the voices take the steps in turn.

#include "modules/kel/conventions.hpp"
#include "rovivev/module.hpp"

#include <array>
#include <cstdint>

namespace rovivev::modules::kel::arp {

class Arp final : public module::Module {
public:
    static constexpr std::size_t max_notes = 32;

    explicit Arp(const Context& ctx);

    std::size_t n_in() const override { return 3; }
    std::size_t n_out() const override { return 4; }
    void tick(std::span<const float> in, std::span<float> out, const Context& ctx) override;
    void set_param(std::size_t knob, float value) override;
    void seed(std::uint32_t s) override;
    void set_connected(std::span<const bool> connected) override {
        clock_patched_ = patched(connected, 0);
    }
    void key_event(std::uint8_t key, bool on, float velocity) override;

private:
    enum Mode : std::uint8_t { up, down, up_down, down_up, random, played };

    struct Note {
        float velocity = 0.0f;
        // Serial number from arrivals_, given when the key joins the list.
        std::uint32_t arrival = 0;
        std::uint8_t key = 0;
        // False for a released key that only the latch keeps.
        bool held = false;
    };

    // Needed after each change to the contents or length of notes_.
    void sort();
    bool any_held() const;
    void remove(std::size_t i);
    bool step_clock(bool clock_rose, const Context& ctx, float& e);
    void play_step(const Context& ctx);

    std::array<std::uint8_t, max_notes> sorted_{};
    std::array<std::uint8_t, max_notes> played_{};
    std::uint32_t octaves_ = 1;
    std::uint32_t rate_ = 7; // "1/16"
    std::uint32_t count_ = 0;
    std::uint32_t cycle_position_ = 0;
    std::uint32_t last_random_ = 0;
    double phase_ = 0.0;
    float gate_ = 0.5f;
    float swing_ = 0.0f;
    std::uint32_t arrivals_ = 0;
    // Counts the steps of all voices, not just this one's, so that each voice can tell when its
    // turn comes.
    std::uint32_t steps_taken_ = 0;
    float note_ = 60.0f; // semitones
    float velocity_ = 0.0f;
    Pulse trig_;
    float since_clock_ = 0.0f; // samples
    // Length of an external clock step, used to tell how far the current step has gone.
    float period_;             // samples
    XorShift random_;
    std::array<Note, max_notes> notes_{};
    std::uint8_t mode_ = up;
    bool hold_knob_ = false;
    bool latched_ = false;
    // Makes the next step start the pattern from its beginning; it does not cause a step itself.
    bool restart_ = true;
    bool gate_active_ = false;
    Schmitt clock_;
    Schmitt reset_;
    Schmitt hold_;
    bool clock_patched_ = false;
    bool clock_seen_ = false;
    bool was_running_ = false;
    // Makes the internal clock step at once for a new chord while the transport is stopped.
    bool chord_restart_ = false;
    bool seeded_ = false;
};

} // namespace rovivev::modules::kel::arp
