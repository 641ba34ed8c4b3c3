/*
 * Words the messages for input that goes over a limit, each naming the bound that was passed so
 * that the caller can report it as it stands.
 */
#include "veridu/limits.hpp"

namespace veridu {

std::string too_long(std::size_t bytes, std::size_t most) {
    return "it has " + std::to_string(bytes) + " bytes, more than " + std::to_string(most);
}

std::string too_many_elements(std::size_t most) {
    return "it has more than " + std::to_string(most) + " elements";
}

std::string too_many_rules(std::size_t most) {
    return "it has more than " + std::to_string(most) + " style rules";
}

std::string too_much_drawing(std::uint32_t width, std::uint32_t height, const Budget& budget) {
    // Names one of the two budgets: points if those ran out, otherwise steps.
    return "drawing it at " + std::to_string(width) + " \u00d7 " + std::to_string(height) +
           " pixels takes more than " +
           (budget.points_out() ? std::to_string(budget.points()) + " points"
                                : std::to_string(budget.steps()) + " steps");
}

} // namespace veridu
