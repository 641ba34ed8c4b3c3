// Feeds arbitrary bytes to the WAV reader: the chunk walker and both readers
// must return a layout, samples or a message for every input, and never read
// outside it.

#include "rovivev/modules/kel/wav.hpp"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace wav = rovivev::modules::kel::wav;
    const wav::Bytes file(data, size);
    if (auto layout = wav::chunks(file); layout && layout->data.size() > file.size())
        __builtin_trap();
    // Keep a bound on what one input may decode, as the samples cache does.
    (void)wav::audio(file, 1u << 20);
    (void)wav::frames(file);
    return 0;
}
