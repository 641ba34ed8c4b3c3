/*
 * Builds the short texts of the library's rows, card and buttons from plain values, without
 * touching the bank's state. Most of the longer lines go through join, which drops empty parts, so
 * a missing value needs no special case in the callers.
 */
#include "kelplugin/editor/library_bank.hpp"

#include "kelplugin/editor/search/query.hpp"

#include <cstdio>

namespace kelplugin::editor::library_bank {

namespace {

// The separator goes in before a part once something has been written, so none is left at either
// end: "", "Pad", "", "Ann" gives "Pad · Ann".
std::string join(std::initializer_list<std::string_view> parts) {
    std::string out;
    for (std::string_view p : parts) {
        if (p.empty())
            continue;
        if (!out.empty())
            out += " · ";
        out += p;
    }
    return out;
}

std::string one_decimal(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f", v);
    return buf;
}

} // namespace

// The order of the tests is the rule: running work comes first, then a missing install, an update,
// missing files, and last an item ready to use. It follows the choices of LibraryBank::play, so
// the label tells what a click will do; a module that is ready has nothing left to do and gets an
// empty label.
std::string_view play_label(bool busy, bool installed, bool newer, bool there, bool module) {
    if (busy)
        return "Downloading…";
    if (!installed)
        return module ? "Download" : "Download and Play";
    // A newer version is an update also when the old files are gone.
    if (newer)
        return module ? "Update" : "Update and Play";
    if (!there)
        return module ? "Download" : "Download and Play";
    return module ? "" : "Play";
}

std::string_view kind_label(std::string_view kind) {
    if (kind == "faust")
        return "Faust module";
    if (kind == "bundle")
        return "Bundle";
    if (kind == "compiled")
        return "Compiled module";
    if (kind == "composite")
        return "Module";
    return {};
}

std::string Shown::line() const {
    const std::string format_name = search::capitalized(format_word(format));
    return join({kind_label(kind), type, format_name, author});
}

std::string Shown::line_without_author() const {
    const std::string format_name = search::capitalized(format_word(format));
    return join({type, format_name});
}

// An average of 4.26 from 12 ratings gives "★ 4.3 (12)".
std::string rating_text(double average, std::uint32_t count) {
    return "★ " + one_decimal(average) + " (" + std::to_string(count) + ")";
}

std::string downloads_text(std::uint64_t n) {
    return std::to_string(n) + (n == 1 ? " download" : " downloads");
}

// Both parts are optional: 4.5 from one rating and 20 downloads gives "★ 4.5 from 1 review · 20
// downloads", and an item with neither gives an empty text.
std::string figures_text(const Shown& item) {
    std::string rating;
    if (item.rating)
        rating = "★ " + one_decimal(item.rating->first) + " from " +
                 std::to_string(item.rating->second) +
                 (item.rating->second == 1 ? " review" : " reviews");
    std::string downloads;
    if (item.downloads)
        downloads = downloads_text(*item.downloads);
    return join({rating, downloads});
}

std::string_view licence_label(std::string_view id) {
    if (id == "CC-BY-4.0")
        return "CC BY 4.0";
    if (id == "CC-BY-SA-4.0")
        return "CC BY-SA 4.0";
    if (id == "CC0-1.0")
        return "CC0";
    // An unknown id is shown as it is. The view then refers to the caller's text and mustn't
    // outlive it.
    return id;
}

std::string facts_text(const Shown& item) {
    return join({item.line_without_author(), licence_label(item.licence)});
}

std::string version_text(const library::Version& v) {
    if (v.status == "yanked")
        return "taken back";
    std::string_view first = v.changelog;
    // Without a line break, find gives npos and substr keeps the whole text. A line ending of
    // "\r\n" leaves the "\r" behind, which the next test removes: "Fixed tuning\r\nMore" gives
    // "Fixed tuning".
    first = first.substr(0, first.find('\n'));
    if (first.ends_with('\r'))
        first.remove_suffix(1);
    if (!first.empty())
        return std::string(first);
    // Reached when the first line of the changelog is empty, even if later lines have text.
    if (v.number == 1)
        return "first version";
    return {};
}

std::string site_path(std::string_view search) {
    if (search.empty())
        return "/library";
    // Encoded because the text is the user's own, and a character such as & would otherwise end
    // the query value.
    return "/library?q=" + encode(search);
}

} // namespace kelplugin::editor::library_bank
