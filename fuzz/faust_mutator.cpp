// Mutations of compiled Faust code that keep its blocks whole, for the fuzz
// target of compile answers. A change of bytes alone mostly breaks a block's
// count of instructions, and such code never reaches the run; half of the
// mutations here change one instruction of the code instead: its integer, its
// kind for another that takes and gives as many values, its place with its
// neighbour, a constant operation put after a value or taken away, with the
// count of its block kept right. The rest are libFuzzer's own.

#include "faust_host/compile_process.hpp"

#include "bitcode_text.hpp"
#include "instructions.hpp"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t* data, std::size_t size, std::size_t max_size);

namespace {

using namespace faust_host::bitcode;
namespace compiler = faust_host::compiler;

// The integer operations a constant operand may bring in or take away.
constexpr int operations[] = {33, 35, 37, 41, 42, 43, 57, 58, 59, 238, 240};

// An instruction that stands alone: no blocks or values follow it, it reads
// no sound field and doesn't end its block.
bool plain(int number) {
    return number != 4 && number != 5 && number != 14 && number != 15 && number < loop;
}

struct Instruction {
    std::size_t line;  // in the text's lines
    std::size_t count; // the line of its block's count
};

// The code's lines, and where each instruction and each block's count are.
class Code {
public:
    explicit Code(std::string_view text) {
        std::size_t start = 0;
        while (start <= text.size()) {
            const std::size_t end = std::min(text.find('\n', start), text.size());
            lines.emplace_back(text.substr(start, end - start));
            start = end + 1;
        }
        for (std::size_t at = 0; at < lines.size(); ++at)
            if (is_section(lines[at])) {
                std::size_t next = at + 1;
                if (!block(next, 0))
                    break;
                at = next - 1;
            }
    }

    std::string text() const {
        std::string out;
        for (std::size_t i = 0; i < lines.size(); ++i)
            out += (i ? "\n" : "") + lines[i];
        return out;
    }

    std::vector<std::string> lines;
    std::vector<Instruction> instructions;

private:
    static bool is_section(std::string_view line) {
        for (std::string_view s : {"static_init_block", "constants_block", "reset_ui",
                                   "clear_block", "control_block", "dsp_block"})
            if (line == s)
                return true;
        return false;
    }

    bool block(std::size_t& at, int depth) {
        if (at >= lines.size() || depth > 16)
            return false;
        const auto w = words(lines[at]);
        const auto size = w.size() == 2 && w[0] == "block_size" ? int32(w[1]) : std::nullopt;
        if (!size || *size < 0)
            return false;
        const std::size_t count = at++;
        for (std::int64_t k = 0; k < *size; ++k) {
            if (at >= lines.size())
                return false;
            const auto iw = words(lines[at]);
            const auto number = iw.size() >= 11 ? int32(iw[1]) : std::nullopt;
            if (!number)
                return false;
            instructions.push_back({at++, count});
            if (*number == 14 || *number == 15)
                ++at;
            if (*number == loop || *number == condition || *number == select_real ||
                *number == select_integer)
                for (int b = 0; b < 2; ++b)
                    if (!block(at, depth + 1))
                        return false;
        }
        return true;
    }
};

std::vector<std::string> split(std::string_view line) {
    std::vector<std::string> out;
    for (auto w : words(line))
        out.emplace_back(w);
    return out;
}

std::string join(const std::vector<std::string>& w) {
    std::string out;
    for (std::size_t i = 0; i < w.size(); ++i)
        out += (i ? " " : "") + w[i];
    return out;
}

std::string instruction(const Effect& e, std::int64_t value) {
    return "opcode " + std::to_string(e.number) + " " + std::string(e.name) + " int " +
           std::to_string(value) + " real 0 offset1 -1 offset2 -1";
}

void add_to_count(std::string& count_line, std::int64_t more) {
    const auto w = words(count_line);
    count_line = "block_size " + std::to_string(*int32(w[1]) + more);
}

class Mutation {
public:
    Mutation(Code& code, unsigned seed) : code_(code), rng_(seed) {}

    bool run() {
        const auto& all = code_.instructions;
        const Instruction at = all[pick(all.size())];
        auto w = split(code_.lines[at.line]);
        const Effect* effect = effect_of(*int32(w[1]));
        switch (pick(5)) {
        case 0: // another integer
            w[4] = std::to_string(interesting(*int32(w[4])));
            code_.lines[at.line] = join(w);
            return true;
        case 1: { // another kind of instruction, alike on the stacks
            if (!effect || !plain(effect->number))
                return false;
            std::vector<const Effect*> alike;
            for (const Effect& e : effects)
                if (e.takes_real == effect->takes_real &&
                    e.takes_integer == effect->takes_integer &&
                    e.gives_real == effect->gives_real &&
                    e.gives_integer == effect->gives_integer && e.number != effect->number &&
                    plain(e.number))
                    alike.push_back(&e);
            if (alike.empty())
                return false;
            const Effect* other = alike[pick(alike.size())];
            w[1] = std::to_string(other->number);
            w[2] = std::string(other->name);
            code_.lines[at.line] = join(w);
            return true;
        }
        case 2: { // its place with the next one's in its block
            const Instruction* next = following(at);
            if (!next || owner(at.line) || owner(next->line))
                return false;
            std::swap(code_.lines[at.line], code_.lines[next->line]);
            return true;
        }
        case 3: { // a constant operation after a value
            if (!effect || effect->gives_integer != 1 || effect->number == block_return)
                return false;
            const int number = operations[pick(std::size(operations))];
            const std::string op = instruction(*effect_of(number), 0);
            const std::string constant = instruction(*effect_of(1), interesting(0));
            // A loop's or a selection's blocks come after it, not the operation.
            if (owner(at.line))
                return false;
            code_.lines.insert(code_.lines.begin() + static_cast<std::ptrdiff_t>(at.line) + 1,
                               {constant, op});
            add_to_count(code_.lines[at.count], 2);
            return true;
        }
        default: { // a constant operation taken away
            const Instruction* next = following(at);
            if (!next || !effect || effect->number != 1)
                return false;
            const Effect* op = effect_of(*int32(split(code_.lines[next->line])[1]));
            if (!op || op->takes_integer != 2 || op->gives_integer != 1 || op->takes_real != 0)
                return false;
            code_.lines.erase(code_.lines.begin() + static_cast<std::ptrdiff_t>(at.line),
                              code_.lines.begin() + static_cast<std::ptrdiff_t>(at.line) + 2);
            add_to_count(code_.lines[at.count], -2);
            return true;
        }
        }
    }

private:
    std::size_t pick(std::size_t n) {
        return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng_);
    }

    // Numbers near those the code holds, and at the edges of an integer.
    std::int64_t interesting(std::int64_t value) {
        std::vector<std::int64_t> near{0,
                                       1,
                                       -1,
                                       value + 1,
                                       value - 1,
                                       -value,
                                       std::numeric_limits<std::int32_t>::min(),
                                       std::numeric_limits<std::int32_t>::max()};
        for (const Instruction& i : code_.instructions) {
            const auto w = words(code_.lines[i.line]);
            for (const std::size_t field : {std::size_t{4}, std::size_t{10}})
                if (const auto v = int32(w[field]); v && *v > 1) {
                    near.push_back(*v);
                    near.push_back(*v - 1);
                    near.push_back(-*v);
                }
        }
        const std::int64_t v = near[pick(near.size())];
        return v < std::numeric_limits<std::int32_t>::min() ||
                       v > std::numeric_limits<std::int32_t>::max()
                   ? 0
                   : v;
    }

    bool owner(std::size_t line) const {
        const auto number = int32(words(code_.lines[line])[1]);
        return *number == loop || *number == condition || *number == select_real ||
               *number == select_integer || *number == 14 || *number == 15;
    }

    // The instruction right after `at` in its block.
    const Instruction* following(const Instruction& at) const {
        for (const Instruction& i : code_.instructions)
            if (i.count == at.count && i.line == at.line + 1)
                return &i;
        return nullptr;
    }

    Code& code_;
    std::minstd_rand rng_;
};

// The code mutated, or none.
std::optional<std::string> mutated(std::string_view bitcode, unsigned seed) {
    Code code(bitcode);
    if (code.instructions.empty() || !Mutation(code, seed).run())
        return std::nullopt;
    return code.text();
}

} // namespace

extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size,
                                               std::size_t max_size, unsigned seed) {
    if (seed % 2 == 0)
        return LLVMFuzzerMutate(data, size, max_size);
    const std::string_view all(reinterpret_cast<const char*>(data), size);
    const std::size_t nul = std::min(all.find('\0'), all.size());
    const std::string_view text = all.substr(0, nul);
    // An answer's code, with the answer's record of it its new length.
    std::optional<std::string> changed;
    if (auto answer = compiler::decode(text); answer && answer->outcome) {
        if (auto code = mutated(answer->outcome->bitcode, seed / 2)) {
            answer->outcome->bitcode = std::move(*code);
            changed = compiler::encode(*answer);
        }
    } else
        changed = mutated(text, seed / 2);
    if (!changed)
        return LLVMFuzzerMutate(data, size, max_size);
    const std::string out = *changed + std::string(all.substr(nul));
    if (out.size() > max_size)
        return LLVMFuzzerMutate(data, size, max_size);
    std::memcpy(data, out.data(), out.size());
    return out.size();
}
