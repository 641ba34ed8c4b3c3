// Feeds arbitrary text to the signature record reader, and what reads to the
// signature check: the canonical text of the claims must read back as the same
// claims, and the check must answer for every record.

#include "ruvazidiv/signature.hpp"
#include "ruvazidiv/verify.hpp"

#include "rovivev/json/record.hpp"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto record = ruvazidiv::SignatureFile::from_json(text);
    if (!record)
        return 0;
    const std::string canonical = record->claims.canonical();
    auto again = rovivev::json::read_document(
        canonical, [](rovivev::json::Reader& in) { return ruvazidiv::Claims::read(in); });
    if (!again || *again != record->claims)
        __builtin_trap();
    // Any valid point serves as the key: the base point.
    ruvazidiv::TrustedKey key{record->key,
                              {0x58, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66,
                               0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66,
                               0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66}};
    const ruvazidiv::TrustedKey keys[] = {key};
    (void)ruvazidiv::verify_claims(*record, keys, record->claims.sha256);
    return 0;
}
