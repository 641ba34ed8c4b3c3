/*
 * Runs one instance of a library as a module, from creation until it is freed. Native::create
 * makes the instance, and NativeModule then owns it and passes each call on to the library's
 * functions. If the library has a drawing, menu, state, pointer or key function, the constructor
 * also puts a Slot for the same instance into VIEWS, and the destructor has to take it back before
 * the instance goes.
 */
#include "native_host/module.hpp"

#include "native_host/native.hpp"

#include <algorithm>
#include <cmath>

namespace native_host {

namespace faust = rovivev::modules::faust;

NativeModule::NativeModule(std::shared_ptr<const Library> library, void* instance,
                           const rovivev::spec::Spec& spec, bool takes_midi)
    : inputs_(spec.inputs.size(), 0.0f), keys_(spec.inputs), library_(std::move(library)),
      instance_(instance), param_count_(spec.params.size()), output_count_(spec.outputs.size()) {
    // Runs parallel to inputs_, so set_connected can use one index for both.
    for (const rovivev::spec::PortSpec& port : spec.inputs)
        keyboard_inputs_.push_back(faust::key_input_of(port.name).has_value());
    const Library& l = *library_;
    // With a null buffer and size 0 the call just asks how many lights there are; the answer is
    // capped before lights() relies on it.
    if (l.lights != nullptr)
        light_count_ = std::min(l.lights(instance_, nullptr, 0), KELVANE_MODULE_MAX_LIGHTS);
    if (l.draw || l.menu || l.get_state || l.pointer || l.key) {
        // The destructor takes a view_ of 0 to mean that no slot was inserted.
        view_ = NEXT_VIEW.fetch_add(1);
        auto slot = std::make_shared<Slot>();
        slot->library = library_;
        slot->instance = instance_;
        slot->param_count = param_count_;
        VIEWS.insert(view_, std::move(slot));
    }
    if (takes_midi)
        midi_ = l.midi;
}

NativeModule::~NativeModule() {
    if (view_ != 0) {
        if (std::shared_ptr<Slot> slot = VIEWS.remove(view_)) {
            // An editor call in progress finishes first; later ones see `gone`.
            std::lock_guard lock(slot->lock);
            // Set and freed under one hold of the lock, so a call that takes the lock can't find
            // the instance half gone.
            slot->gone = true;
            library_->free_instance(instance_);
            return;
        }
    }
    library_->free_instance(instance_);
}

void NativeModule::tick(std::span<const float> in, std::span<float> out,
                        const rovivev::Context& ctx) {
    // If `in` is shorter than the inputs, the rest keep their last value: with 2 given for 3
    // inputs, the third stays as it was.
    const std::size_t n = std::min(in.size(), inputs_.size());
    for (std::size_t i = 0; i < n; ++i)
        inputs_[i] = keys_.read(in, i, ctx);
    // A kind without inputs still hands the library a readable address instead of null.
    static const float none = 0.0f;
    library_->tick(instance_, inputs_.empty() ? &none : inputs_.data(), out.data());
}

void NativeModule::set_param(std::size_t knob, float value) {
    if (knob < param_count_)
        library_->set_param(instance_, static_cast<std::uint32_t>(knob), value);
}

std::optional<std::string> NativeModule::set_text(std::string_view text) {
    // The library gets a C string, which would end at an inner NUL, so such text is ignored rather
    // than passed on cut short.
    if (library_->set_state != nullptr && text.find('\0') == std::string_view::npos) {
        const std::string copy(text);
        library_->set_state(instance_, copy.c_str());
    }
    return std::nullopt;
}

void NativeModule::reset() {
    library_->reset(instance_);
}

void NativeModule::set_connected(std::span<const bool> connected) {
    keys_.set_connected(connected);
    if (library_->connected == nullptr)
        return;
    std::vector<std::uint8_t> flags(inputs_.size());
    // Keyboard inputs are reported as connected whatever is plugged in, and inputs beyond the end
    // of `connected` count as unplugged.
    for (std::size_t i = 0; i < flags.size(); ++i)
        flags[i] = (i < connected.size() && connected[i]) || keyboard_inputs_[i] ? 1 : 0;
    library_->connected(instance_, flags.empty() ? nullptr : flags.data(),
                        static_cast<std::uint32_t>(flags.size()));
}

void NativeModule::midi(std::span<const std::uint8_t> message) {
    if (midi_ != nullptr)
        midi_(instance_, message.data(), message.size());
}

void NativeModule::lights(std::span<float> out) {
    if (library_->lights == nullptr)
        return;
    const std::size_t n = std::min<std::size_t>(out.size(), light_count_);
    library_->lights(instance_, out.data(), static_cast<std::uint32_t>(n));
    // The library's values are forced into 0 to 1: 1.7 becomes 1, and NaN or an infinity becomes
    // 0. Entries from n on aren't touched.
    for (std::size_t i = 0; i < n; ++i)
        out[i] = std::isfinite(out[i]) ? std::clamp(out[i], 0.0f, 1.0f) : 0.0f;
}

// The first call may open a packaged library, since library() does that on demand. A failed
// opening or a null instance gives a null module.
rovivev::module::Box Native::create(const rovivev::Context& ctx) const {
    const auto& library = this->library();
    if (!library)
        return nullptr;
    const std::shared_ptr<const Library>& l = *library;
    void* instance = l->new_instance(ctx.rate);
    if (instance == nullptr)
        return nullptr;
    return rovivev::module::make<NativeModule>(l, instance, spec_, interface_.midi);
}

} // namespace native_host
