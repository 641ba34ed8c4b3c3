// Arbitrary bytes as a drawing list of floats, read, bounded and rendered
// small, with one picture to place.

#include "veridu/drawing.hpp"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace veridu;
    std::vector<float> values(size / sizeof(float));
    if (!values.empty())
        std::memcpy(values.data(), data, values.size() * sizeof(float));
    static const std::vector<Svg> pictures{
        *document("<svg width='8' height='8'><rect width='8' height='8' fill='#0f0'/></svg>")};
    Drawing d = Drawing::read(values);
    (void)d.bounds();
    (void)d.render(40, 30, {{0, 0, 10, 10, {1, 0, 0, 1}}}, 30, -2, -2, 1.5f, pictures,
                   identity_color);
    return 0;
}
