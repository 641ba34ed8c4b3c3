#pragma once

// Computed styles: style sheets, declaration lists, and the readers of colours,
// paints and transform lists.

#include "veridu/geometry.hpp"
#include "veridu/svg.hpp"

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

namespace veridu {

struct NoPaint {
    friend bool operator==(const NoPaint&, const NoPaint&) = default;
};
struct Reference {
    std::string id;
    friend bool operator==(const Reference&, const Reference&) = default;
};
using Paint = std::variant<NoPaint, Rgba, Reference>;

using Declarations = std::vector<std::pair<std::string, std::string>>;
// Selector key (a class name, or "#" and an id) to the bodies of its rules in
// sheet order. The selectors of one rule share its body, so a rule of many
// selectors and many declarations is kept once.
using Rules = std::unordered_map<std::string, std::vector<std::shared_ptr<const Declarations>>>;

enum class LineJoin { Miter, Round, Bevel };
enum class LineCap { Butt, Round, Square };

struct Style {
    Paint fill = Rgba{0, 0, 0, 1};
    Paint stroke = NoPaint{};
    Affine transform;
    float stroke_width = 1;
    float miter_limit = 4;
    float fill_opacity = 1;
    float stroke_opacity = 1;
    float opacity = 1;
    float font_size = 16;
    float anchor = 0;
    bool even_odd = false;
    bool visible = true;
    bool bold = false;
    LineJoin line_join = LineJoin::Miter;
    LineCap line_cap = LineCap::Butt;

    // The style of an element under `parent` with its declaration list; `base`
    // is what "%" in "stroke-width" refers to.
    static Style with(const Style& parent, const Declarations& declarations, float base);
};

// Adds every style sheet of the subtree to `rules` and lists its gradient
// elements in document order.
void collect(const Node& node, Rules& rules, std::vector<const Node*>& gradients);
// Reads one style sheet into `rules`.
void add_sheet(std::string_view sheet, Rules& rules);
// Declarations of a rule body or a "style" attribute.
Declarations body_declarations(std::string_view body);
// The element's declaration list: attributes, class rules, id rules, inline
// style. A rule that matches by several of the element's classes counts once.
Declarations properties(const std::vector<Attribute>& attributes, const Rules& rules);
// The value of the last declaration of that name, or null.
const std::string* declared(const Declarations& list, std::string_view name);
// The declaration list without its "transform" declarations (for the root).
Declarations without_transform(Declarations list);

std::optional<Rgba> color(std::string_view text);
std::optional<Paint> paint(std::string_view text);
Affine transform(std::string_view text);

} // namespace veridu
