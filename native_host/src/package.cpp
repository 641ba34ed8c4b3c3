/*
 * Lists packaged modules from their index and opens a build only when it is needed. listed checks
 * the index and leaves a Later with the path, hash, name and position; Native::library later
 * passes that to open_packaged. The file may have changed in between, so open_packaged reads the
 * index again, compares the hash and then hashes the bytes themselves. That hash ties the two
 * steps together: the signature is checked against it at listing, and the bytes must match it at
 * opening.
 */
#include "native_host/package.hpp"

#include "native_host/load.hpp"

#include "files.hpp"

#include "ruvazidiv/bundle.hpp"
#include "ruvazidiv/platform.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <vector>

namespace native_host {

namespace {

using files::ascii_lower;
using files::Fd;

std::string quoted_abi(std::uint32_t abi) {
    return "it's built for ABI " + std::to_string(abi) + "; this program plays " +
           std::to_string(KELVANE_MODULE_ABI_VERSION);
}

} // namespace

// Reads no build bytes, so a damaged build can still be listed; the damage shows when
// open_packaged hashes it.
Outcome<std::shared_ptr<Native>> listed(const ruvazidiv::PackageIndex& package,
                                        const std::filesystem::path& path, std::size_t index,
                                        std::span<const ruvazidiv::TrustedKey> keys,
                                        bool developer) {
    const ruvazidiv::IndexedBuild* build = package.build_for(ruvazidiv::platform());
    if (build == nullptr)
        return rovivev::fail("it has no build for " +
                             std::string(ruvazidiv::platform_name(ruvazidiv::platform())));
    if (package.abi != KELVANE_MODULE_ABI_VERSION)
        return rovivev::fail(quoted_abi(package.abi));
    bool verified = false;
    if (!build->signature) {
        if (!developer)
            return rovivev::fail(
                std::string("it isn't signed (developer mode loads unsigned modules)"));
    } else if (auto answer = ruvazidiv::verify_claims(*build->signature, keys, build->sha256)) {
        // The signature holds for the hash in the index, not yet for any bytes.
        verified = true;
    } else if (!developer) {
        return rovivev::fail(answer.error());
    }
    // A copy, because the vendor is rewritten below and the package is const.
    ruvazidiv::Interface interface = package.interface;
    if (auto problem = interface.problem())
        return rovivev::fail(std::move(*problem));
    // verified is set only when the build has a signature, so reading its claims here is valid.
    if (verified && build->signature->claims.module != interface.module)
        return rovivev::fail("it's signed as " + build->signature->claims.module + ", but it's " +
                             interface.module);
    interface.vendor = std::string(interface.maker().value_or(""));
    const rovivev::spec::Spec& spec = spec_of(interface);
    // Has to be filled before the interface is moved away in the next statement, since it takes
    // the name from it.
    Later later{path, build->sha256, std::string(interface.name()), index};
    return std::make_shared<Native>(std::move(interface), package.meta, spec, std::move(later),
                                    verified);
}

Outcome<std::shared_ptr<const Library>> open_packaged(const Later& later,
                                                      const ruvazidiv::Interface& listed) {
    // Reads errno when it is called, so it must follow the failed call directly, with nothing
    // between that could change errno.
    auto system_error = [] { return rovivev::fail(std::system_category().message(errno)); };
    std::string why;
    Fd file(files::open_regular(later.path, why));
    if (file.fd < 0)
        return rovivev::fail(std::move(why));

    std::optional<ruvazidiv::PackageIndex> package;
    // A bundle holds several packages and later.index picks one; any other file is read as a
    // single package from offset 0, and the index isn't used.
    if (files::lower_extension(later.path) == "kelbundle") {
        auto bundle = ruvazidiv::BundleIndex::read(file.fd);
        if (!bundle)
            return rovivev::fail(bundle.error());
        // The bundle may hold fewer packages now than when it was listed.
        if (later.index >= bundle->packages.size())
            return rovivev::fail(std::string("it's changed"));
        package = std::move(bundle->packages[later.index]);
    } else {
        auto read = ruvazidiv::PackageIndex::read(file.fd, 0);
        if (!read)
            return rovivev::fail(read.error());
        package = std::move(*read);
    }
    const ruvazidiv::IndexedBuild* build = package->build_for(ruvazidiv::platform());
    // Hex digits are compared in lower case, so "AB12" and "ab12" are the same hash.
    if (build == nullptr || ascii_lower(build->sha256) != ascii_lower(later.sha256))
        return rovivev::fail(std::string("it's changed since it was listed"));

    // The header's numbers are checked against the file before anything is
    // allocated for them.
    struct stat st {};
    if (::fstat(file.fd, &st) != 0)
        return system_error();
    const auto file_size = static_cast<std::uint64_t>(st.st_size);
    std::uint64_t end = 0;
    // The sum is tested for overflow first: an offset of 2^64 - 1 with size 2 would wrap to 1 and
    // seem to lie inside the file. The size limit also has to hold before the buffer below is
    // allocated.
    if (__builtin_add_overflow(build->offset, build->size, &end) || end > file_size ||
        build->size > ruvazidiv::max_build_size)
        return rovivev::fail(std::string("it's cut short"));
    if (::lseek(file.fd, static_cast<off_t>(build->offset), SEEK_SET) < 0)
        return system_error();
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(build->size));
    std::size_t done = 0;
    // read may return less than was asked for, so each round carries on at `done`. A signal that
    // interrupts it means another try, while 0 means the file ended before the build did.
    while (done < bytes.size()) {
        const ssize_t n = ::read(file.fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return rovivev::fail(std::string("it's cut short"));
        done += static_cast<std::size_t>(n);
    }
    // Must come before open, so that only bytes with the listed hash are loaded. later.sha256 is
    // the hash that listed checked the signature against.
    if (ruvazidiv::sha256_hex(bytes) != ascii_lower(later.sha256))
        return rovivev::fail(build->file + " isn't the file its header describes (it's damaged)");

    auto library = open(bytes, later.name);
    if (!library)
        return library;
    auto interface = interface_of((*library)->spec);
    if (!interface)
        return rovivev::fail(interface.error());
    // The Native's spec was built from the listed interface, and NativeModule sizes its buffers
    // and limits its knob numbers by that spec. A library with other counts would not agree with
    // them, so it is refused. Port names and param ranges aren't compared.
    if (interface->module != listed.module || interface->inputs.size() != listed.inputs.size() ||
        interface->outputs.size() != listed.outputs.size() ||
        interface->params.size() != listed.params.size())
        return rovivev::fail("its build is " + interface->module +
                             ", not the module its file says");
    return library;
}

} // namespace native_host
