/*
 * Checks that message lines opening with the script's name and a line number become "line N: ...",
 * each line by itself, and that others keep their text.
 */
#include "faust_host/faust_host.hpp"

#include <gtest/gtest.h>

namespace {

TEST(TidyError, Lines) {
    // Near misses stay unchanged: Oscar only begins with Osc, and 99999999999 is too large for 32
    // bits.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Osc : 12 : ERROR : undefined symbol : foo", "line 12: undefined symbol : foo"},
        {"Osc:3: syntax error", "line 3: syntax error"},
        {"Osc : +7 : ERROR :: x  ", "line 7: x"},
        {"Osc : twelve : ERROR : x", "Osc : twelve : ERROR : x"},
        {"Osc : 12", "Osc : 12"},
        {"Other : 1 : ERROR : x", "Other : 1 : ERROR : x"},
        {"Oscar : 1 : x", "Oscar : 1 : x"},
        {"Osc : 99999999999 : x", "Osc : 99999999999 : x"},
        {"Osc : 1 : a\r\nOsc : 2 : b\n", "line 1: a\nline 2: b"},
        {"first\n\nOsc : 2 : b", "first\n\nline 2: b"},
        {"", ""},
        {"Faust couldn't compile it", "Faust couldn't compile it"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(faust_host::tidy_error(in, "Osc"), out) << in;
}

} // namespace
