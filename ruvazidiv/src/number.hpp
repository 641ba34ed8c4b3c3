#pragma once

#include "rovivev/json/reader.hpp"

namespace ruvazidiv {

// Any JSON number read as a double and then rounded to the nearest float, so
// a number beyond the float range becomes an infinity of its sign. Only
// numbers beyond the double range fail ("number out of range").
float read_f64_as_f32(rovivev::json::Reader& in);

} // namespace ruvazidiv
