#pragma once

// Platform tags: the short texts that name the system and processor a native
// module build is made for.

#include <string_view>

namespace ruvazidiv {

// The tag of the platform this build runs on: "linux-x64".
std::string_view platform();
// The display name of a tag ("Linux" for "linux-x64"); "another platform" for a
// text that is not exactly one of the five known tags.
std::string_view platform_name(std::string_view tag);

} // namespace ruvazidiv
