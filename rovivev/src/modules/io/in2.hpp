#pragma once

// The host's audio inputs.

#include "modules/io/audio_in.hpp"

namespace rovivev::modules::io {

namespace in2 {

// Source 0: main input, 1: sidechain, 2 and 3: channels 12/13 and 14/15.
class In2 final : public AudioIn<2> {
protected:
    unsigned source_of(float value) const override;
    std::size_t first_channel() const override;
};

// Source 0: main and sidechain inputs, 1: channels 12 to 15.
class In4 final : public AudioIn<4> {
protected:
    unsigned source_of(float value) const override;
    std::size_t first_channel() const override { return source_ == 0 ? 16 : 12; }
};

} // namespace in2

namespace fx_in {

// The effects bus: channels 8/9 for an even source, 10/11 for an odd one.
class FxIn final : public AudioIn<2> {
protected:
    unsigned source_of(float value) const override;
    std::size_t first_channel() const override { return (source_ & 1u) != 0 ? 10 : 8; }
};

} // namespace fx_in

} // namespace rovivev::modules::io
