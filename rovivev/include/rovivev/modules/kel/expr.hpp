#pragma once

// The formula language of "kel/Expr": arithmetic, comparisons, logic and 22
// functions over four inputs, four knobs, the time, the previous output and the
// voice's key, gate and velocity. A formula is compiled once into a small stack
// program that runs every sample without allocating. The editor compiles with
// the same `compile` to show a formula's error.

#include "rovivev/result.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace rovivev::modules::kel::expr {

inline constexpr std::size_t stack_size = 32;
inline constexpr std::size_t variable_count = 14;
inline constexpr unsigned max_depth = 100;

struct Op {
    enum class Kind : std::uint8_t { constant, variable, negate, logical_not, infix, call };
    Kind kind = Kind::constant;
    std::uint8_t which = 0; // variable, operator or function number
    float value = 0.0f;     // of a constant
};

// Ops run in order on a stack of floats; a compiled program never needs more
// than 32 places at once.
using Program = std::vector<Op>;

// The variables of one sample, by number: x1..x4, k1..k4, y, t, sr, key, gate, vel.
using Variables = std::array<float, variable_count>;

// The program or the reason it does not compile ("at {position}: ..." where the
// message has a position, counted in characters from 1).
Result<Program, std::string> compile(std::string_view text);

// The value of a program for one sample: the first stack place, 0 for an empty
// program. Never allocates.
float run(std::span<const Op> program, const Variables& variables);

// The recursive-descent parser behind `compile`.
struct Parser {
    Program code;
    std::string_view text;
    std::size_t pos = 0; // byte position in text
    unsigned depth = 0;  // open `expr` calls

    // Parses one expression whose operators bind at least as tightly as
    // `min_precedence`, appending its ops; a message on failure.
    std::optional<std::string> expr(int min_precedence);
    // Moves past Unicode white space.
    void skip_space();
    // Skips white space, then consumes `c` when it is next.
    bool take(char c);
    // "at {position}: {message}".
    std::string error(std::string_view message) const;
};

} // namespace rovivev::modules::kel::expr
