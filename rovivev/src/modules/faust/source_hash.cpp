/*
 * Hashes source text with 64-bit FNV-1a and looks up the hash recorded for a compiled-in kind.
 * Trailing white space and the choice of LF or CRLF line ends don't change the hash.
 */
#include "rovivev/modules/faust/source_hash.hpp"

#include "rovivev/modules/faust/text.hpp"

#include <array>
#include <utility>

namespace rovivev::modules::faust {

namespace {

constexpr std::uint64_t fnv_offset = 0xcbf29ce484222325ull;
constexpr std::uint64_t fnv_prime = 0x100000001b3ull;

constexpr std::array<std::pair<std::string_view, std::uint64_t>, 3> compiled_in = {{
    {"faust/MoogLP", 0xeea2748784f78c46ull},
    {"faust/Comb", 0x5250916ed3b6d443ull},
    {"faust/Notch", 0xf67d5354ad1e1634ull},
}};

} // namespace

std::uint64_t source_hash(std::string_view source) {
    source = text::trim_end(source);
    std::uint64_t h = fnv_offset;
    for (std::size_t i = 0; i < source.size(); ++i) {
        // A CR directly before an LF is left out; a lone CR counts.
        if (source[i] == '\r' && i + 1 < source.size() && source[i + 1] == '\n')
            continue;
        // The xor comes before the multiplication, as FNV-1a requires. The cast stops bytes from
        // 0x80 up from being sign-extended into the upper bits.
        h ^= static_cast<unsigned char>(source[i]);
        h *= fnv_prime;
    }
    return h;
}

std::optional<std::uint64_t> compiled_from(std::string_view kind) {
    for (const auto& [k, hash] : compiled_in)
        if (k == kind)
            return hash;
    return std::nullopt;
}

} // namespace rovivev::modules::faust
