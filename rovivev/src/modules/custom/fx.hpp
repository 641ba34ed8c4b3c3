/*
 * In each effect input 0 is the signal; overdrive and delay add input 1 to their knob on every
 * tick. The delay alone keeps audio between ticks, so it alone overrides reset() and needs the
 * rate when it is made.
 */
#pragma once

// Starter effects: overdrive, clipper and a delay of up to two seconds.

#include "rovivev/module.hpp"

#include <cstdint>
#include <memory>

namespace rovivev::modules::custom::fx {

class Overdrive final : public module::Module {
public:
    std::size_t n_in() const override { return 2; }
    std::size_t n_out() const override { return 1; }
    void tick(std::span<const float> in, std::span<float> out, const Context&) override;
    void set_param(std::size_t knob, float value) override {
        if (knob == 0)
            drive_ = value;
    }

private:
    float drive_ = 0.2f;
};

class ClipLev final : public module::Module {
public:
    std::size_t n_in() const override { return 1; }
    std::size_t n_out() const override { return 1; }
    void tick(std::span<const float> in, std::span<float> out, const Context&) override;
    void set_param(std::size_t knob, float value) override;

private:
    // Above 0, so that -level_ stays the lower bound of the clip.
    float level_ = 1.0f;
};

class Delay final : public module::Module {
public:
    // Holds floor(2 x rate) + 4 samples of delay memory.
    static Delay make(const Context& ctx);

    std::size_t n_in() const override { return 2; }
    std::size_t n_out() const override { return 1; }
    void tick(std::span<const float> in, std::span<float> out, const Context& ctx) override;
    // Stored as given: tick() clamps the sum with input 1 to 0 .. 2 seconds.
    void set_param(std::size_t knob, float value) override {
        if (knob == 0)
            time_ = value;
    }
    void reset() override;

    std::size_t memory_size() const { return size_; }

private:
    explicit Delay(std::size_t size);

    std::unique_ptr<float[]> memory_;
    // Fixed at construction: ticks at a higher rate than make() was given cut the longest delay to
    // size_ - 2 samples.
    std::size_t size_;
    // Where the next input goes, 0 .. size_ - 1.
    std::size_t write_ = 0;
    float time_ = 0.0f; // seconds
};

} // namespace rovivev::modules::custom::fx
