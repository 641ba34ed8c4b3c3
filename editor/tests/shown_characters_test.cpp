// Every character that a text of the code can hold has a glyph in the
// editor's fonts: the string and character literals of the libraries whose
// texts the editor shows (tables, menus, messages, module specs), and the
// strings of the factory patches, are read from the sources, and each visible
// character is drawn with the installed fonts and held against the stand-ins
// drawn for a missing glyph.

#include "kelvane_ui/gui/visuals.hpp"
#include "kelvane_ui/snapshot/snapshot.hpp"
#include "kelvane_ui/theme/active.hpp"

#include <gtest/gtest.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

void append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        // The lead byte holds the top bits and the bytes after it six bits each: U+2192 becomes E2
        // 86 92.
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// The text of a literal's body with its escapes (C++ and JSON alike) undone.
std::string unescaped(std::string_view body) {
    std::string out;
    for (std::size_t i = 0; i < body.size(); ++i) {
        // A backslash at the very end has nothing to escape and is kept as it is.
        if (body[i] != '\\' || i + 1 == body.size()) {
            out += body[i];
            continue;
        }
        const char e = body[++i];
        // Reads up to `digits` characters after i and leaves i on the last of them, for the loop
        // to step past. A body that ends early gives fewer digits, and none at all count as 0.
        const auto hex = [&](std::size_t digits) {
            std::string h(body.substr(i + 1, digits));
            i += h.size();
            return static_cast<char32_t>(std::stoul(h.empty() ? "0" : h, nullptr, 16));
        };
        switch (e) {
        case 'u':
            append_utf8(out, hex(4));
            break;
        case 'U':
            append_utf8(out, hex(8));
            break;
        case 'x': {
            // At most two digits are taken, so the value fits one byte. It goes out as it is, not
            // through append_utf8(): \xE2\x86\x92 gives three bytes that together make one
            // character.
            std::size_t n = 0;
            while (n < 2 && i + 1 + n < body.size() && std::isxdigit(body[i + 1 + n]))
                ++n;
            out += static_cast<char>(hex(n));
            break;
        }
        case 'n':
        case 't':
        case 'r':
            // Line breaks and tabs draw nothing, so a space can stand for them; drawn() drops it
            // later.
            out += ' ';
            break;
        default:
            if (e >= '0' && e <= '7') {
                // The digits of an octal escape are read past and one space stands for the whole,
                // so \033 adds nothing to the characters looked at.
                while (i + 1 < body.size() && body[i + 1] >= '0' && body[i + 1] <= '7')
                    ++i;
                out += ' ';
            } else {
                out += e;
            }
        }
    }
    return out;
}

// The text is held with its escapes undone, or as written for a raw string. The line is the one it
// starts on, for the message about a missing glyph.
struct Literal {
    std::string text;
    int line = 0;
};

// The string and character literals of a C++ source, outside comments.
std::vector<Literal> literals(const std::string& src) {
    // One pass over the source. Comments are tried first, so that a quote inside one doesn't open
    // a literal, and raw strings before plain ones, as their text may hold quotes and backslashes.
    std::vector<Literal> out;
    int line = 1;
    std::size_t i = 0;
    const auto count_lines = [&](std::size_t from, std::size_t to) {
        for (std::size_t k = from; k < to && k < src.size(); ++k)
            line += src[k] == '\n';
    };
    while (i < src.size()) {
        const char c = src[i];
        if (c == '/' && i + 1 < src.size() && src[i + 1] == '/') {
            // Goes to the line break and not past it, so that the branch for '\n' below counts the
            // line.
            i = src.find('\n', i);
            if (i == std::string::npos)
                break;
            continue;
        }
        if (c == '/' && i + 1 < src.size() && src[i + 1] == '*') {
            const std::size_t end = src.find("*/", i + 2);
            const std::size_t stop = end == std::string::npos ? src.size() : end + 2;
            count_lines(i, stop);
            i = stop;
            continue;
        }
        if (c == '\n') {
            ++line;
            ++i;
            continue;
        }
        // The R must not be the end of a longer name, unless what comes before it is an encoding
        // prefix: in u8R" the character before the R is 8.
        const bool raw =
            c == 'R' && i + 1 < src.size() && src[i + 1] == '"' &&
            (i == 0 ||
             !(std::isalnum(static_cast<unsigned char>(src[i - 1])) || src[i - 1] == '_') ||
             src[i - 1] == '8' || src[i - 1] == 'u' || src[i - 1] == 'U' || src[i - 1] == 'L');
        if (raw) {
            // The delimiter between the quote and the bracket is repeated at the end: R"ab(x)ab"
            // closes at )ab". The literal is stored before its lines are counted, so `line` is
            // still where it starts.
            const std::size_t open = src.find('(', i + 2);
            const std::string close = ")" + src.substr(i + 2, open - i - 2) + "\"";
            const std::size_t end = src.find(close, open);
            out.push_back({src.substr(open + 1, end - open - 1), line});
            count_lines(i, end);
            i = end + close.size();
            continue;
        }
        if (c == '"' || c == '\'') {
            // An apostrophe inside a number separates its digits.
            if (c == '\'' && i > 0 && std::isalnum(static_cast<unsigned char>(src[i - 1]))) {
                std::size_t w = i;
                while (w > 0 &&
                       (std::isalnum(static_cast<unsigned char>(src[w - 1])) || src[w - 1] == '_'))
                    --w;
                // In 1'000 the word before the apostrophe is 1, so the apostrophe is passed over.
                // In L'x' it is the prefix L, and a character literal follows.
                const std::string word = src.substr(w, i - w);
                if (word != "u8" && word != "u" && word != "U" && word != "L") {
                    ++i;
                    continue;
                }
            }
            // A backslash takes the next character with it, so an escaped quote doesn't end the
            // literal.
            std::size_t j = i + 1;
            while (j < src.size() && src[j] != c && src[j] != '\n')
                j += src[j] == '\\' ? 2 : 1;
            out.push_back({unescaped(std::string_view(src).substr(i + 1, j - i - 1)), line});
            i = j + 1;
            continue;
        }
        ++i;
    }
    return out;
}

// The strings of a JSON file (keys too: harmless, they are ASCII).
std::vector<Literal> json_strings(const std::string& src) {
    std::vector<Literal> out;
    int line = 1;
    for (std::size_t i = 0; i < src.size(); ++i) {
        if (src[i] == '\n')
            ++line;
        if (src[i] != '"')
            continue;
        std::size_t j = i + 1;
        while (j < src.size() && src[j] != '"')
            j += src[j] == '\\' ? 2 : 1;
        out.push_back({unescaped(std::string_view(src).substr(i + 1, j - i - 1)), line});
        // i stays on the closing quote and the loop steps past it; otherwise that quote would be
        // taken for the start of another string.
        i = j;
    }
    return out;
}

// Characters that draw nothing: white space, controls and format characters.
bool drawn(UChar32 c) {
    const auto type = u_charType(c);
    return !u_isUWhiteSpace(c) && type != U_CONTROL_CHAR && type != U_FORMAT_CHAR &&
           type != U_SURROGATE && type != U_UNASSIGNED;
}

TEST(ShownCharacters, EveryCharacterOfTheCodesTextsHasAGlyph) {
    const fs::path root = KEL_SOURCE_ROOT;
    const std::vector<fs::path> code = {
        "editor",     "kelvane_ui/src", "kelplugin",  "library",  "standalone",
        "rovivev",    "native_host",    "faust_host", "built_in", "keyboards",
        "veridu/src", "gui_host/src",   "vst3/src",
    };
    // Where each character was first met.
    std::map<char32_t, std::string> met;
    auto take = [&](const fs::path& file, const std::vector<Literal>& found) {
        for (const Literal& l : found) {
            const auto* s = reinterpret_cast<const std::uint8_t*>(l.text.data());
            const auto len = static_cast<std::int32_t>(l.text.size());
            for (std::int32_t i = 0; i < len;) {
                UChar32 c;
                // U8_NEXT moves i on by one character and gives a negative c for bytes that aren't
                // valid UTF-8, which the test below leaves out. try_emplace() then keeps the place
                // where a character was met first.
                U8_NEXT(s, i, len, c);
                if (c >= 0 && drawn(c))
                    met.try_emplace(static_cast<char32_t>(c),
                                    file.lexically_relative(root).string() + ":" +
                                        std::to_string(l.line));
            }
        }
    };
    std::size_t files = 0;
    for (const fs::path& dir : code) {
        for (const auto& entry : fs::recursive_directory_iterator(root / dir)) {
            const fs::path& p = entry.path();
            // generic_string() has forward slashes on every platform, which the searches for
            // "/tests/" and its like need.
            const std::string rel = p.lexically_relative(root).generic_string();
            if (!entry.is_regular_file() || rel.find("/tests/") != std::string::npos ||
                rel.find("_tests/") != std::string::npos ||
                rel.find("/testing/") != std::string::npos)
                continue;
            const std::string ext = p.extension().string();
            if (ext != ".cpp" && ext != ".hpp" && ext != ".h")
                continue;
            std::ifstream in(p, std::ios::binary);
            std::stringstream text;
            text << in.rdbuf();
            take(p, literals(text.str()));
            ++files;
        }
    }
    for (const auto& entry : fs::directory_iterator(root / "factory_patches")) {
        if (entry.path().extension() != ".json")
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        take(entry.path(), json_strings(text.str()));
    }
    // Guards against a walk that finds too little, as the glyph checks below would pass with
    // hardly a character to look at.
    ASSERT_GT(files, 100u);
    // The two symbols that once drew as "?" are among them.
    EXPECT_TRUE(met.count(U'\u2192'));
    EXPECT_TRUE(met.count(U'\u2605'));

    // Each character between two figures, one per row, and the two stand-ins
    // for a missing glyph: a character whose row draws like a stand-in's has
    // no glyph of its own.
    std::vector<char32_t> characters;
    std::vector<std::string> rows{"4?5", "4\uFFFD5"};
    for (const auto& [c, where] : met) {
        characters.push_back(c);
        std::string text = "4";
        append_utf8(text, c);
        rows.push_back(text + "5");
    }
    constexpr float row = 32;
    // same_rows() takes `row` for a height in pixels as well, so the picture has to keep one pixel
    // to a point.
    kelvane_ui::snapshot::Snapshot snap(64, row * static_cast<float>(rows.size() + 1), 1);
    kelvane_ui::theme::install(snap.context());
    const kelvane_ui::snapshot::Picture picture = snap.run({}, [&](kelvane_ui::gui::Ui& ui) {
        for (std::size_t i = 0; i < rows.size(); ++i)
            ui.painter().text({4, 4 + row * static_cast<float>(i)},
                              kelvane_ui::gui::Align2::left_top(), rows[i],
                              kelvane_ui::gui::FontId::proportional(18),
                              kelvane_ui::theme::color(kelvane_ui::theme::Role::text));
    });
    const std::size_t stride = std::size_t{picture.width} * 3;
    // Compares two strips, each 32 pixels high with three bytes to a pixel, byte for byte. The
    // texts start at the same offset in their strips, so the same glyphs give the same bytes.
    const auto same_rows = [&](std::size_t a, std::size_t b) {
        const auto height = static_cast<std::size_t>(row);
        return std::equal(picture.rgb.begin() + static_cast<std::ptrdiff_t>(a * height * stride),
                          picture.rgb.begin() +
                              static_cast<std::ptrdiff_t>((a + 1) * height * stride),
                          picture.rgb.begin() + static_cast<std::ptrdiff_t>(b * height * stride));
    };
    for (std::size_t i = 0; i < characters.size(); ++i) {
        const char32_t c = characters[i];
        if (c == U'?' || c == U'\uFFFD')
            continue;
        // The substr() in the message cuts the 4 and the 5 off the row's text, which leaves the
        // character's own bytes.
        EXPECT_FALSE(same_rows(i + 2, 0) || same_rows(i + 2, 1))
            << "U+" << std::hex << std::uppercase << static_cast<std::uint32_t>(c) << " \""
            << rows[i + 2].substr(1, rows[i + 2].size() - 2) << "\" (first in " << met.at(c)
            << ") has no glyph";
    }
}

} // namespace
