#pragma once

// Widget ids: a 64-bit hash of short texts and numbers ("patch-undo", ("knob", 7)).

#include <cstdint>
#include <string_view>

namespace kelvane_ui::gui {

class Id {
public:
    constexpr Id() = default;
    constexpr explicit Id(std::string_view text) : value_(mix(basis, text)) {}

    // A child id: this id combined with a text or a number.
    constexpr Id with(std::string_view text) const { return Id(mix(mix_u64(value_, 0x2f), text)); }
    constexpr Id with(std::uint64_t n) const { return Id(mix_u64(mix_u64(value_, 0x23), n)); }

    constexpr std::uint64_t value() const { return value_; }
    // The GUI library's 32-bit id; never 0.
    constexpr std::uint32_t imgui_id() const {
        auto v = static_cast<std::uint32_t>(value_ ^ (value_ >> 32));
        return v == 0 ? 1 : v;
    }
    constexpr bool operator==(const Id&) const = default;

private:
    static constexpr std::uint64_t basis = 0xcbf29ce484222325ULL;
    static constexpr std::uint64_t prime = 0x100000001b3ULL;
    constexpr explicit Id(std::uint64_t v) : value_(v) {}
    static constexpr std::uint64_t mix(std::uint64_t h, std::string_view text) {
        for (char c : text) {
            h ^= static_cast<unsigned char>(c);
            h *= prime;
        }
        return h;
    }
    static constexpr std::uint64_t mix_u64(std::uint64_t h, std::uint64_t n) {
        for (int i = 0; i < 8; ++i) {
            h ^= (n >> (8 * i)) & 0xff;
            h *= prime;
        }
        return h;
    }
    std::uint64_t value_ = basis;
};

struct IdHash {
    std::size_t operator()(Id id) const { return static_cast<std::size_t>(id.value()); }
};

} // namespace kelvane_ui::gui
