/*
 * Builds the library's errors about files and turns an error of each kind into the sentence the
 * user reads.
 */
#include "kelplugin/library/error.hpp"

#include "kelplugin/text.hpp"

namespace kelplugin::library {

Error Error::file(const std::filesystem::path& path, std::error_code why) {
    return file(path, why.message());
}

// Joins path and reason with a colon; text() puts its own opening in front of the detail.
Error Error::file(const std::filesystem::path& path, std::string_view why) {
    return write_failed(shown(path) + ": " + std::string(why));
}

// For a refusal the service's own message is shown unchanged.
std::string Error::text() const {
    switch (kind) {
    case Kind::unreachable:
        return "Couldn't reach the Community Library at " + std::string(site) +
               ". Check the internet connection and try again.";
    case Kind::signed_out:
        return "Sign in to " + std::string(site) + " first (you were signed out).";
    case Kind::refused:
        return detail;
    case Kind::unreadable:
        return "The Community Library answered in a way this version doesn't understand. Try "
               "updating the plugin.";
    case Kind::incomplete:
        return detail + " didn't arrive whole. Try again.";
    case Kind::write_failed:
        return "Couldn't write the files: " + detail;
    }
    // Reached only if `kind` holds a value outside the enumeration.
    return {};
}

// File names may hold bytes that aren't UTF-8, so they are converted before being shown.
std::string named(const std::filesystem::path& path) {
    return text::lossy_utf8(path.filename().native());
}

std::string shown(const std::filesystem::path& path) {
    return text::lossy_utf8(path.native());
}

} // namespace kelplugin::library
