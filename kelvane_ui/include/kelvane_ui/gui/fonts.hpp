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
// The embedded face behind it, for the symbols the other faces lack (DejaVu
// Sans 2.37, from the Debian package fonts-dejavu-core; Bitstream Vera
// licence, DejaVu changes in the public domain).
inline constexpr const char* symbols_face_name = "dejavu-sans";
std::span<const std::uint8_t> dejavu_sans();

struct FontDefinitions {
    std::map<std::string, FontData> font_data;
    std::map<FontFamily, std::vector<std::string>> families;

    // The defaults: the library's built-in face, then the symbols face, for
    // both families.
    static FontDefinitions library_defaults();
};

// Draws the definitions' glyphs at `pixels_per_point` into the atlas that
// contexts share, without the GUI library's lock. A context does this itself
// before it takes the lock for a frame whose fonts changed, and then only
// hands the atlas over; a caller may do it ahead of a context's first frame.
void draw_fonts(const FontDefinitions& defs, float pixels_per_point);

// The characters baked into every family: Latin-1, Latin Extended-A, General
// Punctuation, currency signs, arrows, the minus sign, stars and the
// replacement character. Pairs of first and last code point, ending with 0.
const std::uint16_t* baked_glyph_ranges();

} // namespace kelvane_ui::gui
