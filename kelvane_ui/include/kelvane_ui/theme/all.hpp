#pragma once

// The GUI-free theme: colour roles, looks, the chosen and active look, theme files.

#include "kelvane_ui/theme/active.hpp"
#include "kelvane_ui/theme/background.hpp"
#include "kelvane_ui/theme/color.hpp"
#include "kelvane_ui/theme/roles.hpp"
#include "kelvane_ui/theme/theme.hpp"
