#include "kelvane_module/abi.hpp"

#include <utility>

namespace kelvane_module::abi {

std::uint32_t kelvane_module_abi() noexcept {
    return KELVANE_MODULE_ABI_VERSION;
}

const char* give(std::string& kept_text, std::optional<std::string> text) {
    if (!text)
        return nullptr;
    // Swapped, not assigned: the previous string is released here even when
    // the new one would fit into its buffer.
    std::string fresh = without_nuls(std::move(*text));
    kept_text.swap(fresh);
    return kept_text.c_str();
}

std::string spec_text(Spec (*make)()) noexcept {
    try {
        return without_nuls(make().to_json());
    } catch (...) {
        return "{}";
    }
}

} // namespace kelvane_module::abi
