// The compiler trusts the range it believes an index has (a delay made of
// asin or log, a cast of a huge or non-finite real) and reads and writes its
// tables and delay lines without a mask, and the interpreter doesn't check
// either: an index outside would reach any memory. Each indexed access whose
// index the code just before it doesn't keep inside its table gets a check
// that traps into the guard instead.

#include "faust_host/bitcode.hpp"
#include "faust_host/guard.hpp"

#include "bitcode_text.hpp"
#include "instructions.hpp"

#include <cstdlib>
#include <limits>

// A fault planted on purpose, for the fuzz harness's planted variants to show
// it finds it (fuzz/CMakeLists.txt); none in every product.
#ifndef KEL_PLANTED_INDEX_FAULT
#define KEL_PLANTED_INDEX_FAULT 0
#endif

namespace faust_host::bitcode {

namespace {

enum class Planted {
    none,
    unchecked_integer_store,
    check_past_the_end,
    narrow_minimum,
    remainder_without_sign,
    maximum_below_its_operand,
    swapped_difference,
    unsigned_and,
    stack_kept_past_a_block,
};
constexpr auto planted = static_cast<Planted>(KEL_PLANTED_INDEX_FAULT);

constexpr std::int64_t least = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t most = std::numeric_limits<std::int32_t>::max();

// The values an integer on the interpreter's stack may have.
struct Range {
    std::int64_t lo = least;
    std::int64_t hi = most;
};

constexpr Range any{};

// A sum or difference the interpreter may wrap: anything.
Range wrapped(std::int64_t lo, std::int64_t hi) {
    return lo < least || hi > most ? any : Range{lo, hi};
}

// Of `left op right`: the top of the interpreter's stack is the left operand.
Range operation(int number, Range left, Range right) {
    switch (number) {
    case 33: // kAddInt
        return wrapped(left.lo + right.lo, left.hi + right.hi);
    case 35: // kSubInt
        if (planted == Planted::swapped_difference)
            return wrapped(right.lo - left.hi, right.hi - left.lo);
        return wrapped(left.lo - right.hi, left.hi - right.lo);
    case 57: // kANDInt: at most a non-negative operand
        if (planted == Planted::unsigned_and)
            return {0, std::min(left.hi, right.hi)};
        if (left.lo >= 0 || right.lo >= 0)
            return {0, std::min(left.lo >= 0 ? left.hi : most, right.lo >= 0 ? right.hi : most)};
        return any;
    case 41: { // kRemInt by a constant
        if (right.lo != right.hi || right.lo == 0)
            return any;
        const std::int64_t below = std::abs(right.lo) - 1;
        if (left.lo >= 0 || planted == Planted::remainder_without_sign)
            return {0, std::min(left.hi, below)};
        return {-below, below};
    }
    case 240: // kMin
        if (planted == Planted::narrow_minimum)
            return {std::max(left.lo, right.lo), std::min(left.hi, right.hi)};
        return {std::min(left.lo, right.lo), std::min(left.hi, right.hi)};
    case 238: // kMax
        if (planted == Planted::maximum_below_its_operand)
            return {std::max(left.lo, right.lo), std::min(left.hi, right.hi)};
        return {std::max(left.lo, right.lo), std::max(left.hi, right.hi)};
    default:
        return any;
    }
}

constexpr int int_value = 1;
constexpr int first_indexed = 10; // kLoadIndexedReal ... kStoreIndexedInt
constexpr int last_indexed = 13;
constexpr int first_values = 14; // kBlockStoreReal, kBlockStoreInt: a line of values follows
constexpr int last_values = 15;
// Deeper than the walk lets any program nest its blocks.
constexpr int deepest = 128;

// The integers on the stack within one block, the top last; entries below
// the first are anything.
class Stack {
public:
    Range pop() {
        if (held_.empty())
            return any;
        const Range r = held_.back();
        held_.pop_back();
        return r;
    }
    Range top() const { return held_.empty() ? any : held_.back(); }
    void push(Range r) { held_.push_back(r); }
    void forget() { held_.clear(); }

    // What an instruction does to the integers.
    void step(int number, std::int64_t value) {
        if (number == int_value)
            return push({value, value});
        const Effect* effect = effect_of(number);
        if (effect && effect->takes_integer == 2 && effect->gives_integer == 1) {
            const Range left = pop();
            const Range right = pop();
            return push(operation(number, left, right));
        }
        for (int i = 0; effect && i < effect->takes_integer; ++i)
            pop();
        for (int i = 0; effect && i < effect->gives_integer; ++i)
            push(any);
    }

private:
    std::vector<Range> held_;
};

std::string instruction(int number, std::string_view name, std::int64_t value,
                        std::int64_t offset) {
    return "opcode " + std::to_string(number) + " " + std::string(name) + " int " +
           std::to_string(value) + " real 0 offset1 " + std::to_string(offset) + " offset2 " +
           (offset < 0 ? "-1" : "0") + "\n";
}

// Takes the index on the top of the stack and gives it back, past a
// remainder that traps unless 0 <= index < length:
// index_dividend % ((index >= 0) & (index < length)) + index.
std::string check(std::int64_t length, std::int64_t cell) {
    return instruction(7, "kStoreInt", 0, cell) +
           instruction(int_value, "kInt32Value", length, -1) + instruction(3, "kLoadInt", 0, cell) +
           instruction(46, "kLTInt", 0, -1) + instruction(int_value, "kInt32Value", 0, -1) +
           instruction(3, "kLoadInt", 0, cell) + instruction(47, "kGEInt", 0, -1) +
           instruction(57, "kANDInt", 0, -1) +
           instruction(int_value, "kInt32Value", guard::index_dividend, -1) +
           instruction(41, "kRemInt", 0, -1) + instruction(3, "kLoadInt", 0, cell) +
           instruction(33, "kAddInt", 0, -1);
}
constexpr std::int64_t check_size = 12;

class Rewrite {
public:
    Rewrite(std::string_view bitcode, std::int64_t cell) : lines_(bitcode), cell_(cell) {}

    std::optional<std::string> run(const Header& h) {
        std::string out;
        for (int i = 0; i < 8; ++i)
            out += line();
        lines_.next();
        out += "int_heap_size " + std::to_string(h.int_heap + 1) + " real_heap_size " +
               std::to_string(h.real_heap) + " sr_offset " + std::to_string(h.sr_offset) +
               " count_offset " + std::to_string(h.count_offset) + " iota_offset " +
               std::to_string(h.iota_offset) + "\n";
        for (int i = 0; i < 2; ++i) { // the meta and user-interface blocks, as they are
            out += line();
            const auto size = block_size();
            if (!size)
                return std::nullopt;
            out += "block_size " + std::to_string(*size) + "\n";
            for (std::int64_t k = 0; k < *size; ++k)
                out += line();
        }
        for (int i = 0; i < 6; ++i) {
            out += line();
            if (!code(out, 0))
                return std::nullopt;
        }
        return lines_.done() ? std::optional<std::string>(std::move(out)) : std::nullopt;
    }

private:
    std::string line() { return std::string(lines_.next()) + "\n"; }

    std::optional<std::int64_t> block_size() {
        const auto w = words(lines_.next());
        return w.size() == 2 && w[0] == "block_size" ? int32(w[1]) : std::nullopt;
    }

    // A block of instructions with the blocks they run, checks added.
    bool code(std::string& out, int depth) {
        const auto size = block_size();
        if (!size || depth > deepest)
            return false;
        std::string body;
        std::int64_t written = 0;
        Stack stack;
        for (std::int64_t k = 0; k < *size; ++k) {
            const std::string_view text = lines_.next();
            const auto w = words(text);
            const auto number = w.size() > 1 ? int32(w[1]) : std::nullopt;
            if (!number)
                return false;
            // Its integer and offset2 (a table's length); a run of values has
            // neither.
            std::int64_t value = 0, length = -1;
            if (w.size() >= 11) {
                const auto v = int32(w[4]), l = int32(w[10]);
                if (!v || !l)
                    return false;
                value = *v;
                length = *l;
            }
            if (*number >= first_indexed && *number <= last_indexed) {
                const Range index = stack.top();
                const bool left_out =
                    planted == Planted::unchecked_integer_store && *number == last_indexed;
                if ((index.lo < 0 || index.hi >= length) && !left_out) {
                    body += check(length + (planted == Planted::check_past_the_end ? 1 : 0), cell_);
                    written += check_size;
                }
            }
            body += text;
            body += '\n';
            ++written;
            stack.step(static_cast<int>(*number), value);
            if (*number >= first_values && *number <= last_values)
                body += line();
            if (*number == loop || *number == condition || *number == select_real ||
                *number == select_integer) {
                for (int b = 0; b < 2; ++b)
                    if (!code(body, depth + 1))
                        return false;
                if (planted != Planted::stack_kept_past_a_block)
                    stack.forget();
            }
        }
        out += "block_size " + std::to_string(written) + "\n" + body;
        return true;
    }

    Lines lines_;
    std::int64_t cell_;
};

} // namespace

std::optional<std::string> with_index_checks(std::string_view bitcode) {
    const std::optional<Header> h = header_of(bitcode);
    if (!h || h->file_version != known_version || h->int_heap < 0 || h->int_heap >= most)
        return std::nullopt;
    return Rewrite(bitcode, h->int_heap).run(*h);
}

} // namespace faust_host::bitcode
