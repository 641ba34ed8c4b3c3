#pragma once

// Reading failures: a message and where in the text the reader stood.

#include <cstddef>
#include <exception>
#include <string>
#include <string_view>

namespace rovivev::json {

// Line counted from 1; column = bytes of that line read so far (0 at its start).
struct Position {
    std::size_t line = 1;
    std::size_t column = 0;
    bool operator==(const Position&) const = default;
};

// The position after the first `consumed` bytes of `text`.
Position position_at(std::string_view text, std::size_t consumed);

// A reading failure. Record readers throw it; the entry points (read_document,
// Document::parse, Patch::from_json) catch it and return it as a value.
class Error : public std::exception {
public:
    Error(std::string message, std::size_t consumed)
        : message_(std::move(message)), consumed_(consumed) {}

    // The message without position, such as "missing field `modules`".
    const std::string& message() const { return message_; }
    // Bytes of the text consumed when the problem was found.
    std::size_t consumed() const { return consumed_; }
    Position position(std::string_view text) const { return position_at(text, consumed_); }
    // "<message> at line L column C".
    std::string describe(std::string_view text) const;

    const char* what() const noexcept override { return message_.c_str(); }

private:
    std::string message_;
    std::size_t consumed_;
};

} // namespace rovivev::json
