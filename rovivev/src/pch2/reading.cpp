/*
 * Stores the modules in reading order and remembers the position of the first one for each
 * location and index, so module() finds that one even when a later module repeats the pair.
 */
#include "pch2/sections.hpp"

namespace rovivev::pch2::detail {

namespace {

std::size_t slot(std::uint8_t location, std::uint8_t index) {
    return (std::size_t{location} & 3u) * 256 + index;
}

} // namespace

void Reading::add_module(Pch2Module m) {
    std::int32_t& first = first_[slot(m.location, m.index)];
    if (first == none)
        first = static_cast<std::int32_t>(file.modules.size());
    file.modules.push_back(std::move(m));
}

Pch2Module* Reading::module(std::uint8_t location, std::uint8_t index) {
    if (location > 3)
        return nullptr;
    // The table holds positions, which stay valid as the vector grows; a returned pointer may not
    // survive the next add_module().
    const std::int32_t first = first_[slot(location, index)];
    return first == none ? nullptr : &file.modules[static_cast<std::size_t>(first)];
}

} // namespace rovivev::pch2::detail
