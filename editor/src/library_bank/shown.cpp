/*
 * Turns the two sources of an item, a search summary and an entry of the installed index, into the
 * one Shown form that the list and the card draw. The helpers beside it map format words to the
 * enum and back, tell modules from other kinds, and open a page of the store in the browser.
 */
#include "kelplugin/editor/library_bank.hpp"

#include "frame/steps.hpp"
#include "kelplugin/opener.hpp"
#include "kelplugin/servers.hpp"

namespace kelplugin::editor::library_bank {

std::string_view format_word(Format format) {
    switch (format) {
    case Format::legacy:
        return "legacy";
    case Format::mixed:
        return "mixed";
    case Format::modern:
        return "modern";
    case Format::none:
        break;
    }
    return {};
}

namespace {

// A missing or unknown word becomes none, for which format_word gives an empty text.
Format format_of(const std::optional<std::string>& word) {
    if (word == "legacy")
        return Format::legacy;
    if (word == "mixed")
        return Format::mixed;
    if (word == "modern")
        return Format::modern;
    return Format::none;
}

} // namespace

Shown Shown::of(const library::Summary& s) {
    Shown out;
    // Without an average there is no rating at all, so an unrated item shows no stars instead of a
    // zero.
    if (s.rating.average)
        out.rating = std::pair{*s.rating.average, s.rating.count};
    out.downloads = s.downloads;
    out.id = s.id;
    out.kind = s.kind;
    out.name = s.name;
    out.author = s.author.artist;
    out.author_id = s.author.id;
    out.summary = s.summary.value_or("");
    out.type = s.type.value_or("");
    out.licence = s.licence;
    out.page = s.page;
    out.format = format_of(s.format);
    return out;
}

// The index has no rating, downloads, summary, type, licence or format to give, so these keep
// their defaults, and texts built from them leave out the empty parts.
Shown Shown::of(const library::Installed& entry) {
    Shown out;
    out.id = entry.item;
    out.kind = entry.kind;
    out.name = entry.name;
    out.author = entry.author;
    out.author_id = entry.author_id;
    out.page = entry.page;
    return out;
}

std::string encode(std::string_view text) {
    return library::form_encode(text);
}

bool is_module_kind(std::string_view kind) {
    return kind == "faust" || kind == "bundle" || kind == "compiled" || kind == "composite";
}

bool open_page(std::string_view page) {
    auto address = steps::page_address(account::store_url(), page);
    // The address is built from the store's own address and the given page; if that fails, nothing
    // is opened and the caller gets false.
    if (!address)
        return false;
    about::open_url(*address);
    return true;
}

} // namespace kelplugin::editor::library_bank
