#pragma once

// The system clipboard as another program sees it, through xclip.

#include <cstdio>
#include <string>

namespace window_tests {

// What `xclip -o` prints with the arguments; empty when the owner doesn't
// answer within 10 s.
inline std::string xclip_out(const std::string& args) {
    std::string out;
    if (FILE* p = ::popen(("timeout 10 xclip -o " + args + " 2>/dev/null").c_str(), "r")) {
        char buf[65536];
        for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;)
            out.append(buf, n);
        ::pclose(p);
    }
    return out;
}

// Hands `bytes` to `xclip -i` for the clipboard (as the target `type`, when
// given), which serves them from the background once the process it leaves
// behind has taken the clipboard: a moment after this returns. xclip sends
// its bytes whatever target is asked for. Whether xclip took them.
inline bool xclip_in(const std::string& bytes, const std::string& type = "") {
    const std::string as = type.empty() ? "" : " -t " + type;
    FILE* p = ::popen(("xclip -i -selection clipboard" + as + " >/dev/null 2>&1").c_str(), "w");
    if (p == nullptr)
        return false;
    std::fwrite(bytes.data(), 1, bytes.size(), p);
    return ::pclose(p) == 0;
}

} // namespace window_tests
