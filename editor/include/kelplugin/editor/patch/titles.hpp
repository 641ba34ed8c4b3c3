#pragma once

// The default titles that modules are named after.

#include "rovivev/patch/patch.hpp"
#include "rovivev/spec/spec.hpp"

#include <string>
#include <string_view>

namespace kelplugin::editor::patch {

// The display name of a kind: a compiled module's own name, else the kind
// without its family prefixes ("kel/Vocoder" gives "Vocoder"). A view of the
// kind given.
std::string_view short_name(std::string_view kind);

// The base name of a new module of this spec: the legacy type's title for a
// legacy spec whose type is known, else the short name of its kind.
std::string spec_title(const rovivev::spec::Spec& spec);

// A module's default title: a known legacy type's title, else the instance
// title of the patch's composite definition its kind names, else the short name
// of its kind.
std::string type_title(const rovivev::patch::Patch& patch, const rovivev::patch::ModuleInst& m);

// True when the module's name is empty or its type title followed by one or
// more decimal digits.
bool named_by_type(const rovivev::patch::Patch& patch, const rovivev::patch::ModuleInst& m);

} // namespace kelplugin::editor::patch
