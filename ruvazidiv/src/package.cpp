/*
 * Indexes one module file: it parses the header and works out where each build's bytes lie,
 * without reading those bytes. PackageIndex::read takes the position of the package within its
 * file, so the same code serves a file of its own and a package inside a bundle. The header stores
 * sizes but no offsets, and the builds follow it back to back in listed order. build_for and end
 * then work from the offsets that read has filled in.
 */
#include "ruvazidiv/package.hpp"
#include "file_read.hpp"
#include "json_read.hpp"

#include "rovivev/json/record.hpp"

#include <vector>

namespace ruvazidiv {

namespace json = rovivev::json;

namespace {

// Field numbers for the switch in read_header. meta (3) is the only one that may be absent, which
// leaves its texts as a new Meta has them.
constexpr std::string_view header_keys[] = {"format", "abi", "interface", "meta", "builds"};
constexpr json::Shape header_shape{"struct Header", "struct Header with 5 elements", header_keys,
                                   json::required({0, 1, 2, 4})};

constexpr std::string_view meta_keys[] = {"version", "description", "license", "url"};
constexpr json::Shape meta_shape{"struct Meta", "struct Meta with 4 elements", meta_keys};

// signature is the one optional field, so an unsigned build still reads and has an empty signature
// in the index.
constexpr std::string_view build_keys[] = {"platform", "file", "size", "sha256", "signature"};
constexpr json::Shape build_shape{"struct BuildHeader", "struct BuildHeader with 5 elements",
                                  build_keys, json::required({0, 1, 2, 3})};

struct Header {
    std::uint32_t format = 0;
    std::uint32_t abi = 0;
    Interface interface;
    Meta meta;
    // The builds up to the limit; build_count counts them all.
    std::vector<IndexedBuild> builds;
    std::size_t build_count = 0;
};

Meta read_meta(json::Reader& in) {
    Meta m;
    json::read_record(in, meta_shape, [&](std::size_t field) {
        // The pointers stand in the order of meta_keys, so field 2, license, picks the third. A
        // key added there needs its pointer at the same place here, or the index runs past the
        // array.
        std::string* texts[] = {&m.version, &m.description, &m.license, &m.url};
        *texts[field] = in.read_string();
    });
    return m;
}

IndexedBuild read_build(json::Reader& in) {
    IndexedBuild b;
    json::read_record(in, build_shape, [&](std::size_t field) {
        switch (field) {
        case 0:
            b.platform = in.read_string();
            break;
        case 1:
            b.file = in.read_string();
            break;
        case 2:
            b.size = in.read_int<std::uint64_t>();
            break;
        case 3:
            b.sha256 = in.read_string();
            break;
        default:
            b.signature = json::read_optional(in, [&] { return SignatureFile::read(in); });
            break;
        }
    });
    return b;
}

Header read_header(json::Reader& in) {
    Header h;
    json::read_record(in, header_shape, [&](std::size_t field) {
        switch (field) {
        case 0:
            h.format = in.read_int<std::uint32_t>();
            break;
        case 1:
            h.abi = in.read_int<std::uint32_t>();
            break;
        case 2:
            h.interface = Interface::read(in);
            break;
        case 3:
            h.meta = read_meta(in);
            break;
        default:
            // Builds past the limit are parsed and dropped; the count alone tells the caller that
            // there were too many.
            h.build_count = read_capped_list(in, h.builds, max_package_builds, read_build);
            break;
        }
    });
    return h;
}

} // namespace

rovivev::Result<PackageIndex, std::string> PackageIndex::read(int fd, std::uint64_t start) {
    auto text = read_header_text(fd, "RUVAZIDIV\n", max_package_header,
                                 "it isn't a module file (an .ruvazidiv, which kelmod makes)");
    if (!text)
        return rovivev::fail(text.error());
    auto header = json::read_document(*text, read_header);
    if (!header)
        return rovivev::fail("its header doesn't read: " + header.error().describe(*text));
    // Not const, so that the interface, meta and builds can be moved into the index at the end.
    Header& h = *header;
    if (h.format != 1)
        return rovivev::fail("it's a module file of format " + std::to_string(h.format) +
                             ", which this doesn't read (a newer kelmod made it)");
    // The list itself never exceeds the limit, so the count has to be tested.
    if (h.build_count > max_package_builds)
        return rovivev::fail(std::string("it has more builds than there are platforms"));

    // Absolute position of the first build: with start 114 and a 200-byte header it is 114 + 14 +
    // 200 = 328. A first build of 1000 bytes then puts the second at 1328.
    std::uint64_t p = start + 14 + text->size();
    for (IndexedBuild& b : h.builds) {
        // Tested before the size is added, so that one absurd size can't carry the running
        // position past 2^64.
        if (b.size > max_build_size)
            return rovivev::fail(b.file + " is larger than " +
                                 std::to_string(max_build_size / (1024 * 1024)) + " MB");
        b.offset = p;
        p += b.size;
    }
    PackageIndex index;
    index.abi = h.abi;
    index.interface = std::move(h.interface);
    index.meta = std::move(h.meta);
    index.builds = std::move(h.builds);
    return index;
}

const IndexedBuild* PackageIndex::build_for(std::string_view tag) const {
    // Tags are compared byte for byte and the first match wins. The pointer leads into builds, so
    // it lasts only while that list is unchanged.
    for (const IndexedBuild& b : builds)
        if (b.platform == tag)
            return &b;
    return nullptr;
}

std::uint64_t PackageIndex::end(std::uint64_t start) const {
    // Offsets rise in list order, so the last build ends furthest. They already include the
    // package's position, which is why start isn't added to them.
    return builds.empty() ? start : builds.back().offset + builds.back().size;
}

} // namespace ruvazidiv
