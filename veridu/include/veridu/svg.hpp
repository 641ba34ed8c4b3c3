#pragma once

// The element tree of panel art and the document read from SVG text.

#include "veridu/geometry.hpp"
#include "veridu/limits.hpp"

#include <rovivev/result.hpp>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace veridu {

template <class T> using Result = rovivev::Result<T, std::string>;
using rovivev::fail;

using Attribute = std::pair<std::string, std::string>;

// One element. Copying and freeing walk the tree with a stack of their own, so
// that deeply nested input never exhausts the program's stack.
struct Node {
    std::string name;
    std::vector<Attribute> attributes;
    std::vector<Node> children;
    std::string text;

    Node() = default;
    Node(const Node& other);
    Node(Node&&) noexcept = default;
    Node& operator=(const Node& other);
    Node& operator=(Node&& other) noexcept;
    ~Node();

    // The value of the first attribute of that name, or null.
    const std::string* attribute(std::string_view key) const;
};

// Elements whose subtrees are never drawn nor searched for shapes.
bool non_rendering(std::string_view name);

struct Svg {
    Node root;
    float width = 0, height = 0;
    Affine transform;
    float view_width = 0, view_height = 0;

    static Result<Svg> parse(std::string_view text, const Limits& bounds = limits);
};

// The reader itself: the element tree, the root, its size and view-box
// transform. Text longer than the bound, or with more elements, is refused.
Result<Svg> document(std::string_view text, const Limits& bounds = limits);

} // namespace veridu
