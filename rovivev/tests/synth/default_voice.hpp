#pragma once

// The built-in "Default Voice" patch, read from the repository's factory file.

#include "rovivev/patch/patch.hpp"

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

namespace rovivev::testkit {

inline patch::Patch default_voice() {
    std::ifstream file(std::string(KEL_FACTORY_PATCHES) + "/default_voice.json");
    std::stringstream text;
    text << file.rdbuf();
    auto read = patch::Patch::from_json(text.str());
    if (!read)
        throw std::runtime_error(read.error().text);
    return read.value();
}

} // namespace rovivev::testkit
