// The framework's trailer is cut off exactly where it begins, and its private
// data is what lies between the 8 zero bytes and the size; the refusals are
// in the host tests, through the wrapper.
#include "state_trailer.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using kelplugin::vst3::split_state;

std::vector<std::uint8_t> bytes(std::string_view s) {
    return {s.begin(), s.end()};
}

TEST(StateTrailer, SplitsTheFrameworksDataFromThePluginsAndLeavesOtherBlobsWhole) {
    std::string framework = "PRIVATE";
    std::string blob = "{\"ours\":1}" + std::string(8, '\0') + framework;
    blob += std::string(1, static_cast<char>(framework.size())) + std::string(7, '\0');
    blob += "JUCEPrivateData";
    auto b = bytes(blob);
    auto parts = split_state(b);
    ASSERT_TRUE(parts) << parts.error();
    EXPECT_EQ(std::string(parts->plugin.begin(), parts->plugin.end()), "{\"ours\":1}");
    EXPECT_EQ(std::string(parts->framework.begin(), parts->framework.end()), framework);

    // Without the mark at its very end the blob is all the plug-in's.
    for (std::string other : {std::string("{\"ours\":1}"), blob + " ", std::string("x")}) {
        auto o = bytes(other);
        auto whole = split_state(o);
        ASSERT_TRUE(whole) << other;
        EXPECT_EQ(whole->plugin.size(), o.size());
        EXPECT_TRUE(whole->framework.empty());
    }
    EXPECT_FALSE(split_state({}));
}

} // namespace
