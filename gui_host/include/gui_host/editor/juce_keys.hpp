#pragma once

// The plug-in framework's key presses as window shell key values.

#include "gui_host/editor/keys.hpp"

#include <juce_gui_basics/juce_gui_basics.h>

namespace gui_host::editor {

// Named keys by their W3C key value; other keys by the text they produce (or,
// without text, the key code's character).
KeyValue key_value(const juce::KeyPress& press);

inline std::optional<kelvane_ui::gui::Key> convert_key(const juce::KeyPress& press) {
    return convert_key(key_value(press));
}

} // namespace gui_host::editor
