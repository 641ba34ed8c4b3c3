#pragma once

// Kinds from module packages and bundles: made from the header alone, their
// library read, checked, copied and opened the first time something needs it.

#include "native_host/native.hpp"

#include "ruvazidiv/package.hpp"
#include "ruvazidiv/verify.hpp"

#include <filesystem>
#include <span>

namespace native_host {

// The kind of one package (index 0 for a package file, its place in a
// bundle), or why it makes none. Reads nothing beyond the given index.
Outcome<std::shared_ptr<Native>> listed(const ruvazidiv::PackageIndex& package,
                                        const std::filesystem::path& path, std::size_t index,
                                        std::span<const ruvazidiv::TrustedKey> keys,
                                        bool developer);

// Opens the library a packaged kind was listed with, checking that it is
// still that build and that its bytes and interface are what was listed.
Outcome<std::shared_ptr<const Library>> open_packaged(const Later& later,
                                                      const ruvazidiv::Interface& listed);

} // namespace native_host
