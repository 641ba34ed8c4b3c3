/*
 * Gives typing tests a single text field at a fixed place, drawn by a returned function.
 */
#include "kelvane_ui/testing/text_field.hpp"

#include "kelvane_ui/gui/ui.hpp"

namespace kelvane_ui::testing {

using namespace gui;

Rect text_field_rect(bool multiline) {
    return {{10, 10}, {400, multiline ? 120.0f : 34.0f}};
}

FrameDriver::UiFn text_field(std::string& text, bool multiline) {
    // `text` is held by reference, so the caller's string must outlive the returned function.
    return [&text, multiline](Context& ctx) {
        Ui ui = ctx.layer_ui(Layer::middle);
        Ui::TextEditOptions options;
        options.multiline = multiline;
        ui.text_edit(text_field_rect(multiline), Id("field"), text, options);
    };
}

} // namespace kelvane_ui::testing
