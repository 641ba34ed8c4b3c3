#include "veridu/style.hpp"
#include "veridu/text.hpp"

#include <unordered_map>
#include <unordered_set>

namespace veridu {
namespace {

std::string without_comments(std::string_view sheet) {
    std::string out;
    std::size_t i = 0;
    while (i < sheet.size()) {
        std::size_t open = sheet.find("/*", i);
        if (open == std::string_view::npos) {
            out.append(sheet.substr(i));
            break;
        }
        out.append(sheet.substr(i, open - i));
        std::size_t close = sheet.find("*/", open);
        i = close == std::string_view::npos ? sheet.size() : close + 2;
    }
    return out;
}

// The key a selector stands for, or an empty text for selectors that match nothing.
std::string key_of(std::string_view selector) {
    selector = trimmed(selector);
    std::size_t cut = 0;
    for (std::size_t i = 0; i < selector.size();) {
        if (selector[i] == '>') {
            cut = i + 1;
            ++i;
        } else if (std::size_t n = white_at(selector, i)) {
            cut = i + n;
            i += n;
        } else {
            ++i;
        }
    }
    std::string_view part = selector.substr(cut);
    if (std::size_t dot = part.rfind('.'); dot != std::string_view::npos)
        return std::string(part.substr(dot + 1));
    if (std::size_t hash = part.rfind('#'); hash != std::string_view::npos)
        return "#" + std::string(part.substr(hash + 1));
    return {};
}

template <class F> void split(std::string_view text, char at, F&& each) {
    std::size_t i = 0;
    for (;;) {
        std::size_t j = text.find(at, i);
        each(text.substr(i, j == std::string_view::npos ? std::string_view::npos : j - i));
        if (j == std::string_view::npos)
            return;
        i = j + 1;
    }
}

} // namespace

Declarations body_declarations(std::string_view body) {
    Declarations out;
    split(body, ';', [&](std::string_view part) {
        std::size_t colon = part.find(':');
        if (colon == std::string_view::npos)
            return;
        out.emplace_back(std::string(trimmed(part.substr(0, colon))),
                         std::string(trimmed(part.substr(colon + 1))));
    });
    return out;
}

bool add_sheet(std::string_view sheet, Rules& rules, std::size_t* left) {
    std::string text = without_comments(sheet);
    // Rules written alike share one body, so a sheet of one rule repeated
    // comes to an element as one run: once where it settles, as often as it
    // came where it builds.
    std::unordered_map<std::string_view, std::shared_ptr<const RuleBody>> alike;
    bool full = false;
    split(text, '}', [&](std::string_view piece) {
        std::size_t brace = piece.find('{');
        if (full || brace == std::string_view::npos)
            return;
        std::shared_ptr<const RuleBody>& shared = alike[piece.substr(brace + 1)];
        if (!shared) {
            auto body = std::make_shared<RuleBody>();
            body->declarations = body_declarations(piece.substr(brace + 1));
            for (const auto& [name, value] : body->declarations)
                if (name == "opacity" || name == "transform" || name == "font-size")
                    body->settles = false;
            shared = std::move(body);
        }
        split(piece.substr(0, brace), ',', [&](std::string_view selector) {
            std::string key = key_of(selector);
            if (full || key.empty())
                return;
            if (left != nullptr) {
                if (*left == 0) {
                    full = true;
                    return;
                }
                --*left;
            }
            auto& list = rules[key];
            if (!list.empty() && list.back().body == shared)
                ++list.back().times;
            else
                list.push_back({shared, 1});
        });
    });
    return !full;
}

bool collect(const Node& node, Rules& rules, std::vector<const Node*>& gradients,
             std::size_t most_rules) {
    std::size_t left = most_rules;
    bool within = true;
    std::vector<const Node*> stack{&node};
    while (!stack.empty()) {
        const Node* n = stack.back();
        stack.pop_back();
        if (n->name == "style") {
            within = within && add_sheet(n->text, rules, &left);
        } else if (n->name == "linearGradient" || n->name == "radialGradient") {
            gradients.push_back(n);
        }
        for (auto it = n->children.rbegin(); it != n->children.rend(); ++it)
            stack.push_back(&*it);
    }
    settle(rules);
    return within;
}

Declarations properties(const std::vector<Attribute>& attributes, const Rules& rules) {
    Declarations out;
    const std::string *classes = nullptr, *id = nullptr, *style = nullptr;
    for (const auto& [name, value] : attributes) {
        if (name == "style") {
            if (!style)
                style = &value;
        } else if (name == "class") {
            if (!classes)
                classes = &value;
        } else {
            if (name == "id" && !id)
                id = &value;
            out.emplace_back(name, value);
        }
    }
    // The matching rule bodies, gathered from the last back to the first: a
    // body that settles only where it comes last, since what it sets there is
    // all that remains of it; the others as often as they come, up to the
    // bound. A class seen before adds only bodies that build on themselves,
    // so a class given many times costs no more than those.
    std::vector<const RuleBody*> bodies;
    std::unordered_set<const RuleBody*> placed;
    std::size_t building = 0;
    auto add_building = [&](const RuleRun& run) {
        for (std::size_t n = 0; n < run.times && building < most_building; ++n, ++building)
            bodies.push_back(run.body.get());
    };
    // The runs that build on themselves, for a list met again.
    auto gather = [&](const std::vector<RuleRun>& runs) {
        std::vector<const RuleRun*> builds;
        for (auto it = runs.rbegin(); it != runs.rend(); ++it) {
            if (it->body->settles) {
                if (placed.insert(it->body.get()).second)
                    bodies.push_back(it->body.get());
                continue;
            }
            builds.push_back(&*it);
            add_building(*it);
        }
        return builds;
    };
    if (id)
        if (auto found = rules.find("#" + *id); found != rules.end())
            gather(found->second);
    if (classes) {
        const std::vector<std::string_view> words = words_of(*classes);
        std::unordered_map<std::string_view, std::vector<const RuleRun*>> met;
        for (auto it = words.rbegin(); it != words.rend(); ++it) {
            if (auto again = met.find(*it); again != met.end()) {
                if (building < most_building)
                    for (const RuleRun* run : again->second)
                        add_building(*run);
                continue;
            }
            auto found = rules.find(std::string(*it));
            met.emplace(*it, found == rules.end() ? std::vector<const RuleRun*>{}
                                                  : gather(found->second));
        }
    }
    // The last bodies up to `most_declarations` (the last one whatever its
    // size): a long body given many times isn't copied as often.
    std::size_t taken = 0, count = 0;
    for (; taken < bodies.size(); ++taken) {
        const std::size_t n = bodies[taken]->declarations.size();
        if (taken > 0 && count + n > most_declarations)
            break;
        count += n;
    }
    for (std::size_t k = taken; k-- > 0;)
        out.insert(out.end(), bodies[k]->declarations.begin(), bodies[k]->declarations.end());
    if (style) {
        Declarations inline_style = body_declarations(*style);
        out.insert(out.end(), inline_style.begin(), inline_style.end());
    }
    return out;
}

const std::string* declared(const Declarations& list, std::string_view name) {
    for (auto it = list.rbegin(); it != list.rend(); ++it)
        if (it->first == name)
            return &it->second;
    return nullptr;
}

Declarations without_transform(Declarations list) {
    std::erase_if(list, [](const auto& d) { return d.first == "transform"; });
    return list;
}

} // namespace veridu
