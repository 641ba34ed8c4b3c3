#pragma once

// A small stand for one module: made by the factory, knobs set through their
// spec mapping, inputs held at chosen values (or their unplugged normals),
// ticked sample by sample.

#include "rovivev/modules/create.hpp"
#include "rovivev/spec/table.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace probe {

using rovivev::Context;

inline const rovivev::spec::Spec& spec_of(std::string_view kind) {
    int i = rovivev::spec::built_in_index(kind);
    EXPECT_GE(i, 0) << kind;
    return *rovivev::spec::built_in_table()[static_cast<std::size_t>(i)];
}

class Probe {
public:
    explicit Probe(std::string_view kind, float rate = 48000.0f)
        : spec_(spec_of(kind)), ctx_(rate), module_(rovivev::modules::create(kind, ctx_)),
          in_(std::max<std::size_t>(spec_.inputs.size(), 1), 0.0f),
          out_(std::max<std::size_t>(spec_.outputs.size(), 1), 0.0f) {
        EXPECT_TRUE(module_) << kind;
        for (std::size_t i = 0; i < spec_.inputs.size(); ++i)
            in_[i] = spec_.inputs[i].normal;
    }

    // Sets a knob to a stored value, through its mapping.
    Probe& knob(std::size_t i, float stored) {
        module_->set_param(i, spec_.params[i].to_real(stored));
        return *this;
    }
    Probe& knobs(std::initializer_list<std::pair<std::size_t, float>> values) {
        for (auto [i, v] : values)
            knob(i, v);
        return *this;
    }
    Probe& defaults() {
        for (std::size_t i = 0; i < spec_.params.size(); ++i)
            knob(i, spec_.params[i].default_);
        for (std::size_t i = 0; i < spec_.modes.size(); ++i)
            mode(i, spec_.modes[i].default_);
        return *this;
    }
    Probe& mode(std::size_t i, std::uint8_t stored) {
        module_->set_mode(i, spec_.modes[i].limit(stored));
        return *this;
    }
    // Holds the first inputs at these values; values beyond the module's
    // inputs are ignored, so one list serves kinds with fewer inputs.
    Probe& in(std::initializer_list<float> values) {
        std::size_t i = 0;
        for (float v : values) {
            if (i == in_.size())
                break;
            in_[i++] = v;
        }
        return *this;
    }
    Probe& in_at(std::size_t i, float v) {
        in_[i] = v;
        return *this;
    }

    const std::vector<float>& tick() {
        module_->tick(in_, out_, ctx_);
        ++ctx_.sample_count;
        return out_;
    }
    const std::vector<float>& run(int samples) {
        for (int i = 0; i < samples; ++i)
            tick();
        return out_;
    }
    float out(std::size_t i) const { return out_[i]; }

    Context& ctx() { return ctx_; }
    rovivev::module::Module& module() { return *module_; }
    const rovivev::spec::Spec& spec() const { return spec_; }

private:
    const rovivev::spec::Spec& spec_;
    Context ctx_;
    rovivev::module::Box module_;
    std::vector<float> in_;
    std::vector<float> out_;
};

// One row of a family's table: a kind with some knobs and held inputs, and the
// outputs expected after a number of samples.
struct Case {
    std::string what;
    std::string_view kind;
    std::vector<std::pair<std::size_t, float>> knobs;
    std::vector<float> in;
    std::vector<float> expect; // outputs 0, 1, ... after the last sample
    int samples = 1;
    float tolerance = 1e-6f;
};

inline void check(const Case& c) {
    SCOPED_TRACE(std::string(c.kind) + ": " + c.what);
    Probe p(c.kind);
    for (auto [i, v] : c.knobs)
        p.knob(i, v);
    for (std::size_t i = 0; i < c.in.size(); ++i)
        p.in_at(i, c.in[i]);
    p.run(c.samples);
    for (std::size_t i = 0; i < c.expect.size(); ++i)
        EXPECT_NEAR(p.out(i), c.expect[i], c.tolerance) << "output " << i;
}

} // namespace probe
