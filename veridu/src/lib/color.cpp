/*
 * Reads colours, paints, transforms and style declarations from text. Style::with starts from the
 * parent's style and applies declarations in order, handing values to paint, transform and
 * opacity_of; paint in turn falls back on color, which tries hex digits, then the rgb forms, then
 * the table of names. Readers that can fail return an empty optional, and Style::with then keeps
 * the value it already has. Opacities and transforms instead fall back to 1 and to a default
 * Affine.
 */
#include "named_colors.hpp"
#include "veridu/style.hpp"
#include "veridu/text.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace veridu {
namespace {

std::optional<std::uint32_t> hex(std::string_view digits) {
    if (!digits.empty() && digits[0] == '+')
        digits.remove_prefix(1);
    // Eight hex digits fill 32 bits exactly, so the sum below cannot overflow.
    if (digits.empty() || digits.size() > 8)
        return std::nullopt;
    std::uint32_t v = 0;
    for (char c : digits) {
        int d = c >= '0' && c <= '9'   ? c - '0'
                : c >= 'a' && c <= 'f' ? c - 'a' + 10
                : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                       : -1;
        if (d < 0)
            return std::nullopt;
        v = v * 16 + static_cast<std::uint32_t>(d);
    }
    return v;
}

// Cuts one channel out of a packed number and maps it to 0..1. A single hex digit uses a scale of
// 17, which doubles it as CSS does: F is 15 * 17 = 255, and 8 is 136, the same as 88.
float channel(std::uint32_t v, int shift, std::uint32_t mask, float scale) {
    return static_cast<float>((v >> shift) & mask) * scale / 255.0f;
}

// One piece of rgb(): a percentage, or a number divided by `scale`.
std::optional<float> piece(std::string_view p, float scale) {
    if (p.ends_with('%')) {
        auto n = number(p.substr(0, p.size() - 1));
        return n ? std::optional<float>(*n / 100) : std::nullopt;
    }
    auto n = number(p);
    return n ? std::optional<float>(*n / scale) : std::nullopt;
}

// Takes what follows the opening bracket, such as "255, 50%, 0 / 0.5)", which gives 1, 0.5, 0 and
// alpha 0.5. Spaces, commas and slashes separate alike, and runs of them yield no empty pieces.
std::optional<Rgba> functional(std::string_view rest) {
    while (rest.ends_with(')'))
        rest.remove_suffix(1);
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    // Runs one step past the end so that the last piece is closed without a separator after it.
    for (std::size_t i = 0; i <= rest.size(); ++i) {
        if (i == rest.size() || rest[i] == ' ' || rest[i] == ',' || rest[i] == '/') {
            if (i > start)
                pieces.push_back(rest.substr(start, i - start));
            start = i + 1;
        }
    }
    if (pieces.size() < 3)
        return std::nullopt;
    float c[4] = {0, 0, 0, 1};
    for (int i = 0; i < 3; ++i) {
        auto v = piece(pieces[i], 255);
        if (!v)
            return std::nullopt;
        c[i] = *v;
    }
    // A missing or unreadable alpha means opaque, while an unreadable colour channel rejects the
    // whole value. Pieces after the fourth are ignored.
    if (pieces.size() > 3)
        c[3] = piece(pieces[3], 1).value_or(1.0f);
    for (float& v : c)
        v = std::clamp(v, 0.0f, 1.0f);
    return Rgba{c[0], c[1], c[2], c[3]};
}

// Accepts a plain number or a percentage; unreadable text counts as fully opaque.
float opacity_of(std::string_view v) {
    std::optional<float> n;
    if (v.ends_with('%')) {
        n = number(v.substr(0, v.size() - 1));
        if (n)
            *n /= 100;
    } else {
        n = number(v);
    }
    return std::clamp(n.value_or(1.0f), 0.0f, 1.0f);
}

constexpr double radians = std::numbers::pi / 180.0;

// Builds the matrix of one transform function. Missing arguments take defaults: translate gets y =
// 0, and scale repeats its x factor. A matrix with fewer than six numbers, or an unknown name,
// gives the default Affine and so adds nothing to the product.
Affine item(std::string_view name, const std::vector<float>& p) {
    auto at = [&](std::size_t i, float fallback) { return i < p.size() ? p[i] : fallback; };
    if (name == "matrix")
        return p.size() < 6 ? Affine{} : Affine{p[0], p[1], p[2], p[3], p[4], p[5]};
    if (name == "translate")
        return p.empty() ? Affine{} : Affine{1, 0, 0, 1, p[0], at(1, 0)};
    if (name == "scale")
        return p.empty() ? Affine{} : Affine{p[0], 0, 0, at(1, p[0]), 0, 0};
    if (name == "rotate") {
        double a = at(0, 0) * radians, cx = at(1, 0), cy = at(2, 0);
        double cs = std::cos(a), sn = std::sin(a);
        return {float(cs),
                float(sn),
                float(-sn),
                float(cs),
                float(cx - cx * cs + cy * sn),
                float(cy - cx * sn - cy * cs)};
    }
    if (name == "skewX")
        return {1, 0, float(std::tan(at(0, 0) * radians)), 1, 0, 0};
    if (name == "skewY")
        return {1, float(std::tan(at(0, 0) * radians)), 0, 1, 0, 0};
    return {};
}

} // namespace

std::optional<Rgba> color(std::string_view text) {
    std::string_view t = trimmed(text);
    if (t.starts_with('#')) {
        auto v = hex(t.substr(1));
        if (!v)
            return std::nullopt;
        // The size counts the '#', so the cases are three, six and eight digits; other lengths are
        // rejected.
        switch (t.size()) {
        case 4:
            return Rgba{channel(*v, 8, 0xF, 17), channel(*v, 4, 0xF, 17), channel(*v, 0, 0xF, 17),
                        1};
        case 7:
            return Rgba{channel(*v, 16, 0xFF, 1), channel(*v, 8, 0xFF, 1), channel(*v, 0, 0xFF, 1),
                        1};
        case 9:
            return Rgba{channel(*v, 24, 0xFF, 1), channel(*v, 16, 0xFF, 1), channel(*v, 8, 0xFF, 1),
                        channel(*v, 0, 0xFF, 1)};
        default:
            return std::nullopt;
        }
    }
    // Names and the rgb forms match in any ASCII case. Hex needs no copy, as its reader takes both
    // cases.
    std::string lower(t);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    if (lower.starts_with("rgb")) {
        std::size_t i = 3;
        // Treats rgb and rgba alike, since the number of pieces decides whether there is an alpha.
        while (i < lower.size() && lower[i] == 'a')
            ++i;
        std::string_view rest = trimmed(std::string_view(lower).substr(i));
        if (rest.starts_with('('))
            return functional(rest.substr(1));
    }
    for (const auto& named : named_colors)
        if (named.name == lower)
            return Rgba{channel(named.rgb, 16, 0xFF, 1), channel(named.rgb, 8, 0xFF, 1),
                        channel(named.rgb, 0, 0xFF, 1), 1};
    return std::nullopt;
}

// An empty result means the text was not understood, which differs from NoPaint, an explicit
// choice to paint nothing.
std::optional<Paint> paint(std::string_view text) {
    std::string_view t = trimmed(text);
    if (t == "none" || t == "transparent")
        return NoPaint{};
    if (t.starts_with("url(")) {
        std::string_view id = t.substr(4);
        // Without a closing bracket, find gives npos and the rest of the text is taken. Quotes go
        // before the '#', so url("#g1") yields g1. Text after the bracket is not looked at.
        id = trimmed(id.substr(0, id.find(')')));
        while (!id.empty() && (id.front() == '"' || id.front() == '\''))
            id.remove_prefix(1);
        while (!id.empty() && (id.back() == '"' || id.back() == '\''))
            id.remove_suffix(1);
        while (!id.empty() && id.front() == '#')
            id.remove_prefix(1);
        return Reference{std::string(id)};
    }
    if (t == "currentColor")
        return Rgba{0, 0, 0, 1};
    if (auto c = color(t))
        return *c;
    return std::nullopt;
}

Affine transform(std::string_view text) {
    Affine m;
    std::size_t i = 0;
    for (;;) {
        std::size_t open = text.find('(', i);
        if (open == std::string_view::npos)
            break;
        std::string_view name = trimmed(text.substr(i, open - i));
        // Lists may separate functions with commas, which land in front of the next name.
        while (name.starts_with(','))
            name = trimmed_start(name.substr(1));
        std::size_t close = text.find(')', open);
        if (close == std::string_view::npos)
            break;
        // Multiplies on the right in reading order; matrix products do not commute, so the order
        // matters. An unclosed bracket ends the loop and keeps the functions read so far.
        m = m * item(name, numbers(text.substr(open + 1, close - open - 1)));
        i = close + 1;
    }
    return m;
}

Style Style::with(const Style& parent, const Declarations& declarations, float base) {
    Style s = parent;
    for (const auto& [name, raw] : declarations) {
        std::string_view v = trimmed(raw);
        if (name == "fill") {
            if (auto p = paint(v))
                s.fill = *p;
        } else if (name == "stroke") {
            if (auto p = paint(v))
                s.stroke = *p;
        } else if (name == "transform") {
            // Builds on the parent's matrix instead of replacing it, so the result holds the whole
            // chain of ancestors.
            s.transform = s.transform * veridu::transform(v);
        } else if (name == "stroke-width") {
            // Uses the font size known at this point, so a font-size declared later in the list
            // does not affect it.
            if (auto l = length(v, base, s.font_size))
                s.stroke_width = std::max(*l, 0.0f);
        } else if (name == "stroke-miterlimit") {
            if (auto n = number(v))
                s.miter_limit = *n;
        } else if (name == "fill-opacity") {
            s.fill_opacity = opacity_of(v);
        } else if (name == "stroke-opacity") {
            s.stroke_opacity = opacity_of(v);
        } else if (name == "opacity") {
            // Multiplies with the inherited value: 50% inside a parent of 0.5 gives 0.25.
            s.opacity *= opacity_of(v);
        } else if (name == "font-size") {
            // Relative sizes refer to the size held so far, which is the parent's unless an
            // earlier declaration changed it.
            if (auto l = length(v, s.font_size, s.font_size))
                s.font_size = *l;
        } else if (name == "text-anchor") {
            s.anchor = v == "end" ? 1.0f : v == "middle" ? 0.5f : 0.0f;
        } else if (name == "fill-rule") {
            s.even_odd = v == "evenodd";
        } else if (name == "display") {
            if (v == "none")
                s.visible = false;
        } else if (name == "visibility") {
            s.visible = !(v == "hidden" || v == "collapse");
        } else if (name == "font-weight") {
            auto n = number(v);
            // Numeric weights count as bold from 600 up; other words, such as normal, switch bold
            // off.
            s.bold = v == "bold" || v == "bolder" || (n && *n >= 600);
        } else if (name == "stroke-linejoin") {
            s.line_join = v == "round"   ? LineJoin::Round
                          : v == "bevel" ? LineJoin::Bevel
                                         : LineJoin::Miter;
        } else if (name == "stroke-linecap") {
            s.line_cap = v == "round"    ? LineCap::Round
                         : v == "square" ? LineCap::Square
                                         : LineCap::Butt;
        }
    }
    return s;
}

} // namespace veridu
