#include "example_module.hpp"

#include "kelvane_module/abi.hpp"

// With its panel and lights: the screen entry points too.
KELVANE_SCREEN_MODULE_EXPORT(example::Gain)
