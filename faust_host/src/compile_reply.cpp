#include "faust_host/compile_process.hpp"

#include <charconv>

namespace faust_host::compiler {

namespace {

constexpr std::string_view header = "kel_faust_compile 1\n";

void record(std::string& out, std::string_view word, std::string_view bytes) {
    out += word;
    out += ' ';
    out += std::to_string(bytes.size());
    out += '\n';
    out += bytes;
}

} // namespace

std::string encode(const Answer& answer) {
    std::string out(header);
    if (answer.reached) {
        record(out, "checked", "");
        for (const std::string& file : *answer.reached)
            record(out, "reached", file);
    }
    if (!answer.outcome) {
        record(out, "refused", answer.outcome.error());
        return out;
    }
    record(out, "description", answer.outcome->description);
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
    while (!text.empty()) {
        const std::size_t space = text.find(' ');
        const std::size_t line = text.find('\n');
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
            reached.emplace();
        } else if (word == "reached" && reached) {
            reached->push_back(std::move(bytes));
        } else if (word == "description") {
            reply.description = std::move(bytes);
        } else if (word == "bitcode") {
            reply.bitcode = std::move(bytes);
            bitcode = true;
        } else {
            return std::nullopt;
        }
    }
    if (refused)
        return Answer{rovivev::fail(std::move(*refused)), std::move(reached)};
    if (!bitcode)
        return std::nullopt;
    return Answer{std::move(reply), std::move(reached)};
}

} // namespace faust_host::compiler
