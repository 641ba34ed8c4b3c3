/*
 * Turns a compile's answer into one string for the pipe between the compile program and the host,
 * and back again. The string is a fixed first line followed by records, a word and a byte count on
 * one line and then that many raw bytes. encode writes them in a set order; decode walks them in a
 * loop, cutting off the front as it goes, and gives nothing when a part doesn't fit. Both sides
 * share the first line and the instance words, so a change to either must reach both programs.
 */
#include "faust_host/compile_process.hpp"

#include <array>
#include <charconv>

namespace faust_host::compiler {

namespace {

constexpr std::string_view header = "kel_faust_compile 1\n";

// The count lets the bytes hold spaces and newlines unescaped: "refused" with "no" becomes
// "refused 2\nno", and the next record follows with nothing between.
void record(std::string& out, std::string_view word, std::string_view bytes) {
    out += word;
    out += ' ';
    out += std::to_string(bytes.size());
    out += '\n';
    out += bytes;
}

// The instance record: "inputs 1 outputs 1 int_heap 5 real_heap 1027 memory
// 4140", the words in this order.
constexpr std::array<std::string_view, 5> instance_words = {"inputs", "outputs", "int_heap",
                                                            "real_heap", "memory"};

std::string instance_text(const Instance& i) {
    const std::array<std::string, 5> values = {
        std::to_string(i.inputs), std::to_string(i.outputs), std::to_string(i.int_heap),
        std::to_string(i.real_heap), std::to_string(i.memory)};
    std::string out;
    for (std::size_t k = 0; k < values.size(); ++k) {
        if (k > 0)
            out += ' ';
        out += instance_words[k];
        out += ' ';
        out += values[k];
    }
    return out;
}

// from_chars stops quietly at the first character it can't use, so "12x" would read as 12 without
// the check of `end`; a number too large for T fails through `ec`.
template <class T> bool whole(std::string_view digits, T& out) {
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), out);
    return !digits.empty() && ec == std::errc() && end == digits.data() + digits.size();
}

std::optional<Instance> instance_of(std::string_view text) {
    std::array<std::string_view, 5> values;
    for (std::size_t k = 0; k < values.size(); ++k) {
        const std::string_view word = instance_words[k];
        if (!text.starts_with(word) || text.substr(word.size(), 1) != " ")
            return std::nullopt;
        text.remove_prefix(word.size() + 1);
        // The last value has no space after it, so npos is brought down to the rest of the text.
        const std::size_t end = std::min(text.find(' '), text.size());
        values[k] = text.substr(0, end);
        text.remove_prefix(end);
        if (k + 1 < values.size()) {
            if (text.empty())
                return std::nullopt;
            text.remove_prefix(1);
        }
    }
    Instance i;
    if (!text.empty() || !whole(values[0], i.inputs) || !whole(values[1], i.outputs) ||
        !whole(values[2], i.int_heap) || !whole(values[3], i.real_heap) ||
        !whole(values[4], i.memory))
        return std::nullopt;
    return i;
}

} // namespace

std::string encode(const Answer& answer) {
    std::string out(header);
    if (answer.reached) {
        // An empty record tells a check that reached no files from one that never finished, which
        // leaves `reached` unset.
        record(out, "checked", "");
        for (const std::string& file : *answer.reached)
            record(out, "reached", file);
    }
    if (!answer.outcome) {
        record(out, "refused", answer.outcome.error());
        return out;
    }
    record(out, "description", answer.outcome->description);
    record(out, "instance", instance_text(answer.outcome->instance));
    record(out, "bitcode", answer.outcome->bitcode);
    return out;
}

std::optional<Answer> decode(std::string_view text) {
    if (!text.starts_with(header))
        return std::nullopt;
    text.remove_prefix(header.size());
    Reply reply;
    Reached reached;
    std::optional<std::string> refused;
    bool bitcode = false;
    bool instance = false;
    while (!text.empty()) {
        const std::size_t space = text.find(' ');
        const std::size_t line = text.find('\n');
        // A newline before the first space means the record's own line has no count, and the space
        // found belongs to later bytes.
        if (space == std::string_view::npos || line == std::string_view::npos || line < space)
            return std::nullopt;
        const std::string_view word = text.substr(0, space);
        const std::string_view digits = text.substr(space + 1, line - space - 1);
        std::size_t size = 0;
        const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), size);
        // The length must be all digits and no more than the bytes that follow.
        if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size() ||
            size > text.size() - line - 1)
            return std::nullopt;
        std::string bytes(text.substr(line + 1, size));
        text.remove_prefix(line + 1 + size);
        if (word == "refused") {
            refused = std::move(bytes);
        } else if (word == "checked") {
            // A "reached" record before this one falls through to the unknown words and fails the
            // whole answer.
            reached.emplace();
        } else if (word == "reached" && reached) {
            reached->push_back(std::move(bytes));
        } else if (word == "description") {
            reply.description = std::move(bytes);
        } else if (word == "instance") {
            auto read = instance_of(bytes);
            if (!read)
                return std::nullopt;
            reply.instance = *read;
            instance = true;
        } else if (word == "bitcode") {
            reply.bitcode = std::move(bytes);
            bitcode = true;
        } else {
            return std::nullopt;
        }
    }
    // A refusal wins over whatever else was read, and needs no bitcode or instance.
    if (refused)
        return Answer{rovivev::fail(std::move(*refused)), std::move(reached)};
    // The flags count records, not contents, so empty bitcode passes here. As encode writes the
    // bitcode last, an answer cut off between records fails; a missing description doesn't.
    if (!bitcode || !instance)
        return std::nullopt;
    return Answer{std::move(reply), std::move(reached)};
}

} // namespace faust_host::compiler
