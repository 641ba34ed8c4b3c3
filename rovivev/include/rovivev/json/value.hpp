#pragma once

// A parsed JSON text kept as a tree of values. Every value knows its exact
// source text and its position; any value can be read further with the record
// readers through reader(), so a document can be read field by field.
// A Value refers to its Document, which must stay in place while it is used.

#include "rovivev/json/error.hpp"
#include "rovivev/json/reader.hpp"
#include "rovivev/result.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rovivev::json {

class Document;

class Value {
public:
    Type type() const;
    bool is_null() const { return type() == Type::null; }
    // The value's exact text in the document.
    std::string_view source() const;
    // Byte offsets of the value's first byte and one past its last.
    std::size_t begin() const;
    std::size_t end() const;
    // The line and column of the value's first byte.
    Position position() const;

    // A reader standing at this value, for the typed and record readers. They
    // throw json::Error; Document::describe adds the position to its message.
    Reader reader() const;
    bool as_bool() const { return reader().read_bool(); }
    std::string as_string() const { return reader().read_string(); }
    float as_f32() const { return reader().read_f32(); }
    template <std::integral T> T as_int() const { return reader().template read_int<T>(); }

    // Arrays: the elements; objects: the member values (see keys()).
    std::size_t size() const;
    std::vector<Value> elements() const;
    // Objects: the decoded keys, in document order (repeats kept).
    std::vector<std::string> keys() const;
    // Objects: the value of the first member with this key.
    std::optional<Value> find(std::string_view key) const;

private:
    friend class Document;
    Value(const Document* doc, std::uint32_t node) : doc_(doc), node_(node) {}
    const Document* doc_;
    std::uint32_t node_;
};

class Document {
public:
    // Parses a whole text (nothing but white space may follow the value).
    static Result<Document, Error> parse(std::string text);

    const std::string& text() const { return text_; }
    Value root() const { return Value(this, 0); }
    // The error's message with " at line L column C" for this text.
    std::string describe(const Error& e) const { return e.describe(text_); }

    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;
    Document(Document&&) = default;
    Document& operator=(Document&&) = default;

private:
    friend class Value;
    Document() = default;
    struct Node {
        Type type;
        std::uint32_t begin;
        std::uint32_t end;
        std::uint32_t next;  // index of the node after this subtree
        std::uint32_t count; // elements, or members (each a key node and a value node)
    };
    std::uint32_t build(Reader& in);

    std::string text_;
    std::vector<Node> nodes_;
};

} // namespace rovivev::json
