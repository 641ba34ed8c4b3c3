#pragma once

// The save card: the patch's name, type and author, and whether to publish.

#include "kelplugin/editor/library_share.hpp"
#include "kelvane_ui/gui/context.hpp"
#include "rovivev/patch/patch.hpp"

#include <memory>
#include <optional>
#include <string>

namespace kelplugin::editor::save_panel {

struct SaveRequest {
    std::string name;
    std::string type;
    std::string author;
    std::optional<library::ShareChoice> share;
};

struct SavePanel {
    bool open = false;
    std::string name;
    std::string type;
    std::string author;
    bool loaded = false; // the fields hold the patch's

    std::optional<SaveRequest> show(kelvane_ui::gui::Ui& ui,
                                    const std::shared_ptr<const rovivev::patch::Patch>& patch);
};

} // namespace kelplugin::editor::save_panel
