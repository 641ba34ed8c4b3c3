/*
 * Looks a kind's name up among the built-in kinds and runs that kind's maker; an unknown name
 * gives null.
 */
#include "rovivev/modules/create.hpp"

#include "modules/make.hpp"

namespace rovivev::modules {

module::Box create(std::string_view kind, const Context& ctx) {
    int index = spec::built_in_index(kind);
    if (index < 0)
        return nullptr;
    return maker_of(static_cast<std::size_t>(index))(static_cast<std::size_t>(index), ctx);
}

} // namespace rovivev::modules
