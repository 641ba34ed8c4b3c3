// Controller and knob assignments and the morphs.

#include "pch2/sections.hpp"

namespace rovivev::pch2::detail {

namespace {

// Location 2, module 8 and knob 7 bits, with `gap` bits skipped before the knob.
Pch2Target target(Bits& in, unsigned gap = 0) {
    Pch2Target t;
    t.location = in.byte(2);
    t.module = in.byte();
    in.skip(gap);
    t.param = in.byte(7);
    return t;
}

} // namespace

void read_controllers(Bits& in, Reading& r) {
    const unsigned count = in.take(7);
    for (unsigned e = 0; e < count; ++e) {
        Pch2Ctrl c;
        c.cc = in.byte(7);
        c.target = target(in);
        r.file.controllers.push_back(c);
    }
}

void read_knobs(Bits& in, Reading& r) {
    const unsigned count = in.take(16);
    for (unsigned k = 0; k < count; ++k) {
        if (in.take(1) == 0)
            continue;
        const Pch2Target t = target(in, 2);
        // A knob number must fit its field; later entries cannot be told apart.
        if (k <= 255)
            r.file.knobs.push_back({static_cast<std::uint8_t>(k), t});
    }
}

void read_morphs(Bits& in, Reading& r) {
    const unsigned variations = in.take(8);
    const unsigned groups = in.take(4);
    in.skip(16);
    for (unsigned b = 0; b < variations; ++b) {
        in.skip(4);
        const std::uint8_t variation = in.byte(4);
        in.skip(56);
        const unsigned count = in.take(8);
        for (unsigned e = 0; e < count; ++e) {
            Pch2Morph m;
            m.variation = variation;
            m.target = target(in);
            m.morph = in.byte(4);
            m.range =
                static_cast<std::int8_t>(static_cast<std::int32_t>(in.take(8) ^ 0x80u) - 0x80);
            if (m.morph >= groups)
                throw Refusal{"morph group " + std::to_string(m.morph) + " out of range"};
            r.file.morphs.push_back(m);
        }
    }
}

} // namespace rovivev::pch2::detail
