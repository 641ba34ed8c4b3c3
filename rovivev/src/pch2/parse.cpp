// Reading a .pch2 file and converting it in one call.

#include "rovivev/pch2/pch2.hpp"

namespace rovivev::patch {

Result<pch2::Converted, LoadError> parse_pch2(std::span<const std::uint8_t> bytes,
                                              std::string_view name) {
    auto file = pch2::read(bytes);
    if (!file)
        return fail(file.error());
    return file->to_patch(name);
}

} // namespace rovivev::patch
