/*
 * Evaluates a compiled expression in postfix order: constants and variables are pushed on a
 * fixed-size stack, and operators and calls replace the values on top with their result. The loop
 * in run walks the program once and leaves the arithmetic to infix and call, which pick an
 * operation by its number. Truth values are plain floats, 1 or 0, and a nonzero operand counts as
 * true. A program that would overflow the stack, or an infix operator or call short of operands,
 * ends the run with 0.
 */
#include "rovivev/modules/kel/expr.hpp"

#include <cmath>

namespace rovivev::modules::kel::expr {

namespace {

// Indexed by the same function number as the cases of call, so the two must change together: 0 to
// 14 take one value, 15 to 19 two, 20 and 21 three.
constexpr std::uint8_t arity[] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 3, 3};

float truth(bool b) {
    return b ? 1.0f : 0.0f;
}

float infix(std::uint8_t op, float a, float b) {
    switch (op) {
    case 0:
        return truth(a != 0.0f || b != 0.0f);
    case 1:
        return truth(a != 0.0f && b != 0.0f);
    case 2:
        return truth(a == b);
    case 3:
        return truth(!(a == b));
    case 4:
        return truth(a < b);
    case 5:
        return truth(a > b);
    case 6:
        return truth(a <= b);
    case 7:
        return truth(a >= b);
    case 8:
        return a + b;
    case 9:
        return a - b;
    case 10:
        return a * b;
    case 11:
        return a / b;
    case 12:
        return std::fmod(a, b);
    default:
        return std::pow(a, b);
    }
}

// x folded into [-|a|, |a|], reflecting with period 4|a|.
float fold(float x, float a) {
    const float g = std::fabs(a);
    if (!std::isfinite(x) || g < 1e-9f)
        return 0.0f;
    // With a = 1, x = 1.5 gives m = 2.5, past the turning point 2g, so the result is 3 - 2.5 =
    // 0.5. fmod keeps the sign of its first argument, hence the 4g added to a negative m.
    float m = std::fmod(x + g, 4.0f * g);
    if (m < 0.0f)
        m += 4.0f * g;
    return m < 2.0f * g ? m - g : 3.0f * g - m;
}

float call(std::uint8_t f, const float* v) {
    const float x = v[0];
    switch (f) {
    case 0:
        return std::sin(x);
    case 1:
        return std::cos(x);
    case 2:
        return std::tan(x);
    case 3:
        return std::tanh(x);
    case 4:
        return std::exp(x);
    case 5:
        return std::log(x);
    case 6:
        return std::log2(x);
    case 7:
        return std::sqrt(x);
    case 8:
        return std::fabs(x);
    case 9:
        return std::floor(x);
    case 10:
        return std::ceil(x);
    case 11:
        return std::round(x);
    case 12:
        return x - std::floor(x);
    case 13:
        return x > 0.0f ? 1.0f : (x < 0.0f ? -1.0f : 0.0f);
    case 14:
        return 261.62558f * std::exp2(x);
    case 15:
        return std::fmin(v[0], v[1]);
    case 16:
        return std::fmax(v[0], v[1]);
    case 17:
        return std::pow(v[0], v[1]);
    case 18:
        return std::atan2(v[0], v[1]);
    case 19:
        return fold(v[0], v[1]);
    case 20: {
        // Sorting the bounds lets them come in either order: 5 limited by 3 and 1 gives 3.
        const float lower = std::fmin(v[1], v[2]);
        const float upper = std::fmax(v[1], v[2]);
        return std::fmin(std::fmax(v[0], lower), upper);
    }
    default:
        return v[0] != 0.0f ? v[1] : v[2];
    }
}

} // namespace

float run(std::span<const Op> program, const Variables& variables) {
    std::array<float, stack_size> stack{};
    std::size_t top = 0; // places in use
    for (const Op& op : program) {
        switch (op.kind) {
        case Op::Kind::constant:
        case Op::Kind::variable:
            if (top == stack_size)
                return 0.0f;
            stack[top++] =
                op.kind == Op::Kind::constant ? op.value : variables[op.which % variable_count];
            break;
        case Op::Kind::negate:
            if (top > 0)
                stack[top - 1] = -stack[top - 1];
            break;
        case Op::Kind::logical_not:
            if (top > 0)
                stack[top - 1] = truth(stack[top - 1] == 0.0f);
            break;
        case Op::Kind::infix:
            if (top < 2)
                return 0.0f;
            // The left operand was pushed first and lies deeper: 8, then 3, under operation 9
            // gives 5.
            stack[top - 2] = infix(op.which, stack[top - 2], stack[top - 1]);
            --top;
            break;
        case Op::Kind::call: {
            const std::size_t n = op.which < std::size(arity) ? arity[op.which] : 1;
            if (top < n)
                return 0.0f;
            top -= n;
            // The arguments lie from the new top upwards in the order they were pushed, and the
            // result replaces the first of them.
            stack[top] = call(op.which, &stack[top]);
            ++top;
            break;
        }
        }
    }
    // An empty program finds the zero the stack was filled with.
    return stack[0];
}

} // namespace rovivev::modules::kel::expr
