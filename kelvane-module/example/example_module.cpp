#include "example_module.hpp"

#include "kelvane_module/abi.hpp"

KELVANE_MODULE_EXPORT(example::Gain)
