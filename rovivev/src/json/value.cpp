/*
 * Parses a whole text into a flat list of nodes in source order, each parent directly before its
 * contents. A node holds its byte range and the index of the node after its whole subtree, so
 * siblings are reached without visiting children. Values are just a document pointer and an index,
 * so they must not outlive the document, and strings are decoded from the text when asked for.
 */
#include "rovivev/json/value.hpp"

#include <limits>

namespace rovivev::json {

Result<Document, Error> Document::parse(std::string text) {
    // Nodes store offsets in 32 bits, so longer texts are refused up front.
    if (text.size() >= std::numeric_limits<std::uint32_t>::max())
        return fail(Error("text too large", 0));
    Document d;
    // The text must reach its final place before the reader takes pointers into it.
    d.text_ = std::move(text);
    try {
        Reader in(d.text_);
        d.build(in);
        in.finish();
    } catch (const Error& e) {
        return fail(e);
    }
    return d;
}

std::uint32_t Document::build(Reader& in) {
    Type t = in.peek();
    auto index = static_cast<std::uint32_t>(nodes_.size());
    // Added before the children so that the parent comes first; the zeros are filled in once the
    // children are built.
    nodes_.push_back(Node{t, static_cast<std::uint32_t>(in.offset()), 0, 0, 0});
    std::uint32_t count = 0;
    if (t == Type::array) {
        in.begin_array();
        while (in.next_element()) {
            build(in);
            ++count;
        }
    } else if (t == Type::object) {
        in.begin_object("map");
        std::string_view key;
        // Keys are kept as string nodes; the reader has consumed the key
        // already, so its node is made from the key's end backwards.
        while (true) {
            std::size_t before = in.offset();
            if (!in.next_key(key))
                break;
            std::size_t key_end = in.key_end();
            std::string_view src(text_.data() + before, key_end - before);
            // Only whitespace and a comma can lie between the old offset and the key, so the first
            // quote found opens it.
            std::size_t key_begin = before + src.find('"');
            // The key's next is the index of its value. {"a":1} gives object 0, key 1 with next 2,
            // and number 2 with next 3.
            nodes_.push_back(Node{Type::string, static_cast<std::uint32_t>(key_begin),
                                  static_cast<std::uint32_t>(key_end),
                                  static_cast<std::uint32_t>(nodes_.size() + 1), 0});
            build(in);
            ++count;
        }
    } else {
        in.skip();
    }
    // Fetched only now, because building children can reallocate nodes_ and would leave an earlier
    // reference dangling.
    Node& n = nodes_[index];
    n.end = static_cast<std::uint32_t>(in.offset());
    n.next = static_cast<std::uint32_t>(nodes_.size());
    n.count = count;
    return index;
}

Type Value::type() const {
    return doc_->nodes_[node_].type;
}

std::size_t Value::begin() const {
    return doc_->nodes_[node_].begin;
}
std::size_t Value::end() const {
    return doc_->nodes_[node_].end;
}

std::string_view Value::source() const {
    return std::string_view(doc_->text_).substr(begin(), end() - begin());
}

// Counting the first byte as consumed makes the column start at 1.
Position Value::position() const {
    return position_at(doc_->text_, begin() + 1);
}

// This reader can run on past the value to the end of the text, so callers should read just one
// value from it.
Reader Value::reader() const {
    return Reader(doc_->text_, begin());
}

std::size_t Value::size() const {
    return doc_->nodes_[node_].count;
}

// For an object this gives the values without their keys.
std::vector<Value> Value::elements() const {
    std::vector<Value> out;
    const auto& nodes = doc_->nodes_;
    std::uint32_t i = node_ + 1;
    bool object = type() == Type::object;
    for (std::uint32_t k = 0; k < nodes[node_].count; ++k) {
        if (object)
            i = nodes[i].next; // past the key
        out.push_back(Value(doc_, i));
        i = nodes[i].next;
    }
    return out;
}

std::vector<std::string> Value::keys() const {
    std::vector<std::string> out;
    if (type() != Type::object)
        return out;
    const auto& nodes = doc_->nodes_;
    std::uint32_t i = node_ + 1;
    for (std::uint32_t k = 0; k < nodes[node_].count; ++k) {
        out.push_back(Value(doc_, i).as_string());
        // Two hops, from key to value and from value to the next key.
        i = nodes[nodes[i].next].next;
    }
    return out;
}

std::optional<Value> Value::find(std::string_view key) const {
    if (type() != Type::object)
        return std::nullopt;
    const auto& nodes = doc_->nodes_;
    std::uint32_t i = node_ + 1;
    std::string scratch;
    for (std::uint32_t k = 0; k < nodes[node_].count; ++k) {
        Reader r(doc_->text_, nodes[i].begin);
        std::uint32_t value = nodes[i].next;
        if (r.read_string(scratch) == key)
            return Value(doc_, value);
        i = nodes[value].next;
    }
    return std::nullopt;
}

} // namespace rovivev::json
