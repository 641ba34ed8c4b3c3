// The framework's GIF decoder, which makes the dragging-hand cursor, stays
// inside its buffer on the first code of an image and on a cut-off file (the
// sanitizer build checks the reads).
#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// One transparent pixel.
const std::vector<std::uint8_t> one_pixel = {
    0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x01, 0x00, 0x01, 0x00, 0x80, 0x00, 0x00, 0xff, 0xff,
    0xff, 0x00, 0x00, 0x00, 0x21, 0xf9, 0x04, 0x01, 0x00, 0x00, 0x00, 0x00, 0x2c, 0x00, 0x00,
    0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0x02, 0x02, 0x44, 0x01, 0x00, 0x3b};

juce::Image decode(const std::vector<std::uint8_t>& bytes) {
    juce::MemoryInputStream in(bytes.data(), bytes.size(), false);
    return juce::GIFImageFormat().decodeImage(in);
}

TEST(GifDecoder, ReadsAWholeImageAndACutOffOne) {
    const juce::Image whole = decode(one_pixel);
    ASSERT_TRUE(whole.isValid());
    EXPECT_EQ(whole.getWidth(), 1);
    EXPECT_EQ(whole.getPixelAt(0, 0).getAlpha(), 0);

    // Cut inside the pixel data: the image keeps its size, whatever it shows.
    for (std::size_t cut : {std::size_t{38}, std::size_t{39}, std::size_t{41}}) {
        const std::vector<std::uint8_t> part(one_pixel.begin(),
                                             one_pixel.begin() + static_cast<long>(cut));
        EXPECT_EQ(decode(part).getWidth(), 1) << cut;
    }
}

} // namespace
