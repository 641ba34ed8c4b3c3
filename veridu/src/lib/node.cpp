/*
 * Copies, moves and destroys node trees, and looks up attributes and element names. Copying and
 * destroying walk the tree with a list of their own instead of recursion, so deeply nested markup
 * does not use up the call stack.
 */
#include "veridu/svg.hpp"

#include <array>

namespace veridu {

Node::Node(const Node& other) : name(other.name), attributes(other.attributes), text(other.text) {
    // Each destination's children are sized before any is visited, so the
    // pointers on the stack stay valid.
    std::vector<std::pair<const Node*, Node*>> stack{{&other, this}};
    while (!stack.empty()) {
        auto [from, to] = stack.back();
        stack.pop_back();
        to->children.resize(from->children.size());
        for (std::size_t i = 0; i < from->children.size(); ++i) {
            const Node& f = from->children[i];
            Node& t = to->children[i];
            t.name = f.name;
            t.attributes = f.attributes;
            t.text = f.text;
            stack.emplace_back(&f, &t);
        }
    }
}

Node& Node::operator=(const Node& other) {
    // The copy is complete before this node changes, so a failed allocation leaves it intact.
    if (this != &other)
        *this = Node(other);
    return *this;
}

Node& Node::operator=(Node&& other) noexcept {
    if (this != &other) {
        // Moves the old contents aside until the block ends, so other may itself be a node inside
        // this tree.
        Node old = std::move(*this);
        name = std::move(other.name);
        attributes = std::move(other.attributes);
        children = std::move(other.children);
        text = std::move(other.text);
    }
    return *this;
}

Node::~Node() {
    if (children.empty())
        return;
    std::vector<Node> pending = std::move(children);
    while (!pending.empty()) {
        Node last = std::move(pending.back());
        pending.pop_back();
        // Lifts the children into the list before their parent dies, so each node is destroyed
        // with no children and its destructor returns at once.
        for (Node& c : last.children)
            pending.push_back(std::move(c));
        last.children.clear();
    }
}

// Returns the first match, or null. The pointer refers into this node and lasts only while its
// attributes stay unchanged.
const std::string* Node::attribute(std::string_view key) const {
    for (const auto& [k, v] : attributes)
        if (k == key)
            return &v;
    return nullptr;
}

// Matches exactly, including case.
bool non_rendering(std::string_view name) {
    static constexpr std::array<std::string_view, 18> names{
        "use",      "defs",     "mask",      "text",          "desc",           "image",
        "title",    "style",    "marker",    "symbol",        "filter",         "pattern",
        "clipPath", "metadata", "namedview", "foreignObject", "linearGradient", "radialGradient"};
    for (auto n : names)
        if (n == name)
            return true;
    return false;
}

} // namespace veridu
