#pragma once

// Typed or pasted text as the kit's text fields can hold it.

#include <string>
#include <string_view>

namespace kelvane_ui::gui {

// As a many-line field keeps it: line breaks (a line feed, a carriage return
// or both) become line feeds, tabs stay, other control characters go.
std::string field_characters(std::string_view text);

// As a one-line field keeps it: tabs and line breaks become spaces, but line
// breaks at the end go (a line copied with its break pastes as the line
// alone), as do other control characters.
std::string line_characters(std::string_view text);

} // namespace kelvane_ui::gui
