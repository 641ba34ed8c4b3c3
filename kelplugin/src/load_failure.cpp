/*
 * Turns the errors of two patch readers, one for JSON text and one for .pch2 files, into a
 * sentence that opens with the file's name and tells the user what is wrong. load_failure picks
 * the reader's table by the error's kind, and the table matches the message by its opening words
 * or its whole text. The match rests on the readers' exact wording: a message reworded there
 * misses its case here and gets the general sentence at the table's end.
 */
#include "kelplugin/load_failure.hpp"

#include <optional>

namespace kelplugin {

using rovivev::patch::LoadError;

namespace {

// A JSON reader's message without its place, and the place as the user reads it.
struct JsonRefusal {
    // Points into the text given to split_place, so it mustn't outlive that text.
    std::string_view message;
    std::string line;
    std::string where; // "at line L column C"; empty when the text names none
};

JsonRefusal split_place(std::string_view text) {
    // The last match counts, since the message before it may quote a name that holds these words
    // too.
    const std::size_t at = text.rfind(" at line ");
    if (at == std::string_view::npos)
        return {text, {}, {}};
    // 9 is the length of " at line ".
    const std::string_view place = text.substr(at + 9); // "L column C"
    const std::size_t column = place.find(" column ");
    if (column == std::string_view::npos)
        return {text, {}, {}};
    return {text.substr(0, at), std::string(place.substr(0, column)),
            "at line " + std::string(place)};
}

// The name between backticks in messages such as "missing field `x`".
std::optional<std::string_view> quoted_name(std::string_view message) {
    const std::size_t open = message.find('`');
    if (open == std::string_view::npos)
        return std::nullopt;
    const std::size_t close = message.find('`', open + 1);
    if (close == std::string_view::npos)
        return std::nullopt;
    return message.substr(open + 1, close - open - 1);
}

// Tests the message by its opening words and returns at the first that fits.
std::string json_failure(std::string_view text, std::string_view file) {
    const JsonRefusal r = split_place(text);
    const std::string f(file);
    // Carries its own comma, so the sentences below can append it whether or not a place is known.
    const std::string where = r.where.empty() ? std::string() : ", " + r.where;
    const auto starts = [&](std::string_view prefix) { return r.message.starts_with(prefix); };
    if (starts("EOF while parsing"))
        return f + " ends early" + (r.line.empty() ? "" : " at line " + r.line) +
               ": the rest of the patch is missing";
    if (starts("text too large"))
        return f + " is too large to be a patch";
    if (starts("trailing characters"))
        return f + " goes on after the patch's end" + where;
    if (starts("recursion limit exceeded"))
        return f + " is nested too deeply to be a patch" + where;
    // Stays empty when the message holds no pair of backticks; the sentences below then show empty
    // quotes.
    const std::string name = std::string(quoted_name(r.message).value_or(""));
    if (starts("missing field"))
        return f + " lacks \"" + name + "\", which a patch needs" + where;
    if (starts("duplicate field"))
        return f + " gives \"" + name + "\" twice" + where;
    if (starts("unknown field"))
        return f + " holds \"" + name + "\", which isn't part of a patch" + where;
    if (starts("unknown variant"))
        return f + " holds \"" + name + "\", which this program doesn't know" + where;
    if (starts("invalid type") || starts("invalid value") || starts("invalid length") ||
        starts("number out of range"))
        return f + " holds a value that doesn't belong there" + where;
    // The rest are mistakes in the text's punctuation, numbers or strings.
    return f + " has a mistake in its text" + where;
}

std::string pch2_failure(std::string_view text, std::string_view file) {
    const std::string f(file);
    if (text == "no header terminator" || text == "not a .pch2 patch file")
        return f + " isn't a patch file";
    if (text == "truncated header")
        return f + " ends early: its header is cut short";
    if (text.starts_with("performance files"))
        return f + " is a performance (.prf2), not a patch; performances don't load";
    // The section's number stands between the two parts, so both ends are tested instead of the
    // whole text.
    if (text.starts_with("section 0x") && text.ends_with(" truncated"))
        return f + " ends early: the rest of the patch is missing";
    if (text == "section ends inside a field")
        return f + " is damaged: a part of the patch is shorter than it says";
    if (text.starts_with("params for unknown module"))
        return f + " is damaged: it holds settings for a module it doesn't have";
    if (text.starts_with("morph group"))
        return f + " is damaged: it assigns a knob to a morph that doesn't exist";
    // The reader's own words are kept here, as no plainer sentence is known for them.
    return f + " doesn't read as a patch: " + std::string(text);
}

} // namespace

std::string load_failure(const LoadError& error, std::string_view file) {
    switch (error.kind) {
    case LoadError::Kind::Json:
        return json_failure(error.text, file);
    case LoadError::Kind::BadFile:
        return pch2_failure(error.text, file);
    case LoadError::Kind::UnknownModule:
        break;
    }
    // Reached by the break above; for an unknown module the error's text goes at the sentence's
    // end as it stands.
    return std::string(file) + " uses a module this program doesn't have: " + error.text;
}

std::string read_failure(std::string_view why, std::string_view file) {
    return std::string(file) + " can't be read: " + std::string(why);
}

// The index counts from 0, so "byte 0" is the file's first.
std::string not_text_failure(std::size_t index, std::string_view file) {
    return std::string(file) + " isn't a patch file: byte " + std::to_string(index) + " isn't text";
}

} // namespace kelplugin
