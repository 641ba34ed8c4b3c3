#include "state_trailer.hpp"

#include <algorithm>

namespace kelplugin::vst3 {

rovivev::Result<StateParts, std::string> split_state(std::span<const std::uint8_t> blob) {
    if (blob.empty())
        return rovivev::fail(std::string("the state is empty"));
    constexpr std::size_t size_field = 8;
    constexpr std::size_t zeros = 8; // before the private data
    const std::size_t mark = trailer_mark.size();
    if (blob.size() < mark + size_field ||
        !std::equal(trailer_mark.begin(), trailer_mark.end(), blob.end() - mark))
        return StateParts{blob, {}};

    // What lies before the size field: the zero bytes, the private data and ours.
    const std::size_t room = blob.size() - mark - size_field;
    std::uint64_t declared = 0;
    for (std::size_t i = 0; i < size_field; ++i)
        declared |= std::uint64_t{blob[room + i]} << (8 * i);
    // Compared with what the blob holds, never summed: no size can wrap.
    if (room < zeros || declared > room - zeros)
        return rovivev::fail("the framework's trailer claims " + std::to_string(declared) +
                             " bytes of data, which the state's " + std::to_string(blob.size()) +
                             " bytes can't hold");
    const auto priv = static_cast<std::size_t>(declared);
    const std::size_t ours = room - zeros - priv;
    if (ours == 0)
        return rovivev::fail(std::string("the state holds only the framework's trailer"));
    return StateParts{blob.first(ours), blob.subspan(ours + zeros, priv)};
}

} // namespace kelplugin::vst3
