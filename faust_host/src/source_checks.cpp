#include "faust_host/source_checks.hpp"

#include "rovivev/read_regular.hpp"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <optional>
#include <set>

namespace faust_host {

namespace fs = std::filesystem;

namespace {

struct Token {
    enum class Kind { word, text, mark };
    Kind kind;
    std::string_view value; // a text's contents without its quotes
};

bool letter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool digit(char c) {
    return c >= '0' && c <= '9';
}

bool word_char(char c) {
    return letter(c) || digit(c) || c == '_';
}

// The text cut as the compiler's lexer cuts it, each token handed to `take`
// in order; gives whether the text ends inside a documentation block. Only
// what can change where code starts and ends is told apart: strings,
// comments, documentation blocks, names, numbers, and the one operator ("<<")
// whose second character could otherwise be taken for the start of a tag.
template <class Take> bool lex(std::string_view s, Take&& take) {
    enum class State { code, doc, listing };
    State state = State::code;
    std::size_t i = 0;
    const auto at = [&](std::string_view what) { return s.substr(i).starts_with(what); };
    const auto mark = [&](std::size_t n) {
        take(Token{Token::Kind::mark, s.substr(i, n)});
        i += n;
    };
    while (i < s.size()) {
        if (state == State::doc) {
            // Documentation is read a character at a time; only its tags count.
            if (s[i] != '<') {
                i = std::min(s.find('<', i), s.size());
            } else if (at("</mdoc>")) {
                i += 7;
                state = State::code;
            } else if (at("<equation>") || at("<metadata>")) {
                i += 10;
                state = State::code;
            } else if (at("<diagram>")) {
                i += 9;
                state = State::code;
            } else if (at("<listing")) {
                i += 8;
                state = State::listing;
            } else {
                ++i;
            }
            continue;
        }
        if (state == State::listing) {
            // A listing tag takes everything, quotes included, up to its "/>".
            const std::size_t end = s.find("/>", i);
            i = end == std::string_view::npos ? s.size() : end + 2;
            if (end != std::string_view::npos)
                state = State::doc;
            continue;
        }
        const char c = s[i];
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') {
            ++i;
        } else if (c == '/' && at("//")) {
            // A line comment ends at any line end the lexer knows: a line
            // feed or a carriage return alone ends it too.
            const std::size_t end = s.find_first_of("\r\n", i);
            i = end == std::string_view::npos ? s.size() : end + 1;
        } else if (c == '/' && at("/*")) {
            const std::size_t end = s.find("*/", i + 2);
            i = end == std::string_view::npos ? s.size() : end + 2;
        } else if (c == '"') {
            // A string ends at the next double quote, backslash or not. A quote
            // with none after it is a stray character and reading goes on.
            const std::size_t end = s.find('"', i + 1);
            if (end == std::string_view::npos) {
                mark(1);
            } else {
                take(Token{Token::Kind::text, s.substr(i + 1, end - i - 1)});
                i = end + 1;
            }
        } else if (c == '<') {
            // Closing tags of a documentation block's code parts switch back to
            // documentation wherever they stand.
            if (at("<mdoc>")) {
                i += 6;
                state = State::doc;
            } else if (at("</equation>") || at("</metadata>")) {
                i += 11;
                state = State::doc;
            } else if (at("</diagram>")) {
                i += 10;
                state = State::doc;
            } else {
                mark(at("<<") ? 2 : 1);
            }
        } else if (digit(c) || (c == '.' && i + 1 < s.size() && digit(s[i + 1]))) {
            std::size_t j = i;
            while (j < s.size() && digit(s[j]))
                ++j;
            if (j < s.size() && s[j] == '.')
                for (++j; j < s.size() && digit(s[j]);)
                    ++j;
            if (j < s.size() && (s[j] == 'e' || s[j] == 'E')) {
                std::size_t k = j + 1;
                if (k < s.size() && (s[k] == '+' || s[k] == '-'))
                    ++k;
                if (k < s.size() && digit(s[k])) {
                    while (k < s.size() && digit(s[k]))
                        ++k;
                    j = k;
                }
            }
            mark(j - i);
        } else if (letter(c) || c == '_') {
            // A name is underscores, a letter, then letters, digits and
            // underscores; an underscore without a letter after is a wire.
            std::size_t j = i;
            while (j < s.size() && s[j] == '_')
                ++j;
            if (j < s.size() && letter(s[j])) {
                while (j < s.size() && word_char(s[j]))
                    ++j;
                take(Token{Token::Kind::word, s.substr(i, j - i)});
                i = j;
            } else {
                mark(1);
            }
        } else {
            mark(1);
        }
    }
    return state != State::code;
}

bool is(const Token& t, Token::Kind kind, std::string_view value) {
    return t.kind == kind && t.value == value;
}

bool plain_file(std::string_view name) {
    if (name.empty() || name.starts_with('~') || name.find("://") != std::string_view::npos ||
        name.find('\\') != std::string_view::npos || name.find('\0') != std::string_view::npos)
        return false;
    const fs::path p{std::string(name)};
    if (p.is_absolute())
        return false;
    for (const fs::path& part : p)
        if (part == "..")
            return false;
    return true;
}

// The path with links resolved as far as it exists, without a trailing
// separator.
fs::path resolved(const fs::path& p) {
    std::error_code ec;
    fs::path r = fs::weakly_canonical(p, ec);
    if (ec)
        r = fs::absolute(p, ec).lexically_normal();
    if (!r.has_filename() && r.has_parent_path() && r != r.root_path())
        r = r.parent_path();
    return r;
}

bool inside(const fs::path& file, const fs::path& folder) {
    const auto [f, p] = std::mismatch(folder.begin(), folder.end(), file.begin(), file.end());
    return f == folder.end() && p != file.end();
}

// The library folder of the compiler's own installation: it looks for its
// faust program on PATH, as `which` does, and takes share/faust beside its
// folder.
std::optional<fs::path> own_library_folder() {
    const char* path = std::getenv("PATH");
    if (!path)
        return std::nullopt;
    std::string_view rest = path;
    for (;;) {
        const std::size_t colon = rest.find(':');
        const fs::path folder(std::string(rest.substr(0, colon)));
        std::error_code ec;
        const fs::path program = folder / "faust";
        if (!folder.empty() && fs::is_regular_file(program, ec) &&
            ::access(program.c_str(), X_OK) == 0)
            return resolved(folder).parent_path() / "share" / "faust";
        if (colon == std::string_view::npos)
            return std::nullopt;
        rest.remove_prefix(colon + 1);
    }
}

} // namespace

rovivev::Result<std::vector<std::string>, std::string> files_named(std::string_view source) {
    std::vector<std::string> names;
    bool refused = false;
    // How far a call has got: its word, then its opening bracket.
    enum class Call { none, word, bracket } call = Call::none;
    const bool open = lex(source, [&](const Token& t) {
        if (call == Call::bracket) {
            // Only a plain file name given as a string is accepted.
            if (t.kind == Token::Kind::text && plain_file(t.value))
                names.emplace_back(t.value);
            else
                refused = true;
            call = Call::none;
        } else if (call == Call::word && is(t, Token::Kind::mark, "(")) {
            call = Call::bracket;
        } else {
            const bool loads = is(t, Token::Kind::word, "import") ||
                               is(t, Token::Kind::word, "library") ||
                               is(t, Token::Kind::word, "component");
            call = loads ? Call::word : Call::none;
        }
    });
    if (open)
        return rovivev::fail(std::string(open_documentation));
    if (refused || call == Call::bracket)
        return rovivev::fail(std::string(outside_folders));
    return names;
}

Search Search::for_compile(const fs::path& folder, const fs::path& include) {
    Search s;
    std::error_code ec;
    const fs::path here = fs::current_path(ec);
    const std::optional<fs::path> own = own_library_folder();
    if (!ec)
        s.order.push_back(here);
    if (own)
        s.order.push_back(*own);
    s.order.insert(s.order.end(), {folder, include, "/usr/local/share/faust", "/usr/share/faust"});
    s.allowed = {folder, include, "/usr/local/share/faust", "/usr/share/faust"};
    if (own)
        s.allowed.push_back(*own);
    return s;
}

bool Search::allows(const fs::path& file) const {
    const fs::path f = resolved(file);
    return std::any_of(allowed.begin(), allowed.end(),
                       [&](const fs::path& folder) { return inside(f, resolved(folder)); });
}

rovivev::Result<std::vector<fs::path>, std::string> check_imports(std::string_view source,
                                                                  const Search& search) {
    std::vector<fs::path> reached;
    std::set<fs::path> seen;
    // The files being read, outermost first, with the names each of them
    // gives and how far through those the walk is. Kept on the heap, so that
    // a long chain of imports costs no stack.
    struct Open {
        std::string name; // as the file that imports it gives it; empty for the source
        std::vector<std::string> names;
        std::size_t next = 0;
    };
    std::vector<Open> open;
    // A problem met while reading the innermost file, with the chain of
    // files that led there.
    const auto inside = [&](std::string problem) {
        for (auto it = open.rbegin(); it != open.rend() && !it->name.empty(); ++it)
            problem = it->name + ": " + problem;
        return rovivev::fail(std::move(problem));
    };
    auto names = files_named(source);
    if (!names)
        return rovivev::fail(names.error());
    open.push_back({std::string(), std::move(*names)});
    while (!open.empty()) {
        Open& file = open.back();
        if (file.next == file.names.size()) {
            open.pop_back();
            continue;
        }
        const std::string name = file.names[file.next++];
        // The compiler opens the name in each folder in turn and reads the
        // first that opens.
        std::optional<std::pair<fs::path, std::string>> found;
        for (const fs::path& folder : search.order) {
            const fs::path p = folder / name;
            std::error_code ec;
            const fs::file_status st = fs::status(p, ec);
            if (ec || !fs::exists(st))
                continue;
            if (!fs::is_regular_file(st))
                return inside(name + " isn't a regular file");
            if (!search.allows(p))
                return inside(std::string(outside_folders));
            auto read = rovivev::read_regular(p, std::numeric_limits<std::uintmax_t>::max(), "");
            if (auto* text = std::get_if<0>(&read)) {
                found.emplace(p, std::move(*text));
                break;
            }
            // Replaced by something else since it was looked at.
            if (fs::exists(fs::status(p, ec)) && !fs::is_regular_file(p, ec))
                return inside(name + " isn't a regular file");
            // What this reader can't open, the compiler can't either.
        }
        if (!found || !seen.insert(resolved(found->first)).second)
            continue;
        reached.push_back(found->first);
        if (open.size() > deepest_imports)
            return rovivev::fail(std::string(too_deep));
        auto more = files_named(found->second);
        open.push_back({name, {}});
        if (!more)
            return inside(more.error());
        open.back().names = std::move(*more);
    }
    return reached;
}

} // namespace faust_host
