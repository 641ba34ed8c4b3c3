#include "gui/wrapped_field.hpp"

#include "gui/field_characters.hpp"

#include <algorithm>

namespace kelvane_ui::gui {

namespace {

bool continues_char(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// What a character is for word moves: spaces, line feeds, letters and digits
// (every character beyond ASCII counts as one), other marks.
enum class Kind { space, line_feed, word, mark };

Kind kind_of(char c) {
    const auto u = static_cast<unsigned char>(c);
    if (c == ' ' || c == '\t')
        return Kind::space;
    if (c == '\n')
        return Kind::line_feed;
    if (u >= 0x80 || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
        c == '_')
        return Kind::word;
    return Kind::mark;
}

bool blank(Kind k) {
    return k == Kind::space || k == Kind::line_feed;
}

} // namespace

FieldLines FieldLines::of(std::string_view text, float width, const WidthOf& width_of) {
    return {break_lines(text, width, width_of, true)};
}

TextChange TextChange::then(const TextChange& next) const {
    // Where the text after both begins to be as it was, in the text between.
    const std::size_t same = std::max(new_end, next.old_end);
    return {std::min(from, next.from), old_end + (same - new_end),
            next.new_end + (same - next.old_end)};
}

// A line's place depends on the text from its start up to the end of the
// word that begins the next line (where it saw that word didn't fit), or up
// to the line feed that ends it. The lines whose words all end before the
// change stay; the ones after are laid out again until one begins where a
// line began before, after the change: from there on all is as it was.
void FieldLines::follow(std::string_view text, const TextChange& change, float width,
                        const WidthOf& width_of) {
    const auto is_blank = [](char c) { return c == ' ' || c == '\t' || c == '\n'; };
    std::size_t r = line_of(change.from);
    // Whether the word beginning line r ends before the change.
    bool word_ends = false;
    std::size_t scanned = change.from;
    while (r > 0) {
        const std::size_t begin = lines[r].begin;
        word_ends =
            word_ends || std::any_of(text.begin() + static_cast<std::ptrdiff_t>(begin),
                                     text.begin() + static_cast<std::ptrdiff_t>(scanned), is_blank);
        scanned = begin;
        const std::size_t before_end = lines[r - 1].end;
        if (word_ends || (before_end < begin && text[before_end] == '\n'))
            break;
        --r;
    }
    const auto shift = [&](std::size_t place) { return place - change.old_end + change.new_end; };
    std::vector<LineSpan> out(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(r));
    std::size_t resume = lines.size();
    break_lines_from(text, lines[r].begin, width, width_of, true, [&](const LineSpan& l) {
        if (l.begin >= change.new_end) {
            const std::size_t was = l.begin - change.new_end + change.old_end;
            const auto old = std::lower_bound(
                lines.begin() + static_cast<std::ptrdiff_t>(r), lines.end(), was,
                [](const LineSpan& line, std::size_t p) { return line.begin < p; });
            if (old != lines.end() && old->begin == was) {
                resume = static_cast<std::size_t>(old - lines.begin());
                return false;
            }
        }
        out.push_back(l);
        return true;
    });
    for (std::size_t i = resume; i < lines.size(); ++i)
        out.push_back({shift(lines[i].begin), shift(lines[i].end)});
    lines = std::move(out);
}

std::size_t FieldLines::line_of(std::size_t place, bool at_end) const {
    const auto after =
        std::upper_bound(lines.begin(), lines.end(), place,
                         [](std::size_t p, const LineSpan& l) { return p < l.begin; });
    std::size_t i =
        after == lines.begin() ? 0 : static_cast<std::size_t>(after - lines.begin()) - 1;
    if (at_end && i > 0 && lines[i].begin == place && lines[i - 1].end == place)
        --i;
    return i;
}

bool FieldLines::splits_word_at(std::size_t place) const {
    const std::size_t i = line_of(place);
    return i > 0 && lines[i].begin == place && lines[i - 1].end == place;
}

FieldText::FieldText(std::string text) : text_(std::move(text)) {}

std::pair<std::size_t, std::size_t> FieldText::selection() const {
    return {std::min(cursor_, anchor_), std::max(cursor_, anchor_)};
}

std::string FieldText::selected() const {
    const auto [from, to] = selection();
    return text_.substr(from, to - from);
}

void FieldText::reset(std::string text) {
    changed(0, text_.size(), text.size());
    text_ = std::move(text);
    cursor_ = char_start(cursor_);
    anchor_ = char_start(anchor_);
    undo_.clear();
    redo_.clear();
    run_ = Run::none;
}

std::optional<TextChange> FieldText::take_change() {
    return std::exchange(change_, std::nullopt);
}

void FieldText::changed(std::size_t from, std::size_t old_end, std::size_t new_end) {
    ++edits_;
    const TextChange c{from, old_end, new_end};
    change_ = change_ ? change_->then(c) : c;
}

std::size_t FieldText::char_start(std::size_t place) const {
    place = std::min(place, text_.size());
    while (place > 0 && place < text_.size() && continues_char(text_[place]))
        --place;
    return place;
}

std::size_t FieldText::next_char(std::size_t place) const {
    if (place >= text_.size())
        return text_.size();
    ++place;
    while (place < text_.size() && continues_char(text_[place]))
        ++place;
    return place;
}

std::size_t FieldText::prev_char(std::size_t place) const {
    place = std::min(place, text_.size());
    if (place == 0)
        return 0;
    --place;
    while (place > 0 && continues_char(text_[place]))
        --place;
    return place;
}

// To the end of the next word: past blanks, then past characters of the
// first one's kind.
std::size_t FieldText::next_word(std::size_t place) const {
    std::size_t p = std::min(place, text_.size());
    while (p < text_.size() && blank(kind_of(text_[p])))
        p = next_char(p);
    if (p >= text_.size())
        return p;
    const Kind k = kind_of(text_[p]);
    while (p < text_.size() && kind_of(text_[p]) == k)
        p = next_char(p);
    return p;
}

// To the start of the word before.
std::size_t FieldText::prev_word(std::size_t place) const {
    std::size_t p = std::min(place, text_.size());
    while (p > 0 && blank(kind_of(text_[prev_char(p)])))
        p = prev_char(p);
    if (p == 0)
        return 0;
    const Kind k = kind_of(text_[prev_char(p)]);
    while (p > 0 && kind_of(text_[prev_char(p)]) == k)
        p = prev_char(p);
    return p;
}

std::pair<std::size_t, std::size_t> FieldText::word_at(std::size_t place) const {
    std::size_t p = char_start(place);
    if (text_.empty())
        return {0, 0};
    // At the end of a word (or of the text) the word before is meant.
    if (p == text_.size() ||
        (p > 0 && blank(kind_of(text_[p])) && !blank(kind_of(text_[prev_char(p)]))))
        p = prev_char(p);
    const Kind k = kind_of(text_[p]);
    if (k == Kind::line_feed)
        return {p, next_char(p)};
    std::size_t from = p;
    while (from > 0 && kind_of(text_[prev_char(from)]) == k)
        from = prev_char(from);
    std::size_t to = next_char(p);
    while (to < text_.size() && kind_of(text_[to]) == k)
        to = next_char(to);
    return {from, to};
}

void FieldText::move_to(std::size_t place, bool extend) {
    cursor_ = char_start(place);
    if (!extend)
        anchor_ = cursor_;
    run_ = Run::none;
}

void FieldText::select_all() {
    select(0, text_.size());
}

void FieldText::select(std::size_t from, std::size_t to) {
    anchor_ = char_start(from);
    cursor_ = char_start(to);
    run_ = Run::none;
}

// An edit goes on with the step before when it goes on with its run from
// where the run's last edit left the cursor.
void FieldText::edit(std::size_t from, std::size_t to, std::string_view with, Run run) {
    const bool goes_on =
        run != Run::none && run == run_ && cursor_ == run_at_ && !has_selection() && !undo_.empty();
    const std::string_view gone = std::string_view(text_).substr(from, to - from);
    if (goes_on) {
        Step& s = undo_.back();
        if (run == Run::typing) {
            s.inserted += with;
        } else if (run == Run::erasing_back) {
            s.removed.insert(0, gone);
            s.at = from;
        } else {
            s.removed += gone;
        }
    } else {
        undo_.push_back({from, std::string(gone), std::string(with), cursor_, anchor_, 0, 0});
        if (undo_.size() > history_steps)
            undo_.erase(undo_.begin());
    }
    redo_.clear();
    text_.replace(from, to - from, with);
    cursor_ = anchor_ = from + with.size();
    changed(from, to, cursor_);
    undo_.back().cursor_after = undo_.back().anchor_after = cursor_;
    run_ = run;
    run_at_ = cursor_;
}

void FieldText::type(std::string_view typed) {
    const std::string s = field_characters(typed);
    if (s.empty())
        return;
    // A line feed ends the run of typing, and so does replacing a selection.
    const bool line = s.find('\n') != std::string::npos;
    const auto [from, to] = selection();
    edit(from, to, s, line ? Run::none : Run::typing);
}

void FieldText::paste(std::string_view pasted) {
    const std::string s = field_characters(pasted);
    if (s.empty() && !has_selection())
        return;
    const auto [from, to] = selection();
    edit(from, to, s, Run::none);
}

void FieldText::erase_back(bool word) {
    if (has_selection()) {
        const auto [from, to] = selection();
        edit(from, to, {}, Run::none);
        return;
    }
    if (cursor_ == 0)
        return;
    edit(word ? prev_word(cursor_) : prev_char(cursor_), cursor_, {},
         word ? Run::none : Run::erasing_back);
}

void FieldText::erase_forward(bool word) {
    if (has_selection()) {
        const auto [from, to] = selection();
        edit(from, to, {}, Run::none);
        return;
    }
    if (cursor_ >= text_.size())
        return;
    edit(cursor_, word ? next_word(cursor_) : next_char(cursor_), {},
         word ? Run::none : Run::erasing_forward);
}

std::string FieldText::cut() {
    if (!has_selection())
        return {};
    std::string out = selected();
    const auto [from, to] = selection();
    edit(from, to, {}, Run::none);
    return out;
}

bool FieldText::undo() {
    return restore(undo_, redo_, false);
}

bool FieldText::redo() {
    return restore(redo_, undo_, true);
}

// The last step of `from` is taken back (or made again, `forward`) and
// becomes a step of `to`.
bool FieldText::restore(std::vector<Step>& from, std::vector<Step>& to, bool forward) {
    if (from.empty())
        return false;
    Step s = std::move(from.back());
    from.pop_back();
    const std::string& gone = forward ? s.removed : s.inserted;
    const std::string& now = forward ? s.inserted : s.removed;
    text_.replace(s.at, gone.size(), now);
    changed(s.at, s.at + gone.size(), s.at + now.size());
    cursor_ = forward ? s.cursor_after : s.cursor_before;
    anchor_ = forward ? s.anchor_after : s.anchor_before;
    run_ = Run::none;
    to.push_back(std::move(s));
    return true;
}

} // namespace kelvane_ui::gui
