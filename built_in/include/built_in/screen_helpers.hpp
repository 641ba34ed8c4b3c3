#pragma once

// Small pieces the modules with screens draw with: colours written as
// 0xRRGGBB and numbers formatted into texts.

#include "kelvane_module/color.hpp"

#include <cstdio>
#include <string>

namespace built_in {

constexpr kelvane_module::panel::Color hex(unsigned rgb, float alpha = 1) {
    return {static_cast<float>((rgb >> 16) & 0xFF) / 255.0f,
            static_cast<float>((rgb >> 8) & 0xFF) / 255.0f, static_cast<float>(rgb & 0xFF) / 255.0f,
            alpha};
}

// printf formatting into a short text.
template <class... A> std::string format(const char* pattern, A... args) {
    char text[160];
    std::snprintf(text, sizeof text, pattern, args...);
    return text;
}

} // namespace built_in
