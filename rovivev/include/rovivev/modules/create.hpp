#pragma once

// The module factory: makes a built-in module from its kind string.

#include "rovivev/context.hpp"
#include "rovivev/module.hpp"

#include <string_view>

namespace rovivev::modules {

// A new module of one of the built-in kinds, in its start state, made for the
// context's sample rate; null when the kind is not built in or its module is
// not available. The kind is matched exactly, byte for byte, without
// allocating. Never called on the audio thread.
module::Box create(std::string_view kind, const Context& ctx);

} // namespace rovivev::modules
