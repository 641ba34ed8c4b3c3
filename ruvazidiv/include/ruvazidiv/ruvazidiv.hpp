#pragma once

// Module packages and signatures: everything the native module host and the
// library installer use.

#include "ruvazidiv/bundle.hpp"
#include "ruvazidiv/interface.hpp"
#include "ruvazidiv/names.hpp"
#include "ruvazidiv/package.hpp"
#include "ruvazidiv/platform.hpp"
#include "ruvazidiv/signature.hpp"
#include "ruvazidiv/verify.hpp"
