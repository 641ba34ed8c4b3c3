// Knob value labels and the patch notes.

#include "pch2/sections.hpp"

#include <algorithm>
#include <array>

namespace rovivev::pch2::detail {

namespace {

// The step sequencers keep editor data of their own in their label blocks.
constexpr std::array<std::uint8_t, 5> raw_label_types = {121, 144, 145, 146, 154};

bool raw_block(Reading& r, std::uint8_t location, std::uint8_t index) {
    if (location == settings_location)
        return false;
    const Pch2Module* m = r.module(location, index);
    return m != nullptr && std::ranges::find(raw_label_types, m->type_id) != raw_label_types.end();
}

// The records of one block, up to bit `end`. A record that claims more
// characters than the block holds keeps those inside the block.
void read_records(Bits& in, std::size_t end, Pch2Target target, Reading& r) {
    while (end - in.pos() > 2 * 8) {
        in.skip(8);
        const unsigned length = in.take(8);
        target.param = in.byte();
        const std::size_t in_block = (end - in.pos()) / 8;
        const std::size_t chars = std::min<std::size_t>(length >= 2 ? length - 1 : 0, in_block);
        Pch2Label label{target, {}};
        for (std::size_t k = 0; k < chars; ++k) {
            if (k % 7 == 0)
                label.texts.emplace_back();
            if (const std::uint8_t c = in.byte(); c != 0)
                append_latin1(label.texts.back(), c);
        }
        r.file.labels.push_back(std::move(label));
    }
}

} // namespace

void read_labels(Bits& in, Reading& r) {
    const std::uint8_t location = in.byte(2);
    const unsigned count = in.take(8);
    for (unsigned e = 0; e < count; ++e) {
        const std::uint8_t index = in.byte();
        const std::size_t bytes = in.take(8);
        in.need(bytes * 8);
        const std::size_t end = in.pos() + bytes * 8;
        if (bytes >= 3 && !raw_block(r, location, index))
            read_records(in, end, Pch2Target{location, index, 0}, r);
        // Whatever a block holds, the next entry starts right after it.
        in.seek(end);
    }
}

void read_notes(std::span<const std::uint8_t> payload, Reading& r) {
    std::string notes;
    notes.reserve(payload.size());
    for (std::uint8_t c : payload)
        append_latin1(notes, c == 13 ? std::uint8_t{10} : c);
    r.file.notes = std::move(notes);
}

} // namespace rovivev::pch2::detail
