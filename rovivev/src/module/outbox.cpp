/*
 * Queues messages in a fixed array, keeping at most their first three bytes, and hands them to a
 * sink in the order pushed; a full queue refuses more until drain empties it.
 */
#include "rovivev/module.hpp"

#include <algorithm>

namespace rovivev::module {

bool Outbox::push(std::span<const std::uint8_t> message) {
    if (count >= capacity)
        return false;
    std::size_t n = std::min<std::size_t>(message.size(), 3);
    messages[count] = {};
    std::copy_n(message.begin(), n, messages[count].begin());
    lengths[count] = static_cast<std::uint8_t>(n);
    ++count;
    return true;
}

void Outbox::drain(MidiSink sink) {
    for (std::size_t i = 0; i < count && i < capacity; ++i)
        sink(std::span<const std::uint8_t>(messages[i].data(), std::min<std::size_t>(lengths[i], 3)));
    count = 0;
}

} // namespace rovivev::module
