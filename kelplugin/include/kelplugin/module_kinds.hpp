#pragma once

// The module kinds a patch uses, its composites followed.

#include "rovivev/composite/composite.hpp"
#include "rovivev/patch/patch.hpp"

#include <functional>
#include <set>
#include <span>
#include <string>
#include <string_view>

namespace kelplugin {

// Composites nested deeper than this aren't followed.
inline constexpr unsigned deepest_composite = 16;

// Adds the kinds of the modules that `take` accepts, following composite
// instances into their definitions from `depth` on; the legacy family is
// passed over.
void kinds_of(std::span<const rovivev::patch::ModuleInst> modules,
              std::span<const rovivev::composite::CompositeDef> defs, unsigned depth,
              std::set<std::string>& kinds, const std::function<bool(std::string_view)>& take);

// Whether a kind is a Faust script's (the compiled-in Faust kinds aren't).
bool is_script_kind(std::string_view kind);
// The Faust script kinds a patch uses.
std::set<std::string> script_kinds_of(const rovivev::patch::Patch& patch);

} // namespace kelplugin
