#pragma once

// The instructions libfaust's compiler writes into the code blocks of its
// bitcode of file version 8 (known_version; 2.54 and 2.83 write the same),
// and what each does to the interpreter's two stacks of working values as
// its interpreter runs it: the values it takes from the stack of reals and
// the stack of integers, and those it gives back. Only these are written:
// the interpreter's optimiser turns them into its other forms (moves,
// operations on heap entries and constants) when an instance is made, and
// the instructions of the user interface never run as code.

#include "faust_host/bitcode.hpp"

#include <array>
#include <cstdint>
#include <string_view>

namespace faust_host::bitcode {

struct Effect {
    std::int16_t number = -1;
    std::string_view name;
    std::int8_t takes_real = 0;
    std::int8_t takes_integer = 0;
    std::int8_t gives_real = 0;
    std::int8_t gives_integer = 0;
};

// The room on each stack of the interpreter, and for the places it returns to
// from the blocks of loops and selections: fixed arrays in its own frame,
// empty whenever it starts a section's code, which it fills and empties
// without looking. An entry past one's end or below its start is another of
// the frame's values (another stack's entries, the counts it keeps, where
// its own caller goes on), so code must keep within them.
inline constexpr std::int64_t real_room = 512;
inline constexpr std::int64_t integer_room = 512;
inline constexpr std::int64_t return_room = 64;

// The instructions that run the blocks written after them: a loop runs its
// first block once and its second while the second's branch back holds
// (each keeps where to go on: two places while the first runs, one while the
// second does); a condition or a selection runs one of its two blocks (one
// place).
inline constexpr int loop = 274;
inline constexpr int block_return = 275;
inline constexpr int condition = 276;
inline constexpr int select_real = 277;
inline constexpr int select_integer = 278;
// Taken as the second to last of a loop's second block, it goes back to that
// block's start while the integer it takes isn't 0.
inline constexpr int branch_back = 279;

namespace effects_detail {

constexpr Effect real_op(int n, std::string_view name) {
    return {static_cast<std::int16_t>(n), name, 2, 0, 1, 0};
}
constexpr Effect integer_op(int n, std::string_view name) {
    return {static_cast<std::int16_t>(n), name, 0, 2, 0, 1};
}
constexpr Effect real_test(int n, std::string_view name) {
    return {static_cast<std::int16_t>(n), name, 2, 0, 0, 1};
}
constexpr Effect real_function(int n, std::string_view name) {
    return {static_cast<std::int16_t>(n), name, 1, 0, 1, 0};
}
constexpr Effect effect(int n, std::string_view name, int takes_real, int takes_integer,
                        int gives_real, int gives_integer) {
    return {static_cast<std::int16_t>(n),         name,
            static_cast<std::int8_t>(takes_real), static_cast<std::int8_t>(takes_integer),
            static_cast<std::int8_t>(gives_real), static_cast<std::int8_t>(gives_integer)};
}

} // namespace effects_detail

inline constexpr auto effects = [] {
    using namespace effects_detail;
    return std::to_array<Effect>({
        effect(0, "kRealValue", 0, 0, 1, 0),
        effect(1, "kInt32Value", 0, 0, 0, 1),
        effect(2, "kLoadReal", 0, 0, 1, 0),
        effect(3, "kLoadInt", 0, 0, 0, 1),
        // A field of a sound file, chosen by the integers it takes.
        effect(4, "kLoadSoundFieldInt", 0, 2, 0, 1),
        effect(5, "kLoadSoundFieldReal", 0, 3, 1, 0),
        effect(6, "kStoreReal", 1, 0, 0, 0),
        effect(7, "kStoreInt", 0, 1, 0, 0),
        // A table's entry: its index is taken from the integers.
        effect(10, "kLoadIndexedReal", 0, 1, 1, 0),
        effect(11, "kLoadIndexedInt", 0, 1, 0, 1),
        effect(12, "kStoreIndexedReal", 1, 1, 0, 0),
        effect(13, "kStoreIndexedInt", 0, 2, 0, 0),
        effect(14, "kBlockStoreReal", 0, 0, 0, 0),
        effect(15, "kBlockStoreInt", 0, 0, 0, 0),
        effect(22, "kBlockShiftReal", 0, 0, 0, 0),
        effect(23, "kBlockShiftInt", 0, 0, 0, 0),
        // A sample of an input or output: the frame is taken from the integers.
        effect(24, "kLoadInput", 0, 1, 1, 0),
        effect(25, "kStoreOutput", 1, 1, 0, 0),
        effect(26, "kCastReal", 0, 1, 1, 0),
        effect(27, "kCastInt", 1, 0, 0, 1),
        effect(30, "kBitcastInt", 1, 0, 0, 1),
        effect(31, "kBitcastReal", 0, 1, 1, 0),
        real_op(32, "kAddReal"),
        integer_op(33, "kAddInt"),
        real_op(34, "kSubReal"),
        integer_op(35, "kSubInt"),
        real_op(36, "kMultReal"),
        integer_op(37, "kMultInt"),
        real_op(38, "kDivReal"),
        integer_op(39, "kDivInt"),
        real_op(40, "kRemReal"),
        integer_op(41, "kRemInt"),
        integer_op(42, "kLshInt"),
        integer_op(43, "kARshInt"),
        integer_op(44, "kLRshInt"),
        integer_op(45, "kGTInt"),
        integer_op(46, "kLTInt"),
        integer_op(47, "kGEInt"),
        integer_op(48, "kLEInt"),
        integer_op(49, "kEQInt"),
        integer_op(50, "kNEInt"),
        real_test(51, "kGTReal"),
        real_test(52, "kLTReal"),
        real_test(53, "kGEReal"),
        real_test(54, "kLEReal"),
        real_test(55, "kEQReal"),
        real_test(56, "kNEReal"),
        integer_op(57, "kANDInt"),
        integer_op(58, "kORInt"),
        integer_op(59, "kXORInt"),
        effect(189, "kAbs", 0, 1, 0, 1),
        real_function(190, "kAbsf"),
        real_function(191, "kAcosf"),
        real_function(192, "kAcoshf"),
        real_function(193, "kAsinf"),
        real_function(194, "kAsinhf"),
        real_function(195, "kAtanf"),
        real_function(196, "kAtanhf"),
        real_function(197, "kCeilf"),
        real_function(198, "kCosf"),
        real_function(199, "kCoshf"),
        real_function(200, "kExpf"),
        real_function(201, "kFloorf"),
        real_function(202, "kLogf"),
        real_function(203, "kLog10f"),
        real_function(204, "kRintf"),
        real_function(205, "kRoundf"),
        real_function(206, "kSinf"),
        real_function(207, "kSinhf"),
        real_function(208, "kSqrtf"),
        real_function(209, "kTanf"),
        real_function(210, "kTanhf"),
        effect(211, "kIsnanf", 1, 0, 0, 1),
        effect(212, "kIsinff", 1, 0, 0, 1),
        real_op(235, "kAtan2f"),
        real_op(236, "kFmodf"),
        real_op(237, "kPowf"),
        integer_op(238, "kMax"),
        real_op(239, "kMaxf"),
        integer_op(240, "kMin"),
        real_op(241, "kMinf"),
        real_op(242, "kCopysignf"),
        effect(loop, "kLoop", 0, 0, 0, 0),
        effect(block_return, "kReturn", 0, 0, 0, 0),
        // These take the integer that chooses.
        effect(condition, "kIf", 0, 1, 0, 0),
        effect(select_real, "kSelectReal", 0, 1, 0, 0),
        effect(select_integer, "kSelectInt", 0, 1, 0, 0),
        effect(branch_back, "kCondBranch", 0, 1, 0, 0),
    });
}();

// Where each instruction number's effect lies in `effects`; -1 for numbers
// the compiler doesn't write into code.
inline constexpr auto effect_index = [] {
    std::array<std::int16_t, branch_back + 1> index{};
    index.fill(-1);
    for (std::size_t i = 0; i < effects.size(); ++i)
        index[static_cast<std::size_t>(effects[i].number)] = static_cast<std::int16_t>(i);
    return index;
}();

inline const Effect* effect_of(std::int64_t number) {
    if (number < 0 || number >= static_cast<std::int64_t>(effect_index.size()))
        return nullptr;
    const std::int16_t at = effect_index[static_cast<std::size_t>(number)];
    return at < 0 ? nullptr : &effects[static_cast<std::size_t>(at)];
}

} // namespace faust_host::bitcode
