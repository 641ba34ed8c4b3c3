/*
 * Translates a JUCE key press into a named key or a character. It tries the named keys first, then
 * the number pad, then the press's text and last its key code. Both tables are built on first use
 * and kept from then on.
 */
#include "gui_host/editor/juce_keys.hpp"

#include <string>
#include <utility>
#include <vector>

namespace gui_host::editor {

namespace {

// The framework's key codes are platform values known only at run time.
const std::vector<std::pair<int, std::string>>& named_codes() {
    // Built on the first call, and only once even if several threads call. A table at namespace
    // scope could be filled before the framework's own constants have their values.
    static const std::vector<std::pair<int, std::string>> table = [] {
        using K = juce::KeyPress;
        std::vector<std::pair<int, std::string>> t{
            {K::returnKey, "Enter"},        {K::tabKey, "Tab"},
            {K::escapeKey, "Escape"},       {K::backspaceKey, "Backspace"},
            {K::deleteKey, "Delete"},       {K::insertKey, "Insert"},
            {K::homeKey, "Home"},           {K::endKey, "End"},
            {K::numberPadDelete, "Delete"}, {K::pageUpKey, "PageUp"},
            {K::pageDownKey, "PageDown"},   {K::upKey, "ArrowUp"},
            {K::downKey, "ArrowDown"},      {K::leftKey, "ArrowLeft"},
            {K::rightKey, "ArrowRight"},    {K::playKey, "MediaPlayPause"},
            {K::stopKey, "MediaStop"},      {K::fastForwardKey, "MediaFastForward"},
            {K::rewindKey, "MediaRewind"},
        };
        const int f_keys[] = {K::F1Key,  K::F2Key,  K::F3Key,  K::F4Key,  K::F5Key,  K::F6Key,
                              K::F7Key,  K::F8Key,  K::F9Key,  K::F10Key, K::F11Key, K::F12Key,
                              K::F13Key, K::F14Key, K::F15Key, K::F16Key, K::F17Key, K::F18Key,
                              K::F19Key, K::F20Key, K::F21Key, K::F22Key, K::F23Key, K::F24Key};
        // The name comes from the position: index 0 gives "F1" and index 23 "F24", so f_keys must
        // stay in order and without gaps.
        for (int i = 0; i < static_cast<int>(std::size(f_keys)); ++i)
            t.emplace_back(f_keys[i], "F" + std::to_string(i + 1));
        return t;
    }();
    return table;
}

const std::vector<std::pair<int, std::string>>& number_pad_codes() {
    static const std::vector<std::pair<int, std::string>> table = [] {
        using K = juce::KeyPress;
        std::vector<std::pair<int, std::string>> t{
            {K::numberPadAdd, "+"},          {K::numberPadSubtract, "-"},
            {K::numberPadMultiply, "*"},     {K::numberPadDivide, "/"},
            {K::numberPadDecimalPoint, "."}, {K::numberPadEquals, "="},
            {K::numberPadSeparator, ","},
        };
        const int digits[] = {K::numberPad0, K::numberPad1, K::numberPad2, K::numberPad3,
                              K::numberPad4, K::numberPad5, K::numberPad6, K::numberPad7,
                              K::numberPad8, K::numberPad9};
        // Here too the index is the digit: numberPad7 at index 7 gives "7".
        for (int i = 0; i < 10; ++i)
            t.emplace_back(digits[i], std::string(1, static_cast<char>('0' + i)));
        return t;
    }();
    return table;
}

} // namespace

KeyValue key_value(const juce::KeyPress& press) {
    const int code = press.getKeyCode();
    // A code in this table wins over any text, so a key that also carries a character still comes
    // back by name.
    for (const auto& [c, name] : named_codes()) {
        if (c == code)
            return Named{name};
    }
    // Matched by code, so a pad key gives the table's text whatever character the press carries.
    for (const auto& [c, text] : number_pad_codes()) {
        if (c == code)
            return Character{text};
    }
    juce::juce_wchar ch = press.getTextCharacter();
    // A press with text 0x03 and code 67 becomes "C". A code outside 0x20 to 0x7e gives 0, and
    // with it "Unidentified".
    if (ch < 0x20 || ch == 0x7f) {
        // Control combinations carry no text: the code is the character.
        ch = code >= 0x20 && code < 0x7f ? static_cast<juce::juce_wchar>(code) : 0;
    }
    if (ch == 0)
        return Named{"Unidentified"};
    return Character{juce::String::charToString(ch).toStdString()};
}

} // namespace gui_host::editor
