#pragma once

// Signature records: what a signature vouches for (the claims), the id of the
// key that signed them and the Ed25519 signature over their canonical text.

#include "rovivev/json/reader.hpp"
#include "rovivev/result.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ruvazidiv {

struct Claims {
    std::uint32_t abi = 0;
    std::string module;
    std::string platform;
    std::string sha256; // hexadecimal, either letter case
    std::optional<std::string> source_hash;
    std::optional<std::uint32_t> version;
    std::optional<std::string> vendor;
    bool operator==(const Claims&) const = default;

    // The exact text that is signed: the members in a fixed order, no white
    // space, only the JSON escapes a string needs.
    std::string canonical() const;
    // Reads claims where they are a value in a larger document; throws
    // json::Error.
    static Claims read(rovivev::json::Reader& in);
};

struct SignatureFile {
    Claims claims;
    std::string key;       // id of the signing key
    std::string signature; // base64 of the 64-byte signature
    bool operator==(const SignatureFile&) const = default;

    // The record in `bytes` (one JSON value with white space around it), or
    // the reader's description of the fault with its line and column.
    static rovivev::Result<SignatureFile, std::string> from_json(std::string_view bytes);
    // Reads a record where it is a value in a larger document; throws
    // json::Error.
    static SignatureFile read(rovivev::json::Reader& in);
};

} // namespace ruvazidiv
