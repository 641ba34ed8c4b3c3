#pragma once

// Font faces and families. A family is a list of faces: the first face that has
// a character draws it, the later ones are fallbacks. Text is drawn at any size
// in points: the context bakes each family at a few pixel sizes and scales the
// nearest one.

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace kelvane_ui::gui {

enum class FontFamily : std::uint8_t { proportional, monospace };

struct FontId {
    float size = 14; // points
    FontFamily family = FontFamily::proportional;
    constexpr bool operator==(const FontId&) const = default;
    static constexpr FontId proportional(float size) { return {size, FontFamily::proportional}; }
    static constexpr FontId monospace(float size) { return {size, FontFamily::monospace}; }
};

// One face: TrueType bytes, or the GUI library's own built-in face.
struct FontData {
    std::shared_ptr<const std::vector<std::uint8_t>> owned; // kept alive while in use
    std::span<const std::uint8_t> bytes;                    // empty for the built-in face
    bool builtin = false;

    static FontData from_static(std::span<const std::uint8_t> bytes) {
        return {nullptr, bytes, false};
    }
    static FontData from_owned(std::vector<std::uint8_t> bytes);
    static FontData library_default() { return {nullptr, {}, true}; }
};

// The name of the GUI library's built-in face in the default definitions.
inline constexpr const char* library_face_name = "proggy-clean";

struct FontDefinitions {
    std::map<std::string, FontData> font_data;
    std::map<FontFamily, std::vector<std::string>> families;

    // The library's defaults: its built-in face for both families.
    static FontDefinitions library_defaults();
};

// The characters baked into every face: Latin-1, Latin Extended-A and General
// Punctuation. Pairs of first and last code point, ending with 0.
const std::uint16_t* baked_glyph_ranges();

} // namespace kelvane_ui::gui
