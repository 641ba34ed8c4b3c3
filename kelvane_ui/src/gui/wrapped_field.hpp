#pragma once

// The many-line text field: the text as the user typed it, with its cursor,
// selection and history of edits, and its lines wrapped at the field's width.
// Wrapping is only how the text is shown: the lines are places in the text,
// and nothing is added to it, so copying, cutting, undoing and what the field
// hands back are the typed text itself.

#include "gui/line_breaks.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kelvane_ui::gui {

using WidthOf = std::function<float(std::string_view)>;

// What edits changed in a text: its bytes [from, old_end) became the bytes
// [from, new_end) of the text after them; all before and after is as it was.
struct TextChange {
    std::size_t from = 0;
    std::size_t old_end = 0;
    std::size_t new_end = 0;

    // The change that this one and `next`, made after it, make together.
    TextChange then(const TextChange& next) const;
    bool operator==(const TextChange&) const = default;
};

// The lines a text is shown in: each holds the bytes [begin, end) of the
// text. Between two lines lies at most one byte, the space or tab a wrap took
// or a line feed; a word longer than a line is broken between two characters.
struct FieldLines {
    std::vector<LineSpan> lines; // at least one

    static FieldLines of(std::string_view text, float width, const WidthOf& width_of);
    // The lines of `text`, which `change` made of the text these lines were
    // laid out for: the lines are the same as `of` gives, but only those
    // around the change are laid out again.
    void follow(std::string_view text, const TextChange& change, float width,
                const WidthOf& width_of);
    // The line that shows the place. A place where a broken word goes on in
    // the next line shows at that line's start, or at the end of the line
    // before with `at_end`.
    std::size_t line_of(std::size_t place, bool at_end = false) const;
    // Whether the place is where a broken word goes on (shown at two places).
    bool splits_word_at(std::size_t place) const;
};

// The text and what the user does to it. Places are byte offsets at the
// starts of characters (or the text's end).
class FieldText {
public:
    FieldText() = default;
    explicit FieldText(std::string text);

    const std::string& text() const { return text_; }
    std::size_t cursor() const { return cursor_; }
    std::size_t anchor() const { return anchor_; }
    bool has_selection() const { return cursor_ != anchor_; }
    std::pair<std::size_t, std::size_t> selection() const;
    std::string selected() const;

    // The text was changed from outside: the field shows it from now on,
    // with its history gone.
    void reset(std::string text);

    // Moves the cursor; with `extend` the selection grows to it, else it
    // ends. The place is brought to a character's start inside the text.
    void move_to(std::size_t place, bool extend);
    void select_all();
    void select(std::size_t from, std::size_t to);

    // Edits; each is a step of its own in the history, except typing and
    // deleting letter by letter, which go on in one step.
    void type(std::string_view typed); // replaces the selection
    void paste(std::string_view pasted);
    void erase_back(bool word);
    void erase_forward(bool word);
    // The selected text, taken out of the text.
    std::string cut();
    bool undo();
    bool redo();

    // What the text's edits, undos and resets changed since the last call;
    // none when nothing did.
    std::optional<TextChange> take_change();
    // How many times the text has changed; equal counts, the same text.
    std::uint64_t edits() const { return edits_; }

    // Character and word places around a place.
    std::size_t next_char(std::size_t place) const;
    std::size_t prev_char(std::size_t place) const;
    std::size_t next_word(std::size_t place) const;
    std::size_t prev_word(std::size_t place) const;
    // The word (or run of spaces, or of other marks) around a place.
    std::pair<std::size_t, std::size_t> word_at(std::size_t place) const;

    static constexpr std::size_t history_steps = 100;

private:
    enum class Run { none, typing, erasing_back, erasing_forward };
    // One step of the history: the bytes `removed` at `at` became `inserted`;
    // the cursor and anchor before and after it.
    struct Step {
        std::size_t at = 0;
        std::string removed;
        std::string inserted;
        std::size_t cursor_before = 0, anchor_before = 0;
        std::size_t cursor_after = 0, anchor_after = 0;
    };
    // Replaces [from, to) with `with`, as a step of the history (or as more of
    // the last step, when it goes on with its run); the cursor ends after it.
    void edit(std::size_t from, std::size_t to, std::string_view with, Run run);
    bool restore(std::vector<Step>& from, std::vector<Step>& to, bool forward);
    void changed(std::size_t from, std::size_t old_end, std::size_t new_end);
    std::size_t char_start(std::size_t place) const;

    std::string text_;
    std::size_t cursor_ = 0;
    std::size_t anchor_ = 0;
    std::vector<Step> undo_;
    std::vector<Step> redo_;
    Run run_ = Run::none;
    std::size_t run_at_ = 0; // where the cursor stood after the run's last edit
    std::optional<TextChange> change_;
    std::uint64_t edits_ = 0;
};

} // namespace kelvane_ui::gui
