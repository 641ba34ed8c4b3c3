/*
 * Indexes a bundle without loading the libraries in it: the header gives the size of each package,
 * and each package's own header is then read at the position those sizes add up to.
 * BundleIndex::read drives this, parsing through read_header and then alternating seek_to and
 * PackageIndex::read for each entry. Positions are absolute, so the descriptor must be seekable
 * and stand at offset 0, where the bundle begins. The first fault ends the read with one message
 * and no partial index.
 */
#include "ruvazidiv/bundle.hpp"
#include "file_read.hpp"
#include "json_read.hpp"

#include "rovivev/json/record.hpp"

#include <cerrno>
#include <cstring>
#include <limits>
#include <sys/types.h>
#include <unistd.h>

namespace ruvazidiv {

namespace json = rovivev::json;

namespace {

// The order sets the field number that read_header switches on. Only format and modules (0 and 4)
// are required; the others stay empty when absent.
constexpr std::string_view header_keys[] = {"format", "name", "vendor", "version", "modules"};
constexpr json::Shape header_shape{"struct BundleHeader", "struct BundleHeader with 5 elements",
                                   header_keys, json::required({0, 4})};

constexpr std::string_view entry_keys[] = {"module", "size"};
constexpr json::Shape entry_shape{"struct BundleEntry", "struct BundleEntry with 2 elements",
                                  entry_keys, json::required({0, 1})};

// module only labels error messages here. size is the length of the whole package, from which the
// next one's position follows.
struct Entry {
    std::string module;
    std::uint64_t size = 0;
};

struct Header {
    std::uint32_t format = 0;
    std::string name;
    std::string vendor;
    std::string version;
    // The entries up to the limit; entry_count counts them all.
    std::vector<Entry> entries;
    std::size_t entry_count = 0;
};

Entry read_entry(json::Reader& in) {
    Entry e;
    json::read_record(in, entry_shape, [&](std::size_t field) {
        if (field == 0)
            e.module = in.read_string();
        else
            e.size = in.read_int<std::uint64_t>();
    });
    return e;
}

Header read_header(json::Reader& in) {
    Header h;
    json::read_record(in, header_shape, [&](std::size_t field) {
        switch (field) {
        case 0:
            h.format = in.read_int<std::uint32_t>();
            break;
        case 1:
            h.name = in.read_string();
            break;
        case 2:
            h.vendor = in.read_string();
            break;
        case 3:
            h.version = in.read_string();
            break;
        default:
            // Entries past the limit are parsed but not kept, so the count can show that there
            // were too many while the list stays short.
            h.entry_count = read_capped_list(in, h.entries, max_bundle_modules, read_entry);
            break;
        }
    });
    return h;
}

// Moves to an absolute position; the system's text for a failure. A position
// beyond the largest file offset fails as the system would for it.
std::optional<std::string> seek_to(int fd, std::uint64_t position) {
    // Tested before the cast, which could otherwise turn a large position into a negative offset.
    if (position > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max()))
        return std::strerror(EINVAL);
    if (::lseek(fd, static_cast<off_t>(position), SEEK_SET) < 0)
        return std::strerror(errno);
    return std::nullopt;
}

} // namespace

rovivev::Result<BundleIndex, std::string> BundleIndex::read(int fd) {
    auto text = read_header_text(
        fd, "KELBUNDLE\n", max_bundle_header,
        "it isn't a module bundle (an .kelbundle file, which kelmod bundle makes)");
    if (!text)
        return rovivev::fail(text.error());
    auto header = json::read_document(*text, read_header);
    if (!header)
        return rovivev::fail("its header doesn't read: " + header.error().describe(*text));
    const Header& h = *header;
    if (h.format != 2)
        return rovivev::fail("it's a bundle of format " + std::to_string(h.format) +
                             ", which this doesn't read (another kelmod made it)");
    if (h.entry_count > max_bundle_modules)
        return rovivev::fail("it has more than " + std::to_string(max_bundle_modules) + " modules");

    BundleIndex index;
    index.name = h.name;
    index.vendor = h.vendor;
    index.version = h.version;
    index.packages.reserve(h.entries.size());
    // The preamble takes 14 bytes, a 10-byte magic and a 4-byte length, so a 100-byte header puts
    // the first package at 114.
    std::uint64_t p = 14 + std::uint64_t{text->size()};
    for (const Entry& e : h.entries) {
        // Needed for each package, because PackageIndex::read stops after the header and leaves
        // the descriptor in front of the builds.
        if (auto failed = seek_to(fd, p))
            return rovivev::fail(std::move(*failed));
        auto package = PackageIndex::read(fd, p);
        if (!package)
            return rovivev::fail(e.module + ": " + package.error());
        // A size that would carry the position past 2^64 cannot hold the builds either.
        if (e.size > std::numeric_limits<std::uint64_t>::max() - p || package->end(p) > p + e.size)
            return rovivev::fail(e.module + ": its builds run past its file");
        index.packages.push_back(std::move(*package));
        // With a first package at 114 and sizes of 500 and 300, the second starts at 614 and ends
        // at 914.
        p += e.size;
    }
    return index;
}

} // namespace ruvazidiv
