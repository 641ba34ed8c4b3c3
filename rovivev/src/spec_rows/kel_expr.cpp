/*
 * Describes one module, kel/Expr, with inputs x1 to x4, knobs k1 to k4 that start halfway between
 * 0 and 1, and a single output, returned as a one-row view of static data.
 */
#include "spec_rows/kel_common.hpp"

namespace rovivev::spec::rows {

namespace {

using namespace kel;

constexpr PortSpec expr_in[] = {{.name = "x1"}, {.name = "x2"}, {.name = "x3"}, {.name = "x4"}};
constexpr PortSpec expr_out[] = {{.name = "Out"}};

constexpr ParamSpec expr_knobs[] = {
    knob("k1", "", 0.0f, 1.0f, 0.5f),
    knob("k2", "", 0.0f, 1.0f, 0.5f),
    knob("k3", "", 0.0f, 1.0f, 0.5f),
    knob("k4", "", 0.0f, 1.0f, 0.5f),
};

constexpr Spec specs[] = {
    {.kind = "kel/Expr",
     .category = "level",
     .inputs = expr_in,
     .outputs = expr_out,
     .params = expr_knobs},
};

} // namespace

std::span<const Spec> rows_kel_expr() {
    return specs;
}

} // namespace rovivev::spec::rows
