/*
 * Gives a patch's JSON new paths for the tables its modules use. `repoint` parses the text and
 * `write` walks the tree, building the whole text anew and swapping a "file" value where
 * `moves_file` allows it and a change matches. The output is sorted and indented even when no path
 * changes.
 */
#include "kelplugin/library/install.hpp"

#include "rovivev/json/value.hpp"
#include "rovivev/json/writer.hpp"

#include <algorithm>

namespace kelplugin::library {

namespace {

namespace json = rovivev::json;

// Sample players keep their files: only other modules' tables move.
bool moves_file(const json::Value& object) {
    // An object without a text "kind" isn't taken for a module, so its "file" stays.
    auto kind = object.find("kind");
    if (!kind || kind->type() != json::Type::string)
        return false;
    std::string k = kind->as_string();
    // The same two kinds are left out in `tables_of`; the two places have to agree.
    return k != "kel/Sampler" && k != "kel/Grains";
}

// Depth 3, for example, gives a line break and six spaces.
void newline(std::string& out, unsigned depth) {
    out += '\n';
    out.append(std::size_t{depth} * 2, ' ');
}

// Writes the value indented by two spaces a level, object keys sorted.
void write(std::string& out, const json::Value& v, unsigned depth,
           std::span<const PathChange> changes) {
    switch (v.type()) {
    case json::Type::array: {
        auto elements = v.elements();
        if (elements.empty()) {
            out += "[]";
            return;
        }
        out += '[';
        for (std::size_t i = 0; i < elements.size(); ++i) {
            if (i > 0)
                out += ',';
            newline(out, depth + 1);
            write(out, elements[i], depth + 1, changes);
        }
        newline(out, depth);
        out += ']';
        return;
    }
    case json::Type::object: {
        // The two lists run in parallel: `keys[i]` names `values[i]`.
        auto keys = v.keys();
        auto values = v.elements();
        if (keys.empty()) {
            out += "{}";
            return;
        }
        std::optional<std::string> new_file;
        if (moves_file(v))
            if (auto file = v.find("file"); file && file->type() == json::Type::string) {
                std::string f = file->as_string();
                // The whole path has to match, and the first match ends the search. Changes don't
                // chain: with a to b and b to c, "a" becomes "b".
                for (const auto& [from, to] : changes)
                    if (from == f) {
                        new_file = to;
                        break;
                    }
            }
        // Positions are sorted instead of keys, so each key still finds its value: the keys
        // "kind", "file" give the order 1, 0. The stable sort keeps repeated keys in their source
        // order.
        std::vector<std::size_t> order(keys.size());
        for (std::size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        std::stable_sort(order.begin(), order.end(),
                         [&](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
        out += '{';
        bool first = true;
        bool file_done = false;
        for (std::size_t i : order) {
            if (!first)
                out += ',';
            first = false;
            newline(out, depth + 1);
            json::append_string(out, keys[i]);
            out += ": ";
            // If "file" occurs twice, only the first takes the new path.
            if (new_file && keys[i] == "file" && !file_done) {
                json::append_string(out, *new_file);
                file_done = true;
            } else {
                write(out, values[i], depth + 1, changes);
            }
        }
        newline(out, depth);
        out += '}';
        return;
    }
    default:
        // Scalars are copied from the source, so a number such as 1.50 keeps its spelling.
        out += v.source();
        return;
    }
}

} // namespace

// Text that isn't valid JSON gives an error and no partial output.
Result<std::string> repoint(std::string_view text, std::span<const PathChange> changes) {
    auto doc = json::Document::parse(std::string(text));
    if (!doc)
        return rovivev::fail(Error::unreadable());
    std::string out;
    out.reserve(text.size());
    write(out, doc->root(), 0, changes);
    return out;
}

} // namespace kelplugin::library
