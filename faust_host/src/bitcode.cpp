#include "faust_host/bitcode.hpp"

#include "bitcode_text.hpp"
#include "instructions.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace faust_host::bitcode {

namespace {

bool real(std::string_view text) {
    float x = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), x);
    return !text.empty() && ec == std::errc() && end == text.data() + text.size();
}

// "word n word n ...": the numbers after the given words, in order.
template <std::size_t N>
std::optional<std::array<std::int64_t, N>> fields(std::string_view line,
                                                  const std::array<std::string_view, N>& names) {
    const auto w = words(line);
    if (w.size() != 2 * N)
        return std::nullopt;
    std::array<std::int64_t, N> out{};
    for (std::size_t i = 0; i < N; ++i) {
        const auto n = int32(w[2 * i + 1]);
        if (w[2 * i] != names[i] || !n)
            return std::nullopt;
        out[i] = *n;
    }
    return out;
}

// The lines of the header libfaust 2.54 and 2.83 write, as a note shows them;
// the first section follows it.
constexpr std::array<std::string_view, 10> header_lines = {
    "interpreter_dsp_factory float",
    "file_version …",
    "Faust version …",
    "compile_options …",
    "name …",
    "sha_key …",
    "opt_level …",
    "inputs … outputs …",
    "int_heap_size … real_heap_size … sr_offset … count_offset … iota_offset …",
    "meta_block"};

// Reads the header; when a line isn't what libfaust writes there, none, with
// that line's number (from 1) in `failed`.
std::optional<Header> read_header(Lines& lines, std::size_t* failed = nullptr) {
    std::size_t at = 0;
    const auto next = [&] {
        ++at;
        return lines.next();
    };
    const auto fail = [&] {
        if (failed)
            *failed = at;
        return std::nullopt;
    };
    Header h;
    if (next() != "interpreter_dsp_factory float")
        return fail();
    const auto version = fields(next(), std::array<std::string_view, 1>{"file_version"});
    if (!version)
        return fail();
    h.file_version = (*version)[0];
    for (std::string_view start : {"Faust version ", "compile_options ", "name ", "sha_key "})
        if (!next().starts_with(start))
            return fail();
    if (!fields(next(), std::array<std::string_view, 1>{"opt_level"}))
        return fail();
    const auto ports = fields(next(), std::array<std::string_view, 2>{"inputs", "outputs"});
    if (!ports)
        return fail();
    const auto heaps =
        fields(next(), std::array<std::string_view, 5>{"int_heap_size", "real_heap_size",
                                                       "sr_offset", "count_offset", "iota_offset"});
    if (!heaps)
        return fail();
    h.inputs = (*ports)[0];
    h.outputs = (*ports)[1];
    h.int_heap = (*heaps)[0];
    h.real_heap = (*heaps)[1];
    h.sr_offset = (*heaps)[2];
    h.count_offset = (*heaps)[3];
    h.iota_offset = (*heaps)[4];
    return h;
}

enum class Heap { none, real, integer, input, output };
// One entry; a run of offset2 entries from offset1; the entries offset2 to
// offset1, each moved up by one; a run written from the values on the next line.
enum class Access { one, run, shift, values };

struct Known {
    int number;
    std::string_view name;
    Heap heap;
    Access access;
};

// The instructions that name places in a heap, an input or an output. Every
// other instruction names none (its offsets are -1, or 0 for loops, branches
// and selections); those of numbers 4 to 21 that aren't listed here touch the
// heaps in ways not checked here, so only with -1.
constexpr std::array<Known, 14> places = {{
    {2, "kLoadReal", Heap::real, Access::one},
    {3, "kLoadInt", Heap::integer, Access::one},
    {6, "kStoreReal", Heap::real, Access::one},
    {7, "kStoreInt", Heap::integer, Access::one},
    {10, "kLoadIndexedReal", Heap::real, Access::run},
    {11, "kLoadIndexedInt", Heap::integer, Access::run},
    {12, "kStoreIndexedReal", Heap::real, Access::run},
    {13, "kStoreIndexedInt", Heap::integer, Access::run},
    {14, "kBlockStoreReal", Heap::real, Access::values},
    {15, "kBlockStoreInt", Heap::integer, Access::values},
    {22, "kBlockShiftReal", Heap::real, Access::shift},
    {23, "kBlockShiftInt", Heap::integer, Access::shift},
    {24, "kLoadInput", Heap::input, Access::one},
    {25, "kStoreOutput", Heap::output, Access::one},
}};
constexpr int last_place_number = 25;

// The instructions followed by blocks of their own: loops, conditions and
// selections, each with two, which libfaust reads whatever follows. Every
// other instruction has none.
constexpr std::array<int, 4> with_blocks = {loop, condition, select_real, select_integer};

// The user-interface entries that hand a control's cell to the walk.
constexpr std::array<int, 7> widgets = {284, 285, 286, 287, 288, 290, 291};

// What a soundfile brings: its user-interface entry (addSoundfile, the one
// number the widgets leave out) and the reads of its fields
// (kLoadSoundFieldInt, kLoadSoundFieldReal).
constexpr std::array<std::string_view, 3> soundfile_numbers = {"289", "4", "5"};

// Why a section's block, holding at most `most` and reaching down to the
// entries of `least`, doesn't fit the interpreter's room. Each section runs
// on stacks of its own, from their start. The entry below the reals, which
// only the static initialisation uses, may be the last place to return to,
// so a section that uses it has one place fewer.
std::optional<std::string> beyond_room(const Depth& most, const Depth& least) {
    const auto over = [](std::string_view what, std::int64_t held, std::string_view values,
                         std::int64_t room) {
        return "its " + std::string(what) + " nest too deeply for the Faust interpreter (" +
               std::to_string(held) + " " + std::string(values) + ", at most " +
               std::to_string(room) + ")";
    };
    const std::int64_t returns = return_room - (least.real < 0 ? 1 : 0);
    if (most.real > real_room)
        return over("expressions", most.real, "values at once", real_room);
    if (most.integer > integer_room)
        return over("expressions", most.integer, "integer values at once", integer_room);
    if (most.returns > returns)
        return over("selections and loops", most.returns, "levels", returns);
    return std::nullopt;
}

class Check {
public:
    Check(std::string_view bitcode, const Header& h) : lines_(bitcode), h_(h) {}

    std::optional<std::string> run() {
        // Only the instructions of this version are known, and so checked.
        if (h_.file_version != known_version)
            return "its code is of file version " + std::to_string(h_.file_version) + ", not the " +
                   std::to_string(known_version) + " the host checks";
        read_header(lines_);
        if (!section("meta_block") || !block(&Check::meta_line))
            return why_;
        if (!section("user_interface_block") || !block(&Check::ui_line))
            return why_;
        for (std::string_view name : {"static_init_block", "constants_block", "reset_ui",
                                      "clear_block", "control_block", "dsp_block"})
            if (!section(name) || !code(name == "static_init_block" ? -1 : 0))
                return why_;
        if (!lines_.done()) {
            fail("it goes on after its last block");
            return why_;
        }
        return std::nullopt;
    }

    // The most the interpreter holds at once, over the code read, and why
    // a section doesn't fit its room.
    const Depth& most() const { return most_; }
    const std::optional<std::string>& over() const { return over_; }

private:
    using LineCheck = bool (Check::*)(std::string_view);

    bool fail(std::string why) {
        if (why_.empty())
            why_ = "line " + std::to_string(lines_.number()) + ": " + why;
        return false;
    }

    bool section(std::string_view name) {
        if (lines_.done())
            return fail("it ends before " + std::string(name));
        if (lines_.next() != name)
            return fail(std::string(name) + " is missing");
        return true;
    }

    std::optional<std::int64_t> block_size() {
        std::optional<std::array<std::int64_t, 1>> size;
        if (!lines_.done())
            size = fields(lines_.next(), std::array<std::string_view, 1>{"block_size"});
        if (!size || (*size)[0] < 0) {
            fail("a block_size is missing");
            return std::nullopt;
        }
        return (*size)[0];
    }

    // A block_size line and as many lines, each passed to `check`.
    bool block(const std::function<bool(std::string_view)>& check) {
        const auto size = block_size();
        if (!size)
            return false;
        for (std::int64_t i = 0; i < *size; ++i) {
            if (lines_.done())
                return fail("it ends inside a block");
            if (!check(lines_.next()))
                return false;
        }
        return true;
    }
    bool block(LineCheck check) {
        return block([&](std::string_view line) { return (this->*check)(line); });
    }

    // What a block is to the interpreter: the block of a section, the
    // first or the second block of a loop, or a block of a condition or a
    // selection.
    enum class Role { top, loop_start, loop_body, branch };

    // A block being read, and what the interpreter holds when it starts the
    // block and as it runs it.
    struct Open {
        Role role = Role::top;
        std::int64_t size = 0;
        std::int64_t read = 0;
        Depth start;
        Depth at;
        // While the blocks the last instruction runs are read after it: that
        // instruction, how many of them are read, and what the first left.
        std::int64_t owner = -1;
        int blocks = 0;
        Depth first;
        // The kinds of the values held, as given_kinds() keeps them, at the
        // block's start, now, and after the first block the last runs.
        std::string kinds_at_start;
        std::string kinds;
        std::string first_kinds;
    };

    // A section's block of instructions with the blocks they run, the
    // lowest entry of the stack of reals it may reach being `real_floor`.
    // Blocks are read without recursion: the nesting the compiler writes is
    // bounded only by the interpreter's room, which is too_deep's to judge.
    bool code(std::int64_t real_floor) {
        real_floor_ = real_floor;
        block_most_ = Depth{};
        block_least_ = Depth{};
        std::vector<Open> open;
        if (!enter(open, Role::top, Depth{}, ""))
            return false;
        while (!open.empty()) {
            Open& b = open.back();
            if (b.owner >= 0) {
                if (!owned_block(open))
                    return false;
            } else if (b.read == b.size) {
                if (!close(open))
                    return false;
            } else {
                if (lines_.done())
                    return fail("it ends inside a block");
                const auto number = instruction(lines_.next());
                if (!number || !step(b, *number))
                    return false;
                ++b.read;
            }
        }
        if (auto over = beyond_room(block_most_, block_least_); over && !over_)
            over_ = std::move(over);
        most_.real = std::max(most_.real, block_most_.real);
        most_.integer = std::max(most_.integer, block_most_.integer);
        most_.returns = std::max(most_.returns, block_most_.returns);
        return true;
    }

    // `held` and `kinds` are copies: they may lie in `open`, which grows.
    bool enter(std::vector<Open>& open, Role role, Depth held, std::string kinds) {
        const auto size = block_size();
        if (!size)
            return false;
        // The interpreter would run past the end of an empty block.
        if (*size == 0)
            return fail("a block is empty");
        block_most_.returns = std::max(block_most_.returns, held.returns);
        open.push_back(Open{role, *size, 0, held, held});
        open.back().kinds_at_start = kinds;
        open.back().kinds = std::move(kinds);
        return true;
    }

    // The next block the last instruction of the innermost block runs, or,
    // when all are read, what the interpreter holds after them.
    bool owned_block(std::vector<Open>& open) {
        Open& b = open.back();
        if (b.blocks < 2) {
            const bool follows = !lines_.done() && lines_.peek().starts_with("block_size");
            if (!follows)
                return fail("a loop or selection lacks its blocks");
            // A loop keeps where to go on and where its second block starts
            // while its first runs; the second starts with what the first
            // left. A condition or a selection keeps where to go on.
            const bool first = b.blocks == 0;
            Depth held = b.owner == loop && !first ? b.first : b.at;
            held.returns = b.at.returns + (b.owner == loop && first ? 2 : 1);
            const Role role = b.owner != loop ? Role::branch
                              : first         ? Role::loop_start
                                              : Role::loop_body;
            return enter(open, role, held, b.owner == loop && !first ? b.first_kinds : b.kinds);
        }
        b.at.real = b.first.real;
        b.at.integer = b.first.integer;
        b.kinds = b.first_kinds;
        b.owner = -1;
        return true;
    }

    bool close(std::vector<Open>& open) {
        const Open done = open.back();
        open.pop_back();
        if (open.empty())
            return true;
        // A loop's second block runs again from its start with what it
        // leaves, so only one that leaves what it found runs every pass on
        // the entries the walk saw it use; the code after a selection runs
        // with what either branch left.
        const auto same = [](const Depth& a, const Depth& b) {
            return a.real == b.real && a.integer == b.integer;
        };
        if (done.role == Role::loop_body &&
            (!same(done.at, done.start) || done.kinds != done.kinds_at_start))
            return fail("a loop doesn't leave the values it found");
        Open& owner = open.back();
        if (done.role == Role::branch && owner.blocks == 1 &&
            (!same(done.at, owner.first) || done.kinds != owner.first_kinds))
            return fail("the two branches of a selection leave different values");
        if (owner.blocks == 0) {
            owner.first = done.at;
            owner.first_kinds = done.kinds;
        }
        ++owner.blocks;
        return true;
    }

    // One instruction of the innermost block: where it may stand, and what
    // it does to what the interpreter holds.
    bool step(Open& b, std::int64_t number) {
        const std::string name(names_.at(number));
        const Effect* effect = effect_of(number);
        if (!effect || effect->name != name)
            return fail("instruction " + name + " isn't one the Faust compiler writes");
        // The interpreter runs on past a block's end until a return.
        const bool last = b.read + 1 == b.size;
        if ((number == block_return) != last)
            return fail(last ? "a block doesn't end with its return"
                             : "a block goes on after its return");
        if (number == branch_back && (b.role != Role::loop_body || b.read + 2 != b.size))
            return fail("a branch back isn't at the end of a loop");
        if (!take(b.at.real, effect->takes_real, effect->gives_real, real_floor_,
                  block_least_.real) ||
            !take(b.at.integer, effect->takes_integer, effect->gives_integer, 0,
                  block_least_.integer))
            return fail("instruction " + name + " takes a value that isn't there");
        if (auto wrong = given_kinds(b.kinds, *effect))
            return fail("instruction " + name + " takes " + *wrong);
        block_most_.real = std::max(block_most_.real, b.at.real);
        block_most_.integer = std::max(block_most_.integer, b.at.integer);
        if (std::find(with_blocks.begin(), with_blocks.end(), number) != with_blocks.end()) {
            b.owner = number;
            b.blocks = 0;
        }
        return true;
    }

    // Takes values from a stack and gives it others; `least` is the lowest
    // entry the stack reached, which may not lie below `floor`. The
    // interpreter keeps no count of what a stack holds: an entry taken below
    // its start, and every one given from there, lies in whatever its frame
    // keeps there, where a value written may send its next steps anywhere.
    // Each section's code starts on empty stacks and stays on them, but for
    // one entry: the static initialisation libfaust writes may first store a
    // value it never gave (the default sound's), so the rest of that section
    // runs one entry down on the reals. No code the compiler writes goes
    // lower, nor below its start anywhere else.
    static bool take(std::int64_t& held, int takes, int gives, std::int64_t floor,
                     std::int64_t& least) {
        const std::int64_t left = held - takes;
        if (left < floor)
            return false;
        least = std::min(least, left);
        held = left + gives;
        return true;
    }

    // Takes an instruction's values from `kinds`, the kinds of those the
    // code gave ('r' for a real, 'i' for an integer, the last given last),
    // and gives it its own. What the compiler writes takes the values given
    // for it, each of the kind it works on: an integer taken as an index or
    // a frame lies over the real stored with it. The interpreter's optimiser
    // rewrites code as an instance is made on that ground (a load followed by
    // an operation becomes one operation on the heap's entry): for other code
    // its rewrite takes and gives other values than the walk counted, pass
    // after pass. Why the values don't fit; none when they do. A value taken
    // from below what the code gave is take()'s to judge.
    static std::optional<std::string> given_kinds(std::string& kinds, const Effect& effect) {
        for (int k = 0; k < effect.takes_integer + effect.takes_real && !kinds.empty(); ++k) {
            const char wanted = k < effect.takes_integer ? 'i' : 'r';
            if (kinds.back() != wanted)
                return wanted == 'i' ? "a real as an integer" : "an integer as a real";
            kinds.pop_back();
        }
        kinds.append(static_cast<std::size_t>(effect.gives_real), 'r');
        kinds.append(static_cast<std::size_t>(effect.gives_integer), 'i');
        return std::nullopt;
    }

    bool meta_line(std::string_view line) {
        std::string_view rest = line;
        if (!quoted(rest, "meta key ") || !quoted(rest, " value ") || !rest.empty())
            return fail("a meta line doesn't read");
        return true;
    }

    // Takes `before` and the quoted text after it from the front of `rest`.
    static bool quoted(std::string_view& rest, std::string_view before) {
        if (!rest.starts_with(before) || rest.substr(before.size(), 1) != "\"")
            return false;
        rest.remove_prefix(before.size() + 1);
        const std::size_t close = rest.find('"');
        if (close == std::string_view::npos)
            return false;
        rest.remove_prefix(close + 1);
        return true;
    }

    // opcode N kName offset O label "..." key "..." value "..." init x min x max x step x
    bool ui_line(std::string_view line) {
        const auto head = words(line.substr(0, line.find(" label ")));
        std::string_view rest = line.substr(std::min(line.find(" label "), line.size()));
        if (head.size() != 5 || head[0] != "opcode" || head[3] != "offset" ||
            !quoted(rest, " label ") || !quoted(rest, " key ") || !quoted(rest, " value "))
            return fail("a user-interface line doesn't read");
        const auto number = int32(head[1]);
        const auto offset = int32(head[4]);
        const auto tail = words(rest.substr(std::min<std::size_t>(1, rest.size())));
        bool values = rest.starts_with(" ") && tail.size() == 8;
        constexpr std::array<std::string_view, 4> names = {"init", "min", "max", "step"};
        for (std::size_t i = 0; values && i < tail.size(); i += 2)
            values = tail[i] == names[i / 2] && real(tail[i + 1]);
        if (!number || !offset || !values)
            return fail("a user-interface line doesn't read");
        // A control's cell lies in the real heap; boxes and declarations
        // without a cell give -1.
        const bool widget = std::find(widgets.begin(), widgets.end(), *number) != widgets.end();
        if (*offset < (widget ? 0 : -1) || *offset >= h_.real_heap)
            return fail("a control's cell lies outside the instance");
        return true;
    }

    // opcode N kName int I real R offset1 A offset2 B [name X], or a run of
    // values: opcode N kName offset1 A offset2 B size S, and a line of S
    // numbers. Its number; none when it doesn't hold.
    std::optional<std::int64_t> instruction(std::string_view line) {
        const auto w = words(line);
        const bool values =
            w.size() == 9 && w[3] == "offset1" && w[5] == "offset2" && w[7] == "size";
        const bool plain = (w.size() == 11 || w.size() == 13) && w[3] == "int" && w[5] == "real" &&
                           w[7] == "offset1" && w[9] == "offset2" &&
                           (w.size() == 11 || w[11] == "name");
        const auto number = w.size() > 1 ? int32(w[1]) : std::nullopt;
        std::optional<std::int64_t> first, second;
        bool read = (values || plain) && number && w[0] == "opcode" && w[2].starts_with("k");
        if (read && plain) {
            first = int32(w[8]);
            second = int32(w[10]);
            read = int32(w[4]) && real(w[6]);
        } else if (read) {
            first = int32(w[4]);
            second = int32(w[6]);
            const auto size = int32(w[8]);
            read = size && *size == second && !lines_.done() && run_of(lines_.next(), *size);
        }
        if (!read || !first || !second) {
            fail("an instruction doesn't read");
            return std::nullopt;
        }
        if (!one_name(*number, w[2]) || !places_inside(*number, w[2], *first, *second, values))
            return std::nullopt;
        return number;
    }

    // Each instruction number goes with one name throughout, and each name
    // with one number, as libfaust writes them.
    bool one_name(std::int64_t number, std::string_view name) {
        const auto [by_number, new_number] = names_.try_emplace(number, name);
        const auto [by_name, new_name] = numbers_.try_emplace(name, number);
        if (by_number->second != name || by_name->second != number)
            return fail("instruction " + std::string(name) + " has another's number");
        return true;
    }

    // A line of `size` numbers.
    static bool run_of(std::string_view line, std::int64_t size) {
        const auto w = words(line);
        return static_cast<std::int64_t>(w.size()) == size && std::all_of(w.begin(), w.end(), real);
    }

    bool places_inside(std::int64_t number, std::string_view name, std::int64_t a, std::int64_t b,
                       bool values) {
        const auto outside = [&] {
            return fail("instruction " + std::string(name) + " reaches outside the instance");
        };
        const Known* known = nullptr;
        for (const Known& k : places)
            if (k.number == number || k.name == name)
                known = &k;
        if (known && (known->number != number || known->name != name))
            return fail("instruction " + std::string(name) + " has another's number");
        if (values != (known && known->access == Access::values))
            return fail("an instruction doesn't read");
        if (!known) {
            const bool untouched = number <= last_place_number
                                       ? a == -1 && b == -1
                                       : (a == -1 || a == 0) && (b == -1 || b == 0);
            return untouched || outside();
        }
        const std::int64_t size = known->heap == Heap::real      ? h_.real_heap
                                  : known->heap == Heap::integer ? h_.int_heap
                                  : known->heap == Heap::input   ? h_.inputs
                                                                 : h_.outputs;
        bool inside = false;
        switch (known->access) {
        case Access::one:
            inside = a >= 0 && a < size;
            break;
        case Access::run: // offset1 is where the table starts, offset2 its length
        case Access::values:
            inside = a >= 0 && b >= 0 && a + b <= size;
            break;
        case Access::shift: // entries offset2 to offset1 move up by one
            inside = b >= 0 && b <= a && a < size;
            break;
        }
        return inside || outside();
    }

    Lines lines_;
    const Header& h_;
    std::string why_;
    // The most the interpreter holds over all code, and over the block of
    // the section being read with the lowest entries it reached there.
    Depth most_;
    Depth block_most_;
    Depth block_least_;
    // Why a section's block doesn't fit the interpreter's room.
    std::optional<std::string> over_;
    // The lowest entry of the reals the section being read may reach.
    std::int64_t real_floor_ = 0;
    std::map<std::int64_t, std::string_view> names_;
    std::map<std::string_view, std::int64_t> numbers_;
};

} // namespace

std::optional<Header> header_of(std::string_view bitcode) {
    Lines lines(bitcode);
    return read_header(lines);
}

std::optional<HeaderFault> header_fault(std::string_view bitcode) {
    Lines lines(bitcode);
    std::size_t failed = 0;
    if (read_header(lines, &failed)) {
        if (lines.next() == header_lines.back())
            return std::nullopt;
        failed = header_lines.size();
    }
    HeaderFault fault;
    fault.line = failed;
    fault.expected = header_lines[failed - 1];
    Lines again(bitcode);
    for (std::size_t k = 1; k <= std::max<std::size_t>(failed, 2) && !again.done(); ++k) {
        const std::string_view line = again.next();
        if (k == 2)
            if (const auto v = fields(line, std::array<std::string_view, 1>{"file_version"}))
                fault.file_version = (*v)[0];
        if (k == failed)
            fault.text = line;
    }
    return fault;
}

bool has_soundfiles(std::string_view bitcode) {
    Lines lines(bitcode);
    while (!lines.done()) {
        const auto w = words(lines.next());
        if (w.size() > 1 && w[0] == "opcode" &&
            std::find(soundfile_numbers.begin(), soundfile_numbers.end(), w[1]) !=
                soundfile_numbers.end())
            return true;
    }
    return false;
}

std::optional<std::uint64_t> heap_bytes(std::int64_t int_heap, std::int64_t real_heap) {
    if (int_heap < 0 || real_heap < 0)
        return std::nullopt;
    // Both below 2^31, so the sum of their bytes fits.
    return 4 * static_cast<std::uint64_t>(int_heap) + 4 * static_cast<std::uint64_t>(real_heap);
}

std::optional<std::string> problem(std::string_view bitcode, const compiler::Instance& instance) {
    const std::optional<Header> h = header_of(bitcode);
    if (!h)
        return "its header doesn't read";
    const auto differs = [](std::string_view what, std::int64_t said, auto found) {
        return "it says " + std::string(what) + " " + std::to_string(said) +
               ", the instance made " + std::to_string(found);
    };
    if (h->inputs < 0 || static_cast<std::uint64_t>(h->inputs) != instance.inputs)
        return differs("inputs", h->inputs, instance.inputs);
    if (h->outputs < 0 || static_cast<std::uint64_t>(h->outputs) != instance.outputs)
        return differs("outputs", h->outputs, instance.outputs);
    if (h->int_heap != instance.int_heap)
        return differs("int_heap_size", h->int_heap, instance.int_heap);
    if (h->real_heap != instance.real_heap)
        return differs("real_heap_size", h->real_heap, instance.real_heap);
    if (h->inputs > max_ports || h->outputs > max_ports)
        return "it has more than " + std::to_string(max_ports) + " inputs or outputs";
    const auto bytes = heap_bytes(h->int_heap, h->real_heap);
    if (!bytes || *bytes > instance.memory)
        return std::string("its heaps are larger than the instance made");
    const auto in_int_heap = [&](std::int64_t at) { return at >= 0 && at < h->int_heap; };
    if (!in_int_heap(h->sr_offset) || !in_int_heap(h->count_offset) ||
        (h->iota_offset != -1 && !in_int_heap(h->iota_offset)))
        return std::string("its counters lie outside the instance");
    return Check(bitcode, *h).run();
}

namespace {

// The code of a program, walked: the most it holds and why it doesn't fit.
// None when it doesn't hold together.
struct Walked {
    Depth most;
    std::optional<std::string> over;
};

std::optional<Walked> walked(std::string_view bitcode) {
    const std::optional<Header> h = header_of(bitcode);
    if (!h)
        return std::nullopt;
    Check check(bitcode, *h);
    if (check.run())
        return std::nullopt;
    return Walked{check.most(), check.over()};
}

} // namespace

std::optional<Depth> depth_of(std::string_view bitcode) {
    const auto w = walked(bitcode);
    return w ? std::optional<Depth>(w->most) : std::nullopt;
}

std::optional<std::string> too_deep(std::string_view bitcode) {
    const auto w = walked(bitcode);
    return w ? w->over : std::nullopt;
}

} // namespace faust_host::bitcode
