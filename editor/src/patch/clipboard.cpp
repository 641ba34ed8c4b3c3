/*
 * Carries modules between copy and paste as compact JSON holding a marker number and a patch.
 * Copying writes the text with clip_text and stores it with keep_clip; pasting reads it back
 * through clipboard, which parses it with read_clip. Failures along the way come out as an empty
 * optional, not as an exception from the JSON code.
 */
#include "kelplugin/editor/patch/clipboard.hpp"

#include "rovivev/json/error.hpp"
#include "rovivev/json/reader.hpp"
#include "rovivev/json/record.hpp"
#include "rovivev/json/writer.hpp"

namespace kelplugin::editor::patch {

// The text is read and replaced only while holding the lock.
ClipHolder CLIPBOARD;

namespace {

// The order matters: read_clip tells the fields apart by their position here.
constexpr std::string_view clip_keys[] = {"kelvane_modules", "patch"};
constexpr rovivev::json::Shape clip_shape{"struct Clip", "struct Clip with 2 elements", clip_keys,
                                          rovivev::json::required({0, 1})};

std::string_view trimmed(std::string_view text) {
    constexpr std::string_view blank = " \t\n\r\f\v";
    std::size_t first = text.find_first_not_of(blank);
    // Text made only of blanks has no last character to find either, so it ends here as an empty
    // view.
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(blank) - first + 1);
}

} // namespace

std::optional<std::string> clip_text(const rovivev::patch::Patch& clip) {
    try {
        rovivev::json::Writer out(rovivev::json::Layout::compact);
        out.begin_object();
        out.key(clip_keys[0]);
        out.number(std::uint32_t{1});
        out.key(clip_keys[1]);
        clip.write(out);
        out.end_object();
        return out.take();
    } catch (const rovivev::json::Error&) {
        return std::nullopt;
    }
}

std::optional<Clip> read_clip(std::string_view text) {
    // Checked before parsing, on the full length including surrounding blanks.
    if (text.size() > max_clip_bytes)
        return std::nullopt;
    Clip clip;
    try {
        rovivev::json::Reader in(trimmed(text));
        rovivev::json::read_record(in, clip_shape, [&](std::size_t field) {
            if (field == 0)
                clip.marker = in.read_int<std::uint32_t>();
            else
                clip.patch = rovivev::patch::Patch::read(in);
        });
        in.finish();
    } catch (const rovivev::json::Error&) {
        return std::nullopt;
    }
    // A patch without modules counts as no clip.
    if (clip.patch.modules.empty())
        return std::nullopt;
    return clip;
}

std::optional<Clip> clipboard() {
    std::optional<std::string> text;
    {
        // Only the copy happens under the lock, so parsing a long text doesn't hold up keep_clip.
        std::lock_guard guard(CLIPBOARD.lock);
        text = CLIPBOARD.text;
    }
    if (!text)
        return std::nullopt;
    return read_clip(*text);
}

void keep_clip(std::string text) {
    std::lock_guard guard(CLIPBOARD.lock);
    CLIPBOARD.text = std::move(text);
}

} // namespace kelplugin::editor::patch
