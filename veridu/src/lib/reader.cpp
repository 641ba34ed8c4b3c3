/*
 * Parses markup into a tree of Node in one forward pass. Reader::run looks at what stands at i_
 * and hands it to the matching step, which moves i_ past what it has read. Open elements wait on a
 * stack and are attached to their parent when they close. Broken tags end the reading with an
 * error text, while comments, instructions and declarations are skipped.
 */
#include "veridu/limits.hpp"
#include "veridu/svg.hpp"
#include "veridu/text.hpp"

namespace veridu {
namespace {

// The pattern must contain "{}": std::string::replace throws when given the npos of a failed find.
std::string tagged(const char* pattern, const std::string& name) {
    std::string out(pattern);
    out.replace(out.find("{}"), 2, name);
    return out;
}

// Past the next `closing` at or after `from`, or the end of the text.
std::size_t past(std::string_view t, std::size_t from, std::string_view closing) {
    std::size_t at = t.find(closing, from);
    return at == std::string_view::npos ? t.size() : at + closing.size();
}

class Reader {
public:
    Reader(std::string_view text, std::size_t most_elements)
        : t_(text), most_elements_(most_elements) {
        // A nameless node at the bottom of the stack gathers the top-level elements and is what
        // run returns. It must stay there, as close needs a parent to attach to.
        open_.emplace_back();
    }

    Result<Node> run() {
        while (i_ < t_.size()) {
            if (t_[i_] != '<') {
                std::size_t lt = t_.find('<', i_);
                if (lt == std::string_view::npos)
                    lt = t_.size();
                // Plain text goes to the innermost open element with its escapes decoded, whereas
                // a CDATA section is added as it stands.
                open_.back().text += unescaped(t_.substr(i_, lt - i_));
                i_ = lt;
                continue;
            }
            std::string_view rest = t_.substr(i_);
            // The order of these tests matters: a comment and a CDATA section also begin like a
            // declaration, so they have to be recognised first.
            if (rest.starts_with("<!--")) {
                i_ = past(t_, i_, "-->");
            } else if (rest.starts_with("<![CDATA[")) {
                std::size_t end = t_.find("]]>", i_);
                std::size_t stop = end == std::string_view::npos ? t_.size() : end;
                open_.back().text.append(t_.substr(i_ + 9, stop > i_ + 9 ? stop - i_ - 9 : 0));
                i_ = end == std::string_view::npos ? t_.size() : end + 3;
            } else if (rest.starts_with("<?")) {
                i_ = past(t_, i_, "?>");
            } else if (rest.starts_with("<!")) {
                declaration();
            } else if (rest.starts_with("</")) {
                std::size_t gt = t_.find('>', i_);
                if (gt == std::string_view::npos)
                    return fail(std::string("an end tag isn't closed"));
                // With just the bottom node left there is nothing to close. Otherwise an end tag
                // closes the innermost element, and its name isn't compared.
                if (open_.size() == 1)
                    return fail(std::string("an end tag without its start"));
                close();
                i_ = gt + 1;
            } else if (auto error = start_tag(); !error.empty()) {
                return fail(std::move(error));
            }
        }
        // Elements still open when the text ends are closed here, not refused.
        while (open_.size() > 1)
            close();
        return std::move(open_.front());
    }

private:
    void close() {
        // The node is moved out before the pop destroys its slot; after the pop, the back of the
        // stack is its parent.
        Node top = std::move(open_.back());
        open_.pop_back();
        open_.back().children.push_back(std::move(top));
    }

    // A ">" inside square brackets doesn't end the declaration, so a DOCTYPE with an internal
    // subset is skipped as one piece. If no end is found, the rest of the text is skipped.
    void declaration() {
        int depth = 0;
        for (std::size_t j = i_; j < t_.size(); ++j) {
            if (t_[j] == '[')
                ++depth;
            else if (t_[j] == ']')
                --depth;
            else if (t_[j] == '>' && depth < 1) {
                i_ = j + 1;
                return;
            }
        }
        i_ = t_.size();
    }

    // j must lie inside the text; the callers test that first.
    bool name_end(std::size_t j) const {
        return t_[j] == '/' || t_[j] == '>' || white_at(t_, j) > 0;
    }

    // Reads one start tag; gives an error text or an empty string.
    std::string start_tag() {
        std::size_t j = i_ + 1;
        while (j < t_.size() && !name_end(j))
            ++j;
        if (++elements_ > most_elements_)
            return too_many_elements(most_elements_);
        std::string_view tag = t_.substr(i_ + 1, j - i_ - 1);
        // The namespace prefix is cut from element names, so "svg:rect" becomes "rect". Attribute
        // names keep theirs.
        std::size_t colon = tag.rfind(':');
        Node node;
        node.name = std::string(colon == std::string_view::npos ? tag : tag.substr(colon + 1));
        i_ = j;
        for (;;) {
            while (std::size_t n = white_at(t_, i_))
                i_ += n;
            if (i_ >= t_.size())
                return tagged("the tag <{}> isn't closed", node.name);
            std::string_view rest = t_.substr(i_);
            if (rest.starts_with("/>")) {
                open_.back().children.push_back(std::move(node));
                i_ += 2;
                return {};
            }
            if (rest[0] == '>') {
                open_.push_back(std::move(node));
                i_ += 1;
                return {};
            }
            // The first of "=", "/" and ">" tells an attribute from a bare word.
            // It is searched for again only once the reading has passed it, so a
            // tag of many bare words stays linear.
            if (mark_ < i_ || mark_ == std::string_view::npos) {
                mark_ = t_.find_first_of("=/>", i_);
                // Storing the size instead of npos records that no mark is left; npos would start
                // the search again for every further word.
                if (mark_ == std::string_view::npos)
                    mark_ = t_.size();
            }
            std::size_t eq = mark_ - i_;
            if (mark_ == t_.size() || rest[eq] != '=') {
                // Skips a bare word or a stray slash. k starts one past i_, so the loop advances
                // even on a single character.
                std::size_t k = i_ + 1;
                if (t_[i_] != '/')
                    while (k < t_.size() && !name_end(k))
                        ++k;
                i_ = k;
                continue;
            }
            std::string key(trimmed(rest.substr(0, eq)));
            std::size_t v = i_ + eq + 1;
            while (std::size_t n = white_at(t_, v))
                v += n;
            if (v >= t_.size() || (t_[v] != '"' && t_[v] != '\''))
                return tagged("an attribute of <{}> isn't quoted", node.name);
            // The value runs to the same quote that opened it, so it may hold the other kind, and
            // a ">" inside it doesn't end the tag.
            std::size_t close = t_.find(t_[v], v + 1);
            if (close == std::string_view::npos)
                return tagged("an attribute of <{}> isn't closed", node.name);
            node.attributes.emplace_back(std::move(key),
                                         unescaped(t_.substr(v + 1, close - v - 1)));
            i_ = close + 1;
        }
    }

    std::string_view t_;
    std::size_t i_ = 0;
    std::size_t mark_ = std::string_view::npos; // the next "=", "/" or ">" at or after i_
    // Outermost first, with the innermost open element at the back; text and new children go to
    // that one.
    std::vector<Node> open_;
    std::size_t most_elements_;
    // Counts start tags, self-closing ones included. Reaching most_elements_ is allowed, one more
    // is an error.
    std::size_t elements_ = 0;
};

} // namespace

Result<Node> read_markup(std::string_view text, std::size_t most_elements) {
    return Reader(text, most_elements).run();
}

} // namespace veridu
