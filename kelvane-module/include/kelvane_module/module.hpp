#pragma once

// A module written against the SDK is a class derived from Module that
// provides, besides what Module gives by default:
//
//     explicit M(float sample_rate);
//     static Spec spec();
//     void tick(std::span<const float> in, std::span<float> out); // one sample
//     void set_param(std::uint32_t index, float value);           // ignores unknown indices
//     void reset();
//
// and hides any default below that it wants to change. The C frame (abi.hpp)
// calls the class directly, without virtual calls. tick and set_param run on
// the audio thread; set_param, state, set_state, menu and menu_choose may also
// come from the editor while tick runs.

#include "kelvane_module/panel.hpp"
#include "kelvane_module/screen.hpp"
#include "kelvane_module/spec.hpp"

#include <concepts>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

namespace kelvane_module {

class Module {
public:
    // One flag per spec input: a cable reaches it or the keyboard feeds it.
    void connected(std::span<const bool> /*inputs*/) {}
    // Writes up to out.size() light values and gives the number of lights.
    std::uint32_t lights(std::span<float> /*out*/) { return 0; }
    // A text the host keeps with the module and hands back through set_state.
    std::optional<std::string> state() { return std::nullopt; }
    void set_state(std::string_view /*text*/) {}
    // The module's own menu entries as menu JSON.
    std::optional<std::string> menu() { return std::nullopt; }
    void menu_choose(std::uint32_t /*id*/, float /*value*/) {}
    // One raw MIDI message, for a spec that takes MIDI.
    void midi(std::span<const std::uint8_t> /*message*/) {}
    // The module's own panel.
    static std::optional<panel::Panel> panel() { return std::nullopt; }
    std::shared_ptr<panel::Screen> screen() { return nullptr; }

protected:
    Module() = default;
    ~Module() = default;
};

// (A module's destructor may throw: free swallows it.)
template <class M>
concept ModuleClass = std::derived_from<M, Module> && std::is_constructible_v<M, float> &&
    requires(M m, std::span<const float> in, std::span<float> out) {
    { M::spec() } -> std::same_as<Spec>;
    m.tick(in, out);
    m.set_param(std::uint32_t{}, float{});
    m.reset();
};

} // namespace kelvane_module
