#include "rovivev/manifest.hpp"

#include "rovivev/spec/table.hpp"

namespace rovivev::manifest {

const spec::Spec* built_in(std::string_view kind) {
    for (const spec::Spec* s : spec::built_in_table())
        if (s->kind == kind)
            return s;
    for (const spec::Spec& s : native_fallbacks())
        if (s.kind == kind)
            return &s;
    return nullptr;
}

// Until the run-time registry exists, every kind is a built-in one.
const spec::Spec* spec(std::string_view kind) {
    return built_in(kind);
}

std::span<const spec::Spec> native_fallbacks() {
    return {};
}

} // namespace rovivev::manifest

namespace rovivev::external {

std::optional<std::string_view> renamed(std::string_view) {
    return std::nullopt;
}

} // namespace rovivev::external
