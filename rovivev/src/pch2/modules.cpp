// The patch description, the module lists, the cable lists, the knob values
// and the module names.

#include "pch2/sections.hpp"

#include <algorithm>

namespace rovivev::pch2::detail {

namespace {

// Each value takes 7 bits, so it lies in 0 to 127. The callers check that the whole block is
// present before they call this.
std::vector<std::uint8_t> values(Bits& in, unsigned count) {
    std::vector<std::uint8_t> v;
    v.reserve(count);
    for (unsigned i = 0; i < count; ++i)
        v.push_back(in.byte(7));
    return v;
}

} // namespace

// The fields sit at fixed bit offsets: voices at 61, mono_poly at 90, variation at 92 and category
// at 100. The skips between them make up these offsets, so changing one moves every field after
// it.
void read_description(Bits& in, Reading& r) {
    in.skip(56);
    in.skip(5);
    const std::uint8_t voices = in.byte(5);
    in.skip(14);
    in.skip(3);
    in.skip(7);
    const std::uint8_t mono_poly = in.byte(2);
    const std::uint8_t variation = in.byte();
    const std::uint8_t category = in.byte();
    r.file.voices = voices;
    r.file.mono_poly = mono_poly;
    r.file.variation = variation;
    r.file.category = category;
}

void read_modules(Bits& in, Reading& r) {
    const std::uint8_t location = in.byte(2);
    const unsigned count = in.take(8);
    for (unsigned i = 0; i < count; ++i) {
        Pch2Module m;
        m.location = location;
        m.type_id = in.byte();
        m.index = in.byte();
        m.column = in.byte(7);
        m.row = in.byte(7);
        m.color = in.byte();
        in.skip(8);
        const unsigned modes = in.take(4);
        in.need(modes * 6);
        m.modes.reserve(modes);
        for (unsigned k = 0; k < modes; ++k)
            m.modes.push_back(in.byte(6));
        // Going through add_module() records the place of the module, without which read_values()
        // and read_names() could not find it.
        r.add_module(std::move(m));
    }
}

void read_cables(Bits& in, Reading& r) {
    const std::uint8_t location = in.byte(2);
    in.skip(14);
    const unsigned count = in.take(8);
    for (unsigned i = 0; i < count; ++i) {
        Pch2Cable c;
        c.location = location;
        c.color = in.byte(3);
        const std::uint8_t source = in.byte();
        const std::uint8_t source_jack = in.byte(6);
        const bool from_output = in.take(1) == 1;
        const std::uint8_t dest = in.byte();
        const std::uint8_t dest_jack = in.byte(6);
        // The flag tells whether the first end is an output. If it is not, the ends are swapped:
        // source 3 jack 1 and dest 7 jack 2 with flag 0 become a cable from 7 port 2 to 3 port 1,
        // with from_input set.
        c.from_input = !from_output;
        c.from = from_output ? source : dest;
        c.from_port = from_output ? source_jack : dest_jack;
        c.to = from_output ? dest : source;
        c.to_port = from_output ? dest_jack : source_jack;
        r.file.cables.push_back(c);
    }
}

void read_values(Bits& in, Reading& r) {
    const std::uint8_t location = in.byte(2);
    const unsigned count = in.take(8);
    const unsigned variations = in.take(8);

    // Settings are stored group by group with the variations inside, but recorded the other way
    // round, as settings[variation][group]. A second settings section replaces the first.
    if (location == settings_location) {
        auto& settings = r.file.settings.variations;
        settings.assign(variations, {});
        for (unsigned g = 0; g < count; ++g) {
            in.skip(8); // group number
            const unsigned n = in.take(7);
            // Each variation takes 8 bits for its number and 7 for each value, so 9 variations of
            // 2 values need 198 bits. The stored variation number is skipped; the position in the
            // list decides.
            in.need(std::size_t{variations} * (8 + 7 * n));
            for (auto& groups : settings) {
                in.skip(8); // variation number
                groups.push_back(values(in, n));
            }
        }
        return;
    }

    // An area without entries does not raise the count, and the larger count of the areas wins.
    if (count > 0)
        r.file.variations = std::max<std::uint64_t>(r.file.variations, variations);
    for (unsigned e = 0; e < count; ++e) {
        const std::uint8_t index = in.byte();
        const unsigned n = in.take(7);
        in.need(std::size_t{variations} * (8 + 7 * n));
        std::vector<std::vector<std::uint8_t>> lists;
        lists.reserve(variations);
        for (unsigned v = 0; v < variations; ++v) {
            in.skip(8); // variation number
            lists.push_back(values(in, n));
        }
        // The module must already have been read, so its section has to come before this one in
        // the file; otherwise the file is refused.
        Pch2Module* m = r.module(location, index);
        if (m == nullptr)
            throw Refusal{"params for unknown module " + std::to_string(index) + " in area " +
                          std::to_string(location)};
        m->params = std::move(lists);
    }
}

void read_names(Bits& in, Reading& r) {
    const std::uint8_t location = in.byte(2);
    in.skip(6);
    const unsigned count = in.take(8);
    for (unsigned e = 0; e < count; ++e) {
        const std::uint8_t index = in.byte();
        std::string name;
        // A name ends at a zero byte or after 16 characters. A full-length name has no terminator,
        // and the next entry follows it directly.
        for (int k = 0; k < 16; ++k) {
            const std::uint8_t c = in.byte();
            if (c == 0)
                break;
            append_latin1(name, c);
        }
        // A name for an unknown module is ignored, unlike values in read_values(). Its bytes are
        // already consumed, so the next entry still lines up.
        if (Pch2Module* m = r.module(location, index))
            m->name = std::move(name);
    }
}

} // namespace rovivev::pch2::detail
