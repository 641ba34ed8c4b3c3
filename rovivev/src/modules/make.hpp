#pragma once

// Shared by the factory and the per-family constructor files.
//
// Each family has one constructor file (modules/<family>/make.cpp, or
// modules/kel/make_<group>.cpp for the kel groups) with one function that takes
// the kind's position in spec::kind_table and the engine context and returns
// the new module, or null for a kind it does not make (yet). To add a kind,
// add a case to its family's switch:
//
//     case kind_index("custom/Mix4"):
//         return module::make<custom::mix::Mix4>();
//
// kind_index is evaluated at compile time; a misspelled kind does not compile.

#include "rovivev/context.hpp"
#include "rovivev/module.hpp"
#include "rovivev/spec/table.hpp"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace rovivev::modules {

consteval std::size_t kind_index(std::string_view kind) {
    for (std::size_t i = 0; i < spec::built_in_count; ++i)
        if (spec::kind_table[i].kind == kind)
            return i;
    throw "not a built-in kind"; // makes the call ill-formed at compile time
}

using Maker = module::Box (*)(std::size_t index, const Context& ctx);

module::Box make_custom(std::size_t index, const Context& ctx);
module::Box make_io(std::size_t index, const Context& ctx);
module::Box make_mixer(std::size_t index, const Context& ctx);
module::Box make_switch(std::size_t index, const Context& ctx);
module::Box make_env(std::size_t index, const Context& ctx);
module::Box make_lfo(std::size_t index, const Context& ctx);
module::Box make_random(std::size_t index, const Context& ctx);
module::Box make_seq(std::size_t index, const Context& ctx);
module::Box make_note(std::size_t index, const Context& ctx);
module::Box make_logic(std::size_t index, const Context& ctx);
module::Box make_level(std::size_t index, const Context& ctx);
// Legacy audio kinds.
module::Box make_osc(std::size_t index, const Context& ctx);
module::Box make_filter(std::size_t index, const Context& ctx);
module::Box make_fx(std::size_t index, const Context& ctx);
module::Box make_shaper(std::size_t index, const Context& ctx);
module::Box make_faust(std::size_t index, const Context& ctx);
// The kel family, in groups that can be worked on apart.
module::Box make_kel_osc(std::size_t index, const Context& ctx);
module::Box make_kel_expr(std::size_t index, const Context& ctx);
module::Box make_kel_sampler(std::size_t index, const Context& ctx);
module::Box make_kel_vocoder(std::size_t index, const Context& ctx);
module::Box make_kel_delay(std::size_t index, const Context& ctx);
module::Box make_kel_basic(std::size_t index, const Context& ctx);
module::Box make_kel_io(std::size_t index, const Context& ctx);
module::Box make_kel_seq(std::size_t index, const Context& ctx);
module::Box make_kel_filter(std::size_t index, const Context& ctx);

// The constructor of the family that makes the kind at this position.
Maker maker_of(std::size_t index);

} // namespace rovivev::modules
