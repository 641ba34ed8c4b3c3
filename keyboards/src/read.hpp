#pragma once

#include "keyboards/definition.hpp"
#include "rovivev/json/reader.hpp"

namespace keyboards {

// Reads the definition's JSON with its defaults; throws rovivev::json::Error.
KeyboardDef read_definition(rovivev::json::Reader& in);

// The first failed check of a read definition, if any.
std::optional<Error> check(const KeyboardDef& def);

} // namespace keyboards
