#pragma once

// The one error of the community library code: what the panels show the user,
// unchanged. Refusals carry a code that callers use to recognise them.

#include <cerrno>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace kelplugin::library {

// The service's site, named in the messages about reaching it.
inline constexpr std::string_view site = "kelvane.com";

struct Error {
    enum class Kind { unreachable, signed_out, refused, unreadable, incomplete, write_failed };

    Kind kind = Kind::unreadable;
    std::string code;   // refused only
    std::string detail; // refused: the message; incomplete: the path; write_failed: the reason

    static Error unreachable() { return {Kind::unreachable, {}, {}}; }
    static Error signed_out() { return {Kind::signed_out, {}, {}}; }
    static Error unreadable() { return {Kind::unreadable, {}, {}}; }
    static Error refused(std::string code, std::string message) {
        return {Kind::refused, std::move(code), std::move(message)};
    }
    static Error incomplete(std::string path) { return {Kind::incomplete, {}, std::move(path)}; }
    static Error write_failed(std::string reason) {
        return {Kind::write_failed, {}, std::move(reason)};
    }
    // "{path}: {the system's words}" for a failed file operation.
    static Error file(const std::filesystem::path& path, std::error_code why);
    static Error file(const std::filesystem::path& path, std::string_view why);

    bool refused_with(std::string_view c) const { return kind == Kind::refused && code == c; }
    // The sentence for the user.
    std::string text() const;

    bool operator==(const Error&) const = default;
};

// The last component of a path as text (invalid UTF-8 replaced); empty when
// there is none.
std::string named(const std::filesystem::path& path);
// The whole path as text, invalid UTF-8 replaced.
std::string shown(const std::filesystem::path& path);

} // namespace kelplugin::library
