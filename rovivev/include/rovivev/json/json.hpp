#pragma once

// The JSON reader and writer shared by every document the system keeps.

#include "rovivev/json/error.hpp"
#include "rovivev/json/reader.hpp"
#include "rovivev/json/record.hpp"
#include "rovivev/json/value.hpp"
#include "rovivev/json/writer.hpp"
