#pragma once

// Sessions a test hands the plug-in as a host's saved state: a patch's bytes
// as the record lists them, the plug-in's envelope around a record, and
// whether scripts can compile here.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace kel_vst3_test {

// A patch's text as the saved record lists its bytes: 123,34,...
inline std::string byte_list(const std::string& text) {
    std::string list;
    for (std::size_t i = 0; i < text.size(); ++i)
        list += (i ? "," : "") + std::to_string(static_cast<unsigned char>(text[i]));
    return list;
}

// The plug-in's state with the parameters of `saved`, another state of its
// own, and `record` in place of its record.
inline std::vector<std::uint8_t> envelope(const std::vector<std::uint8_t>& saved,
                                          const std::string& record) {
    std::vector<std::uint8_t> blob(saved.begin(), saved.begin() + 20 + 12 * 26);
    for (int i = 0; i < 8; ++i)
        blob.push_back(static_cast<std::uint8_t>(record.size() >> (8 * i)));
    blob.insert(blob.end(), record.begin(), record.end());
    blob.insert(blob.end(), 8, 0);
    return blob;
}

// A record whose kept patch is `patch`, from the file `path`.
inline std::string record_of(const std::string& patch, const std::string& path) {
    return R"({"patch":{"path":")" + path + R"(","bytes":[)" + byte_list(patch) + "]}}";
}

inline bool faust_installed() {
    namespace fs = std::filesystem;
    return fs::exists("/usr/lib/x86_64-linux-gnu/libfaust.so.2") ||
           fs::exists("/usr/local/lib/libfaust.so.2") || fs::exists("/usr/lib/libfaust.so.2");
}

} // namespace kel_vst3_test
