/*
 * Compile-time product name and version strings, one definition shared by all includers.
 */
#pragma once

namespace rovivev {

inline constexpr const char* product_name = "Kelvane Rivirav";
inline constexpr const char* product_version = "1.2.0";

} // namespace rovivev
