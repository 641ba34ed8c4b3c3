#pragma once

// Table fragments: each family lists the spec rows of its kinds, in any order.
// The table puts them in the order of kind_table.

#include "rovivev/spec/spec.hpp"

#include <span>

namespace rovivev::spec::rows {

std::span<const Spec> rows_custom();
std::span<const Spec> rows_legacy_io();
std::span<const Spec> rows_legacy_mixer();
std::span<const Spec> rows_legacy_switch();
std::span<const Spec> rows_legacy_env();
std::span<const Spec> rows_legacy_lfo();
std::span<const Spec> rows_legacy_random();
std::span<const Spec> rows_legacy_seq();
std::span<const Spec> rows_legacy_note();
std::span<const Spec> rows_legacy_logic();
std::span<const Spec> rows_legacy_level();
std::span<const Spec> rows_legacy_audio();
std::span<const Spec> rows_faust();
std::span<const Spec> rows_kel_osc();
std::span<const Spec> rows_kel_expr();
std::span<const Spec> rows_kel_sampler();
std::span<const Spec> rows_kel_vocoder();
std::span<const Spec> rows_kel_delay();
std::span<const Spec> rows_kel_basic();
std::span<const Spec> rows_kel_io();
std::span<const Spec> rows_kel_seq();
std::span<const Spec> rows_kel_filter();

} // namespace rovivev::spec::rows
