#pragma once

#include "rovivev/read_regular.hpp"

namespace kelplugin::editor {

using rovivev::read_regular;

} // namespace kelplugin::editor
