// Feeds arbitrary text to the panel-art reader and draws what reads at small
// sizes: every input must give a picture, a list or an error text.

#include "veridu/panel.hpp"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto svg = veridu::document(text);
    if (!svg)
        return 0;
    (void)veridu::render_sized(text, 48, 32, veridu::identity_color);
    // A panel's reading draws the art at its own size: only small art, to keep
    // memory bounded. It finds the background, the fields and the labels.
    if (svg->width <= 256 && svg->height <= 256)
        (void)veridu::reading(text);
    else
        (void)veridu::background(text);
    return 0;
}
