/*
 * Builds the table of entry points through which the host calls a module, either from a built-in's
 * function table or from a library opened with dlopen. For a library, the ABI version is checked
 * before any other entry is looked up, then optional entries are gathered and required ones
 * demanded. A missing optional entry stays null, while a missing required one refuses the library
 * and closes its handle.
 */
#include "native_host/library.hpp"

#include <dlfcn.h>

namespace native_host {

namespace {

// Gives null when the library lacks the symbol; the caller decides whether that matters.
template <class F> F look_up(void* handle, const char* name) {
    // A data pointer to a function pointer: the loader gives functions this way.
    return reinterpret_cast<F>(::dlsym(handle, name));
}

} // namespace

// Copies the pointers as given, without the checks bind() makes. The handle, `picture`, `key` and
// `live` keep the values of a fresh Library, since nothing here sets them.
Library Library::of_table(const kelvane_built_in_table& t) {
    Library l;
    l.spec = t.spec;
    l.new_instance = t.new_instance;
    l.free_instance = t.free_instance;
    l.set_param = t.set_param;
    l.reset = t.reset;
    l.tick = t.tick;
    l.connected = t.connected;
    l.midi = t.midi;
    l.get_param = t.get_param;
    l.get_state = t.get_state;
    l.set_state = t.set_state;
    l.menu = t.menu;
    l.menu_choose = t.menu_choose;
    l.panel = t.panel;
    l.art = t.art;
    l.lights = t.lights;
    l.draw = t.draw;
    l.pointer = t.pointer;
    l.screen_knobs = t.screen_knobs;
    return l;
}

// Takes charge of `handle`: a refusal closes it, and success stores it in the result.
rovivev::Result<Library, std::string> Library::bind(void* handle) {
    // After dlclose, pointers into the library are invalid, so a message must be a string of the
    // host's own, built beforehand.
    auto refuse = [handle](std::string message) {
        ::dlclose(handle);
        return rovivev::fail(std::move(message));
    };
    // Comes first because the types used for the other entries hold only for a matching ABI
    // version.
    auto abi = look_up<kelvane_module_abi_fn>(handle, "kelvane_module_abi");
    if (abi == nullptr)
        return refuse("it isn't a module (no kelvane_module_abi)");
    if (const std::uint32_t version = abi(); version != KELVANE_MODULE_ABI_VERSION)
        return refuse("it's built for ABI " + std::to_string(version) + "; this plugin loads " +
                      std::to_string(KELVANE_MODULE_ABI_VERSION));

    Library l;
    l.handle = handle;
    l.connected = look_up<kelvane_module_connected_fn>(handle, "kelvane_module_connected");
    l.get_state = look_up<kelvane_module_get_state_fn>(handle, "kelvane_module_get_state");
    l.set_state = look_up<kelvane_module_set_state_fn>(handle, "kelvane_module_set_state");
    l.get_param = look_up<kelvane_module_get_param_fn>(handle, "kelvane_module_get_param");
    l.menu = look_up<kelvane_module_menu_fn>(handle, "kelvane_module_menu");
    l.menu_choose = look_up<kelvane_module_menu_choose_fn>(handle, "kelvane_module_menu_choose");
    l.panel = look_up<kelvane_module_panel_fn>(handle, "kelvane_module_panel");
    l.art = look_up<kelvane_module_art_fn>(handle, "kelvane_module_art");
    l.picture = look_up<kelvane_module_picture_fn>(handle, "kelvane_module_picture");
    l.lights = look_up<kelvane_module_lights_fn>(handle, "kelvane_module_lights");
    l.draw = look_up<kelvane_module_draw_fn>(handle, "kelvane_module_draw");
    l.pointer = look_up<kelvane_module_pointer_fn>(handle, "kelvane_module_pointer");
    l.key = look_up<kelvane_module_key_fn>(handle, "kelvane_module_key");
    // Asked once, here, and kept as a flag; without the entry the default stands.
    if (auto live = look_up<kelvane_module_live_fn>(handle, "kelvane_module_live"))
        l.live = live() != 0;
    l.midi = look_up<kelvane_module_midi_fn>(handle, "kelvane_module_midi");
    l.screen_knobs = look_up<kelvane_module_screen_knobs_fn>(handle, "kelvane_module_screen_knobs");

    // Takes the function type from the field it fills. `slot` is a reference, which has to be
    // stripped before the type can serve for the cast.
    auto need = [&](auto& slot, const char* name) {
        slot = look_up<std::remove_reference_t<decltype(slot)>>(handle, name);
        return slot != nullptr;
    };
    // All six lookups run while the list is built, before the loop tests them. The first gap in
    // list order is reported: a library lacking both reset and tick is refused for
    // kelvane_module_reset.
    for (auto [ok, name] : {
             std::pair{need(l.spec, "kelvane_module_spec"), "kelvane_module_spec"},
             std::pair{need(l.new_instance, "kelvane_module_new"), "kelvane_module_new"},
             std::pair{need(l.free_instance, "kelvane_module_free"), "kelvane_module_free"},
             std::pair{need(l.set_param, "kelvane_module_set_param"), "kelvane_module_set_param"},
             std::pair{need(l.reset, "kelvane_module_reset"), "kelvane_module_reset"},
             std::pair{need(l.tick, "kelvane_module_tick"), "kelvane_module_tick"},
         })
        if (!ok)
            return refuse(std::string("it has no ") + name);
    return l;
}

} // namespace native_host
