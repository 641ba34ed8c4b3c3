// Theme files: one look per JSON file, read leniently with warnings.

#include "kelvane_ui/theme/theme.hpp"

#include "text.hpp"

#include "rovivev/json/json.hpp"

#include <charconv>
#include <cmath>
#include <map>

namespace kelvane_ui::theme {

namespace json = rovivev::json;

namespace {

// The file record as the reader takes it.
struct File {
    std::optional<std::string> name;
    std::optional<std::string> base;
    std::map<std::string, std::string> colors; // byte order of keys; a repeat keeps the last
    std::optional<std::string> background;     // the value's JSON text, when not null
};

File read_file(json::Reader& in) {
    // The case numbers below are positions in this list, so the two must change together.
    static constexpr std::string_view fields[] = {"name", "base", "colors", "background"};
    static constexpr json::Shape shape{"struct File", "struct File with 4 elements", fields};
    File f;
    json::read_record(in, shape, [&](std::size_t field) {
        switch (field) {
        case 0:
            f.name = in.read_string("a string");
            break;
        case 1:
            f.base = json::read_optional(in, [&] { return in.read_string("a string"); });
            break;
        case 2: {
            in.begin_object("a map");
            std::string_view key;
            while (in.next_key(key)) {
                // Copied before the value is read, so the map key doesn't depend on the view once
                // the reader has moved on.
                std::string k(key);
                f.colors[k] = in.read_string("a string");
            }
            break;
        }
        default:
            // The background is kept as raw text and interpreted later by from_json, so settings
            // of the wrong kind cost a warning and not the whole theme. A null counts as no
            // background.
            if (!in.read_null())
                f.background = std::string(in.skip());
            break;
        }
    });
    return f;
}

// A JSON number's text as a 64-bit float (infinite beyond its range).
double number_f64(std::string_view s) {
    double v = 0;
    auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    // from_chars leaves v untouched on a range error, so the result has to be worked out from the
    // text.
    if (r.ec == std::errc::result_out_of_range) {
        // Too large or too small: the sign and the order of magnitude decide.
        bool negative = !s.empty() && s[0] == '-';
        bool tiny =
            s.find("e-") != std::string_view::npos || s.find("E-") != std::string_view::npos;
        // A negative exponent marks the tiny side: 1e-400 gives 0 and 1e400 gives infinity, each
        // with the sign of the text.
        return tiny ? (negative ? -0.0 : 0.0) : (negative ? -HUGE_VAL : HUGE_VAL);
    }
    return v;
}

// A JSON number's text rounded once to the nearest 32-bit float.
float number_f32(std::string_view s) {
    float v = 0;
    auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    // Parsing straight to float avoids rounding first to double and then again. Text outside
    // float's range goes through the double instead: 1e-60 ends up as 0.
    if (r.ec != std::errc())
        return static_cast<float>(number_f64(s));
    return v;
}

// A 64-bit float as a JSON value shows it: the shortest digits, a whole
// number with ".0", an exponent only beyond 16 digits before or 5 zeros after
// the decimal point ("1e300", "1.5e-7").
std::string show_f64(double v) {
    char buf[64];
    // Without a precision, to_chars writes the fewest digits that read back as the same value; the
    // scientific form makes digits and exponent easy to split.
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
    std::string_view s(buf, static_cast<std::size_t>(r.ptr - buf));
    std::string out;
    if (!s.empty() && s[0] == '-') {
        out = "-";
        s.remove_prefix(1);
    }
    std::size_t e = s.find('e');
    std::string digits;
    // Drops the point and keeps the digits: 1234.5 arrives as 1.2345e+03 and leaves 12345 with
    // exponent 3.
    for (char c : s.substr(0, e))
        if (c != '.')
            digits += c;
    int exp = 0;
    std::string_view es = s.substr(e + 1);
    // from_chars accepts a minus sign but no plus, so the plus must go first.
    if (!es.empty() && es[0] == '+')
        es.remove_prefix(1);
    std::from_chars(es.data(), es.data() + es.size(), exp);
    int n = static_cast<int>(digits.size());
    int kk = exp + 1; // value = 0.digits × 10^kk
    // All digits stand before the point, padded with zeros: 1500 has digits 15 and kk = 4, giving
    // 1500.0. Zero has one digit and kk = 1, giving 0.0.
    if (n <= kk && kk <= 16) {
        out += digits + std::string(static_cast<std::size_t>(kk - n), '0') + ".0";
    } else if (0 < kk && kk <= 16) {
        // The point falls inside the digits: 12345 with kk = 4 gives 1234.5.
        out += digits.substr(0, static_cast<std::size_t>(kk)) + "." +
               digits.substr(static_cast<std::size_t>(kk));
    } else if (-5 < kk && kk <= 0) {
        // For 0.05 the digit is 5 and kk = -1, so one zero goes in after the point.
        out += "0." + std::string(static_cast<std::size_t>(-kk), '0') + digits;
    } else if (n == 1) {
        out += digits + "e" + std::to_string(kk - 1);
    } else {
        // Here kk - 1 restores the exponent for one digit before the point: 15 with kk = -6 gives
        // 1.5e-7.
        out += digits.substr(0, 1) + "." + digits.substr(1) + "e" + std::to_string(kk - 1);
    }
    return out;
}

bool is_integer_text(std::string_view s) {
    return s.find_first_of(".eE") == std::string_view::npos;
}

// A number as a JSON value shows it.
std::string show_number(std::string_view s) {
    // Integers that fit 64 bits are printed exactly. Larger ones fall through to the float form,
    // so a 1 with twenty zeros shows as 1e20, and so does -0, which an integer can't express and
    // which shows as -0.0.
    if (is_integer_text(s)) {
        if (!s.empty() && s[0] == '-') {
            std::int64_t i = 0;
            auto r = std::from_chars(s.data(), s.data() + s.size(), i);
            if (r.ec == std::errc() && i != 0)
                return std::to_string(i);
        } else {
            std::uint64_t u = 0;
            auto r = std::from_chars(s.data(), s.data() + s.size(), u);
            if (r.ec == std::errc())
                return std::to_string(u);
        }
    }
    double v = number_f64(s);
    // A number too large for a double is shown as it was written, since infinity has no JSON form.
    if (!std::isfinite(v))
        return std::string(s);
    return show_f64(v);
}

// The members of an object by key: byte order, a repeated key keeps its last value.
std::map<std::string, json::Value> members(const json::Value& v) {
    std::map<std::string, json::Value> m;
    std::vector<std::string> keys = v.keys();
    std::vector<json::Value> values = v.elements();
    // Keys and values are matched by position.
    for (std::size_t i = 0; i < keys.size() && i < values.size(); ++i)
        m.insert_or_assign(keys[i], values[i]);
    return m;
}

// A value as compact JSON text, as warnings show it.
void show(std::string& out, const json::Value& v) {
    switch (v.type()) {
    case json::Type::null:
        out += "null";
        break;
    case json::Type::boolean:
        out += v.as_bool() ? "true" : "false";
        break;
    case json::Type::number:
        out += show_number(v.source());
        break;
    case json::Type::string:
        json::append_string(out, v.as_string());
        break;
    case json::Type::array: {
        out += '[';
        bool first = true;
        for (const json::Value& e : v.elements()) {
            if (!first)
                out += ',';
            first = false;
            show(out, e);
        }
        out += ']';
        break;
    }
    case json::Type::object: {
        out += '{';
        bool first = true;
        // Going through members sorts the keys and drops repeats: {"b":1,"a":2,"b":3} shows as
        // {"a":2,"b":3}.
        for (const auto& [k, e] : members(v)) {
            if (!first)
                out += ',';
            first = false;
            json::append_string(out, k);
            out += ':';
            show(out, e);
        }
        out += '}';
        break;
    }
    }
}

std::string shown(const json::Value& v) {
    std::string out;
    show(out, v);
    return out;
}

// Every key read below has to be listed here, or it would be applied and still be reported as
// unknown.
constexpr std::string_view setting_keys[] = {"image", "size",   "repeat", "position",
                                             "fixed", "smooth", "opacity"};

// Reads the background settings; warnings go to `warn` without their prefix.
template <class Warn> std::optional<Background> read_background(const json::Value& v, Warn&& warn) {
    // Just two things reject the background as a whole: a value that isn't an object, and a
    // missing or blank image. Any other bad setting adds a warning and leaves that setting at its
    // default.
    if (v.type() != json::Type::object) {
        warn("isn't a list of settings ({\"image\": \"…\"})");
        return std::nullopt;
    }
    std::map<std::string, json::Value> m = members(v);
    for (const auto& [k, e] : m) {
        bool known = false;
        for (std::string_view s : setting_keys)
            known = known || k == s;
        if (!known)
            warn("\"" + k + "\" is no setting of a background");
    }
    // Tells an absent key from a present one: an absent setting is skipped silently, while an
    // explicit null reaches the type checks and is warned about.
    auto get = [&](const char* key) -> std::optional<json::Value> {
        auto it = m.find(key);
        if (it == m.end())
            return std::nullopt;
        return it->second;
    };

    Background b;
    auto image = get("image");
    if (!image || image->type() != json::Type::string || trim(image->as_string()).empty()) {
        warn("needs an \"image\": a picture's file name (PNG or JPEG)");
        return std::nullopt;
    }
    b.image = std::string(trim(image->as_string()));

    if (auto size = get("size")) {
        if (size->type() == json::Type::string) {
            std::string s = size->as_string();
            // Matching ignores case and outer spaces, but the warning quotes the text as the user
            // wrote it.
            std::string word = ascii_lower(trim(s));
            if (word == "cover")
                b.size = {BackgroundSize::Kind::cover};
            else if (word == "contain")
                b.size = {BackgroundSize::Kind::contain};
            else if (word == "stretch")
                b.size = {BackgroundSize::Kind::stretch};
            else if (word == "original")
                b.size = BackgroundSize::scaled(1);
            else
                warn("size \"" + s + "\": cover, contain, stretch, original or a number");
        } else {
            bool taken = false;
            if (size->type() == json::Type::number) {
                double d = number_f64(size->source());
                float f = number_f32(size->source());
                // The double decides the range, and the float is what gets stored. 64.0000001
                // would round to 64 as a float but is refused here, and 1e-60 is above 0 as a
                // double but 0 as a float, so both need the test.
                if (d > 0 && d <= 64 && f > 0) {
                    b.size = BackgroundSize::scaled(f);
                    taken = true;
                }
            }
            if (!taken)
                warn("size " + shown(*size) + ": a number above 0, at most 64");
        }
    }

    if (auto repeat = get("repeat")) {
        if (repeat->type() == json::Type::boolean) {
            b.repeat_x = b.repeat_y = repeat->as_bool();
        } else if (repeat->type() == json::Type::string) {
            std::string s = repeat->as_string();
            std::string word = ascii_lower(trim(s));
            // Accepted as valid with nothing to set; the empty branch keeps these words away from
            // the warning at the end.
            if (word == "none" || word == "no") {
            } else if (word == "x" || word == "across") {
                b.repeat_x = true;
            } else if (word == "y" || word == "down") {
                b.repeat_y = true;
            } else if (word == "both" || word == "yes") {
                b.repeat_x = b.repeat_y = true;
            } else {
                warn("repeat \"" + s + "\": none, x, y or both");
            }
        } else {
            warn("repeat " + shown(*repeat) + ": none, x, y or both");
        }
    }

    if (auto position = get("position")) {
        static constexpr std::string_view help =
            ": center, or top, bottom, left, right (\"top left\")";
        if (position->type() == json::Type::string) {
            std::string s = position->as_string();
            bool bad = false;
            // Each word sets one axis, in either order, so "top left" and "left top" agree. An
            // axis that isn't named keeps its default, and a later word for the same axis wins.
            for (std::string_view w : split_spaces(s)) {
                std::string word = ascii_lower(w);
                if (word == "left")
                    b.anchor_x = 0;
                else if (word == "right")
                    b.anchor_x = 1;
                else if (word == "top")
                    b.anchor_y = 0;
                else if (word == "bottom")
                    b.anchor_y = 1;
                else if (word != "center" && word != "centre" && word != "middle")
                    bad = true;
            }
            // One unknown word discards the whole position, so a misspelt "top lefft" is centred
            // and not left half applied.
            if (bad) {
                warn("position \"" + s + "\"" + std::string(help));
                b.anchor_x = b.anchor_y = 0.5f;
            }
        } else {
            warn("position " + shown(*position) + std::string(help));
        }
    }

    for (const char* key : {"fixed", "smooth"}) {
        if (auto flag = get(key)) {
            // The first letter tells the two keys apart, so another flag in the list would need a
            // different test.
            bool& setting = key[0] == 'f' ? b.fixed : b.smooth;
            if (flag->type() == json::Type::boolean)
                setting = flag->as_bool();
            else
                warn(std::string(key) + " " + shown(*flag) + ": true or false");
        }
    }

    if (auto opacity = get("opacity")) {
        bool taken = false;
        if (opacity->type() == json::Type::number) {
            double d = number_f64(opacity->source());
            // A value out of range isn't clamped: 1.5 gives a warning and the default opacity
            // stays. Unlike size, 0 is allowed.
            if (d >= 0 && d <= 1) {
                b.opacity = number_f32(opacity->source());
                taken = true;
            }
        }
        if (!taken)
            warn("opacity " + shown(*opacity) + ": a number from 0 to 1");
    }
    return b;
}

void line(std::string& out, int indent, std::string_view text) {
    out.append(static_cast<std::size_t>(indent), ' ');
    out += text;
    out += '\n';
}

std::string json_string(std::string_view s) {
    std::string out;
    json::append_string(out, s);
    return out;
}

// Turns anchors back into the words read_background accepts. An axis strictly between 0 and 1 adds
// no word, so (0, 0.5) gives "left", (1, 0) gives "top right" and (0.5, 0.5) gives "center".
std::string position_words(float x, float y) {
    std::string vertical = y <= 0 ? "top" : y >= 1 ? "bottom" : "";
    std::string horizontal = x <= 0 ? "left" : x >= 1 ? "right" : "";
    if (vertical.empty() && horizontal.empty())
        return "center";
    if (vertical.empty() || horizontal.empty())
        return vertical + horizontal;
    return vertical + " " + horizontal;
}

} // namespace

// Builds a theme in layers: Matrix, then a named base if there is one, then the file's own colours
// on top. Text that can't be read as a theme record and a missing name are errors; other problems
// are collected as warnings beside a usable theme.
rovivev::Result<ThemeRead, std::string> Theme::from_json(std::string_view text) {
    auto file = json::read_document(text, read_file);
    if (!file)
        return rovivev::fail("not a theme: " + file.error().describe(text));
    // The trimmed views of base and name below point into this record, so it must stay alive and
    // unchanged while they are in use.
    File& f = file.value();

    std::vector<std::string> warnings;
    Theme look = matrix();
    if (f.base) {
        std::string_view base = trim(*f.base);
        // A blank base counts as none and brings no warning.
        if (!base.empty()) {
            if (auto found = built_in_named(base))
                look = *found;
            else
                warnings.push_back("no built-in theme \"" + std::string(base) +
                                   "\" to start from: Matrix instead");
        }
    }

    std::string_view name = f.name ? trim(*f.name) : std::string_view{};
    // Checked after trimming, so a name made of spaces fails like an absent one.
    if (name.empty())
        return rovivev::fail(std::string("a theme needs a name"));
    look.name = std::string(name);
    // The base lends just its colours; a background comes from this file or not at all.
    look.background = std::nullopt;

    // The map is sorted, so colour warnings come in key order and not in file order. A skipped
    // entry keeps the colour of the base.
    for (const auto& [key, value] : f.colors) {
        auto role = role_from_key(key);
        if (!role) {
            warnings.push_back("\"" + key + "\" is no colour of a theme");
            continue;
        }
        auto bits = parse_bits(value);
        if (!bits) {
            warnings.push_back("\"" + key + "\": \"" + value + "\" isn't a colour (#rrggbb)");
            continue;
        }
        look[*role] = *bits;
    }

    if (f.background) {
        auto doc = json::Document::parse(*f.background);
        if (doc) {
            // If the settings are rejected, this stays empty and the theme still loads, with the
            // reason among the warnings.
            look.background = read_background(
                doc->root(), [&](const std::string& w) { warnings.push_back("background: " + w); });
        }
    }
    return ThemeRead{std::move(look), std::move(warnings)};
}

// Writes the JSON by hand to fix the order and layout. Every role's colour is written even when a
// base is named, so reading the file back takes no colour from that base.
std::string Theme::to_json(std::optional<std::string_view> base) const {
    std::string out;
    line(out, 0, "{");
    line(out, 2, "\"name\": " + json_string(name) + ",");
    if (base)
        line(out, 2, "\"base\": " + json_string(*base) + ",");
    if (background) {
        const Background& b = *background;
        line(out, 2, "\"background\": {");
        line(out, 4, "\"image\": " + json_string(b.image) + ",");
        std::string size;
        switch (b.size.kind) {
        case BackgroundSize::Kind::cover:
            size = "\"cover\"";
            break;
        case BackgroundSize::Kind::contain:
            size = "\"contain\"";
            break;
        case BackgroundSize::Kind::stretch:
            size = "\"stretch\"";
            break;
        case BackgroundSize::Kind::scale:
            // Factor 1 has a word of its own, which reads back as scaled(1). Other factors go out
            // without quotes, because the reader takes a quoted size as a word.
            size = b.size.factor == 1 ? "\"original\"" : plain_f32(b.size.factor);
            break;
        }
        line(out, 4, "\"size\": " + size + ",");
        // Both axes are tested first, since either single test would also match then.
        std::string repeat = b.repeat_x && b.repeat_y ? "both"
                             : b.repeat_x             ? "x"
                             : b.repeat_y             ? "y"
                                                      : "none";
        line(out, 4, "\"repeat\": \"" + repeat + "\",");
        line(out, 4, "\"position\": \"" + position_words(b.anchor_x, b.anchor_y) + "\",");
        line(out, 4, std::string("\"fixed\": ") + (b.fixed ? "true" : "false") + ",");
        line(out, 4, "\"opacity\": " + plain_f32(b.opacity) + ",");
        line(out, 4, std::string("\"smooth\": ") + (b.smooth ? "true" : "false"));
        // The comma can be fixed because the colors object follows in every case.
        line(out, 2, "},");
    }
    line(out, 2, "\"colors\": {");
    for (std::size_t i = 0; i < role_count; ++i) {
        std::string l = "\"" + std::string(key_of(static_cast<Role>(i))) + "\": \"" +
                        format_bits(colors[i]) + "\"";
        // JSON allows no comma after the last member.
        if (i + 1 < role_count)
            l += ",";
        line(out, 4, l);
    }
    line(out, 2, "}");
    line(out, 0, "}");
    return out;
}

} // namespace kelvane_ui::theme
