// Any bytes as a module's menu JSON: reading never crashes, and the tidied
// entries have no separator at either end of a list or twice in a row.
#include "native_host/menu.hpp"

#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

void require(bool ok) {
    if (!ok)
        std::abort();
}

void check_tidy(const std::vector<native_host::MenuEntry>& entries) {
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const bool separator = entries[i].kind == "separator";
        require(!separator ||
                (i > 0 && i + 1 < entries.size() && entries[i - 1].kind != "separator"));
        if (entries[i].items)
            check_tidy(*entries[i].items);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto entries =
        native_host::read_menu(std::string_view(reinterpret_cast<const char*>(data), size));
    check_tidy(native_host::tidy(entries));
    native_host::offers(entries);
    return 0;
}
