/*
 * Reads a signature record from JSON and rebuilds the text its signature covers. Key tables and
 * shapes tell the record reader which fields to expect, and the index it hands back picks the
 * member to fill, so table order and switch order must agree. The canonical text is made from the
 * parsed values, not from the bytes read, so spacing and key order in the input don't affect it.
 */
#include "ruvazidiv/signature.hpp"
#include "json_read.hpp"

#include "rovivev/json/record.hpp"
#include "rovivev/json/writer.hpp"

namespace ruvazidiv {

namespace json = rovivev::json;

namespace {

constexpr std::string_view claims_keys[] = {"abi",         "module",  "platform", "sha256",
                                            "source_hash", "version", "vendor"};
// As an object the last three may be left out; as an array only the vendor may.
constexpr json::Shape claims_object{"struct Claims", "struct Claims with 7 elements", claims_keys,
                                    json::required({0, 1, 2, 3})};
constexpr json::Shape claims_array{"struct Claims", "struct Claims with 7 elements", claims_keys,
                                   json::required({0, 1, 2, 3, 4, 5})};

constexpr std::string_view file_keys[] = {"claims", "key", "signature"};
constexpr json::Shape file_shape{"struct SignatureFile", "struct SignatureFile with 3 elements",
                                 file_keys, json::required({0, 1, 2})};

// Puts the comma in front, so it can't write the first member; canonical() writes abi by hand for
// that reason.
void member(std::string& out, std::string_view key) {
    out += ',';
    json::append_string(out, key);
    out += ':';
}

} // namespace

Claims Claims::read(json::Reader& in) {
    Claims c;
    // The shape has to be chosen before the record is read, because the two forms require
    // different fields; anything but an array gets the object shape.
    const json::Shape& shape = in.peek() == json::Type::array ? claims_array : claims_object;
    json::read_record(in, shape, [&](std::size_t field) {
        switch (field) {
        case 0:
            c.abi = in.read_int<std::uint32_t>();
            break;
        case 1:
            c.module = in.read_string();
            break;
        case 2:
            c.platform = in.read_string();
            break;
        case 3:
            c.sha256 = in.read_string();
            break;
        case 4:
            c.source_hash = json::read_optional(in, [&] { return in.read_string(); });
            break;
        case 5:
            c.version = json::read_optional(in, [&] { return in.read_int<std::uint32_t>(); });
            break;
        default:
            c.vendor = json::read_optional(in, [&] { return in.read_string(); });
            break;
        }
    });
    return c;
}

// Member order, the lack of spaces and the spelling of absent values are all part of the signed
// bytes: changing any of them makes existing signatures fail. With abi 3 the text starts
// {"abi":3,"module":
std::string Claims::canonical() const {
    std::string out = "{\"abi\":" + std::to_string(abi);
    member(out, "module");
    json::append_string(out, module);
    member(out, "platform");
    json::append_string(out, platform);
    member(out, "sha256");
    json::append_string(out, sha256);
    member(out, "source_hash");
    // An absent source hash or version is written as null, while an absent vendor leaves out its
    // key as well.
    if (source_hash)
        json::append_string(out, *source_hash);
    else
        out += "null";
    member(out, "version");
    out += version ? std::to_string(*version) : "null";
    if (vendor) {
        member(out, "vendor");
        json::append_string(out, *vendor);
    }
    out += '}';
    return out;
}

SignatureFile SignatureFile::read(json::Reader& in) {
    SignatureFile f;
    json::read_record(in, file_shape, [&](std::size_t field) {
        switch (field) {
        case 0:
            f.claims = Claims::read(in);
            break;
        case 1:
            f.key = in.read_string();
            break;
        default:
            f.signature = in.read_string();
            break;
        }
    });
    return f;
}

rovivev::Result<SignatureFile, std::string> SignatureFile::from_json(std::string_view bytes) {
    return read_text<SignatureFile>(bytes);
}

} // namespace ruvazidiv
