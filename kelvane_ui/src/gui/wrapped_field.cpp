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
    text_ = std::move(text);
    cursor_ = char_start(cursor_);
    anchor_ = char_start(anchor_);
    undo_.clear();
    redo_.clear();
    run_ = Run::none;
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

// Keeps the text as it is before an edit as a step of the history, unless the
// edit goes on with the run of the one before.
void FieldText::remember(Run run) {
    if (run != Run::none && run == run_ && cursor_ == run_at_ && !has_selection())
        return;
    undo_.push_back({text_, cursor_, anchor_});
    if (undo_.size() > history_steps)
        undo_.erase(undo_.begin());
    redo_.clear();
}

void FieldText::replace_selection(std::string_view with) {
    const auto [from, to] = selection();
    text_.replace(from, to - from, with);
    cursor_ = anchor_ = from + with.size();
}

void FieldText::erase(std::size_t from, std::size_t to) {
    text_.erase(from, to - from);
    cursor_ = anchor_ = from;
}

void FieldText::type(std::string_view typed) {
    const std::string s = field_characters(typed);
    if (s.empty())
        return;
    // A line feed ends the run of typing, and so does replacing a selection.
    const bool line = s.find('\n') != std::string::npos;
    remember(line || has_selection() ? Run::none : Run::typing);
    replace_selection(s);
    run_ = line ? Run::none : Run::typing;
    run_at_ = cursor_;
}

void FieldText::paste(std::string_view pasted) {
    const std::string s = field_characters(pasted);
    if (s.empty() && !has_selection())
        return;
    remember(Run::none);
    replace_selection(s);
    run_ = Run::none;
}

void FieldText::erase_back(bool word) {
    if (has_selection()) {
        remember(Run::none);
        replace_selection({});
        run_ = Run::none;
        return;
    }
    if (cursor_ == 0)
        return;
    const Run run = word ? Run::none : Run::erasing_back;
    remember(run);
    erase(word ? prev_word(cursor_) : prev_char(cursor_), cursor_);
    run_ = run;
    run_at_ = cursor_;
}

void FieldText::erase_forward(bool word) {
    if (has_selection()) {
        remember(Run::none);
        replace_selection({});
        run_ = Run::none;
        return;
    }
    if (cursor_ >= text_.size())
        return;
    const Run run = word ? Run::none : Run::erasing_forward;
    remember(run);
    erase(cursor_, word ? next_word(cursor_) : next_char(cursor_));
    run_ = run;
    run_at_ = cursor_;
}

std::string FieldText::cut() {
    if (!has_selection())
        return {};
    std::string out = selected();
    remember(Run::none);
    replace_selection({});
    run_ = Run::none;
    return out;
}

bool FieldText::undo() {
    return restore(undo_, redo_);
}

bool FieldText::redo() {
    return restore(redo_, undo_);
}

// The last step of `from` becomes the text, and the text now a step of `to`.
bool FieldText::restore(std::vector<Step>& from, std::vector<Step>& to) {
    if (from.empty())
        return false;
    to.push_back({text_, cursor_, anchor_});
    Step s = std::move(from.back());
    from.pop_back();
    text_ = std::move(s.text);
    cursor_ = s.cursor;
    anchor_ = s.anchor;
    run_ = Run::none;
    return true;
}

} // namespace kelvane_ui::gui
