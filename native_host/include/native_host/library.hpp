#pragma once

// One module kind's entry points, whether they come from an opened module
// library or from a built-in function table. Everything after the binding
// treats both alike.

#include "kelvane_module.h"

#include "rovivev/result.hpp"

#include <string>

namespace native_host {

struct Library {
    // The opened library; null for a built-in. An accepted library is never
    // closed: its code and the blocks it hands out stay valid for good.
    void* handle = nullptr;

    // Required.
    kelvane_module_spec_fn spec = nullptr;
    kelvane_module_new_fn new_instance = nullptr;
    kelvane_module_free_fn free_instance = nullptr;
    kelvane_module_set_param_fn set_param = nullptr;
    kelvane_module_reset_fn reset = nullptr;
    kelvane_module_tick_fn tick = nullptr;

    // Optional: null when the module has none.
    kelvane_module_connected_fn connected = nullptr;
    kelvane_module_get_state_fn get_state = nullptr;
    kelvane_module_set_state_fn set_state = nullptr;
    kelvane_module_get_param_fn get_param = nullptr;
    kelvane_module_menu_fn menu = nullptr;
    kelvane_module_menu_choose_fn menu_choose = nullptr;
    kelvane_module_panel_fn panel = nullptr;
    kelvane_module_art_fn art = nullptr;
    kelvane_module_picture_fn picture = nullptr;
    kelvane_module_lights_fn lights = nullptr;
    kelvane_module_draw_fn draw = nullptr;
    kelvane_module_pointer_fn pointer = nullptr;
    kelvane_module_key_fn key = nullptr;
    kelvane_module_screen_knobs_fn screen_knobs = nullptr;
    kelvane_module_midi_fn midi = nullptr;

    // The module asked to be asked for its menu while it is shown.
    bool live = false;

    // The entry points of a built-in table: no handle, no picture or key entry
    // point, not live. The abi slot is not checked here (see add_built_in).
    static Library of_table(const kelvane_built_in_table& table);

    // Binds the functions of an opened library: the ABI first, then the
    // optional functions (calling kelvane_module_live), then the required ones.
    // On a refusal the handle is closed and the message says why.
    static rovivev::Result<Library, std::string> bind(void* handle);
};

} // namespace native_host
