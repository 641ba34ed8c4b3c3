#include "gui_host/editor/compose.hpp"

#include "kelplugin/log.hpp"

#include <xkbcommon/xkbcommon-compose.h>
#include <xkbcommon/xkbcommon.h>

#include <cstdlib>
#include <utility>

namespace gui_host::editor {

namespace {

using Table = std::shared_ptr<xkb_compose_table>;

// The locale whose table the desktop's fields read, as the environment names it.
std::string locale_named() {
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0')
            return value;
    }
    return "C";
}

template <class Make> Table table_of(Make&& make) {
    xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_DEFAULT_INCLUDES);
    if (context == nullptr)
        return nullptr;
    xkb_compose_table* table = make(context);
    xkb_context_unref(context); // the table keeps what it needs of it
    return table == nullptr ? nullptr : Table(table, xkb_compose_table_unref);
}

// The text of a keysym without control characters.
std::string printable(std::string text) {
    std::erase_if(text, [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u < 0x20 || u == 0x7f;
    });
    return text;
}

std::string text_of(xkb_keysym_t keysym) {
    char buf[16] = {};
    const int n = xkb_keysym_to_utf8(keysym, buf, sizeof buf);
    return n > 1 ? std::string(buf, static_cast<std::size_t>(n - 1)) : std::string();
}

} // namespace

struct Composer::State {
    Table table;
    xkb_compose_state* state = nullptr;

    explicit State(Table t)
        : table(std::move(t)),
          state(xkb_compose_state_new(table.get(), XKB_COMPOSE_STATE_NO_FLAGS)) {}
    ~State() {
        if (state != nullptr)
            xkb_compose_state_unref(state);
    }
    State(const State&) = delete;
    State& operator=(const State&) = delete;
};

Composer Composer::for_locale() {
    // A locale without a table of its own composes by the common one, as
    // the toolkits' fields still compose there.
    static const Table shared = [] {
        const std::string locale = locale_named();
        for (const std::string& name : {locale, std::string("C")}) {
            if (Table t = table_of([&](xkb_context* c) {
                    return xkb_compose_table_new_from_locale(c, name.c_str(),
                                                             XKB_COMPOSE_COMPILE_NO_FLAGS);
                }))
                return t;
        }
        kelplugin::log_line("Warning: no compose table for the locale \"" + locale +
                            "\": dead keys type their own marks");
        return Table();
    }();
    Composer c;
    if (shared)
        c.state_ = std::make_unique<State>(shared);
    return c;
}

Composer Composer::from_text(std::string_view compose_file) {
    Composer c;
    if (Table t = table_of([&](xkb_context* context) {
            return xkb_compose_table_new_from_buffer(
                context, compose_file.data(), compose_file.size(), "C", XKB_COMPOSE_FORMAT_TEXT_V1,
                XKB_COMPOSE_COMPILE_NO_FLAGS);
        }))
        c.state_ = std::make_unique<State>(std::move(t));
    return c;
}

Composer::Composer() = default;
Composer::Composer(Composer&&) noexcept = default;
Composer& Composer::operator=(Composer&&) noexcept = default;
Composer::~Composer() = default;

bool Composer::composes() const {
    return state_ != nullptr && state_->state != nullptr;
}

Composed Composer::press(std::uint32_t keysym, bool outside_text) {
    if (!composes() || keysym == XKB_KEY_NoSymbol)
        return {};
    xkb_compose_state* s = state_->state;
    if (outside_text) {
        xkb_compose_state_reset(s);
        return {};
    }
    // Modifier keys leave a sequence as it is.
    if (xkb_compose_state_feed(s, keysym) == XKB_COMPOSE_FEED_IGNORED)
        return {};
    switch (xkb_compose_state_get_status(s)) {
    case XKB_COMPOSE_COMPOSING:
        return {Composed::Text::none};
    case XKB_COMPOSE_COMPOSED: {
        std::string text(static_cast<std::size_t>(xkb_compose_state_get_utf8(s, nullptr, 0)), '\0');
        xkb_compose_state_get_utf8(s, text.data(), text.size() + 1);
        if (text.empty())
            text = text_of(xkb_compose_state_get_one_sym(s));
        xkb_compose_state_reset(s);
        text = printable(std::move(text));
        if (text.empty())
            return {Composed::Text::none};
        return {Composed::Text::composed, std::move(text)};
    }
    case XKB_COMPOSE_CANCELLED:
        // The character that doesn't go on with the sequence types nothing,
        // as X's own input method has it; a key without one (Escape closing a
        // menu) does what it does alone.
        xkb_compose_state_reset(s);
        if (keysym == XKB_KEY_BackSpace)
            return {Composed::Text::none, {}, false};
        if (printable(text_of(keysym)).empty())
            return {};
        return {Composed::Text::none};
    case XKB_COMPOSE_NOTHING:
    default:
        return {};
    }
}

void Composer::reset() {
    if (composes())
        xkb_compose_state_reset(state_->state);
}

} // namespace gui_host::editor
