/*
 * Lowers ASCII letters only, whatever the locale; other bytes, such as those of UTF-8 sequences,
 * pass unchanged.
 */
#include "kelplugin/editor/patch/order.hpp"

namespace kelplugin::editor::patch {

std::string lowered(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

} // namespace kelplugin::editor::patch
