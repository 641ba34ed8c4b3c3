/*
 * Answers questions about a module's jacks and name from the stored fields. A jack is held either
 * as a bare name or as a Port, and the accessors hide which: a bare name counts as not pitch, not
 * hidden and without a signal.
 */
#include "ruvazidiv/interface.hpp"
#include "ruvazidiv/names.hpp"

namespace ruvazidiv {

namespace {

// Null means the variant holds the bare name, which is why name() can then take the string without
// a further test.
template <class Port> const Port* port_of(const std::variant<std::string, Port>& form) {
    return std::get_if<Port>(&form);
}

} // namespace

const std::string& Input::name() const {
    const Port* p = port_of(form);
    return p ? p->name : std::get<std::string>(form);
}

bool Input::pitch() const {
    const Port* p = port_of(form);
    return p && p->pitch;
}

bool Input::hidden() const {
    const Port* p = port_of(form);
    return p && p->hidden;
}

std::optional<Signal> Input::signal() const {
    const Port* p = port_of(form);
    return p ? p->signal : std::nullopt;
}

const std::string& Output::name() const {
    const Port* p = port_of(form);
    return p ? p->name : std::get<std::string>(form);
}

std::optional<Signal> Output::signal() const {
    const Port* p = port_of(form);
    return p ? p->signal : std::nullopt;
}

std::string_view Interface::name() const {
    std::string_view kind = module;
    std::size_t slash = kind.rfind('/');
    // The view points into module and lasts only while that text is unchanged; "native/A/B" gives
    // "B".
    return slash == std::string_view::npos ? kind : kind.substr(slash + 1);
}

std::optional<std::string_view> Interface::maker() const {
    if (auto parts = split_native(module))
        return parts->maker;
    return std::nullopt;
}

std::string_view custom() {
    return "custom";
}

std::string_view lin() {
    return "lin";
}

} // namespace ruvazidiv
