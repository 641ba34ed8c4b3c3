#pragma once

// Taking one installed item off the disk and out of the local index. Only
// what the library installed, unchanged since, and what nothing else needs
// is deleted.

#include "kelplugin/library/index.hpp"

#include <string_view>

namespace kelplugin::library {

Done remove(const Places& places, std::string_view item);

} // namespace kelplugin::library
