#pragma once

// Computed styles: style sheets, declaration lists, and the readers of colours,
// paints and transform lists.

#include "veridu/geometry.hpp"
#include "veridu/limits.hpp"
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

// The body of one rule, shared by its selectors.
struct RuleBody {
    Declarations declarations;
    // Applying it twice in a row comes to applying it once: it declares no
    // opacity, transform or font size, which build on their own value.
    bool settles = true;
};
// A rule body given `times` times in a row under one key (a rule whose
// selectors name the key more than once).
struct RuleRun {
    std::shared_ptr<const RuleBody> body;
    std::size_t times = 1;
};
// Selector key (a class name, or "#" and an id) to the bodies of its rules in
// sheet order, each as often as the rule's selectors give the key.
using Rules = std::unordered_map<std::string, std::vector<RuleRun>>;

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

// Adds every style sheet of the subtree to `rules`, settles them, and lists
// its gradient elements in document order. False when the sheets hold more
// than `most_rules` rules (a rule counting once for each selector), of which
// only that many were read.
bool collect(const Node& node, Rules& rules, std::vector<const Node*>& gradients,
             std::size_t most_rules = limits.rules);
// Reads one style sheet into `rules`; with `left`, at most that many more
// rules, counted down. False when the sheet had more.
bool add_sheet(std::string_view sheet, Rules& rules, std::size_t* left = nullptr);
// Drops the bodies of each key that change nothing any more: all they set
// is set again by a later body of the key whatever came before, or read by
// nothing. Elements are styled as before, at the cost of what remains.
void settle(Rules& rules);
// Declarations of a rule body or a "style" attribute.
Declarations body_declarations(std::string_view body);
// The element's declaration list: attributes, the rules of each class in the
// order written (a class given twice counts twice), id rules, inline style.
// A body that settles is kept at its last place only, which draws the same;
// of the others at most `most_building` are kept, the last ones: an element
// that multiplies its opacity more often is as good as invisible. Of all the
// rules' declarations it takes the last bodies up to `most_declarations`.
Declarations properties(const std::vector<Attribute>& attributes, const Rules& rules);
inline constexpr std::size_t most_building = 64;
inline constexpr std::size_t most_declarations = std::size_t{1} << 16;
// The value of the last declaration of that name, or null.
const std::string* declared(const Declarations& list, std::string_view name);
// The declaration list without its "transform" declarations (for the root).
Declarations without_transform(Declarations list);

std::optional<Rgba> color(std::string_view text);
std::optional<Paint> paint(std::string_view text);
Affine transform(std::string_view text);

} // namespace veridu
