/*
 * Turns a module file on disk into a Native. load reads the bytes, looks for a signature beside
 * them, decides whether they may run, and then opens them and hands the library to native_of. The
 * signature check and open use the same buffer, so a change on disk between the two steps has no
 * effect on what is loaded.
 */
#include "native_host/load.hpp"

#include "kelvane_module/text.hpp"
#include "rovivev/read_regular.hpp"

#include <cstdint>
#include <limits>
#include <vector>

namespace native_host {

namespace fs = std::filesystem;

namespace {

rovivev::Result<std::vector<std::uint8_t>, std::string> read_file(const fs::path& path) {
    // A folder or a FIFO where a file belongs is an error, never a throw or a wait.
    auto read = rovivev::read_regular(path, std::numeric_limits<std::uintmax_t>::max(), "");
    if (read.index() == 1)
        return rovivev::fail(std::get<1>(std::move(read)));
    const std::string& text = std::get<0>(read);
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

} // namespace

Outcome<std::shared_ptr<Native>> load(const fs::path& path,
                                      std::span<const ruvazidiv::TrustedKey> keys, bool developer) {
    auto bytes = read_file(path);
    if (!bytes)
        return rovivev::fail(bytes.error());

    std::optional<ruvazidiv::SignatureFile> signature;
    // Just the last extension is swapped, so "a/verb.so" looks for "a/verb.sig".
    fs::path companion = path;
    companion.replace_extension("sig");
    // A companion that can't be read counts as no signature at all, while one that reads but
    // doesn't parse ends the load, even in developer mode.
    if (auto sig = read_file(companion)) {
        const std::string_view text(reinterpret_cast<const char*>(sig->data()), sig->size());
        auto parsed = ruvazidiv::SignatureFile::from_json(text);
        if (!parsed)
            return rovivev::fail(std::string("its signature doesn't read"));
        signature = std::move(*parsed);
    }

    std::string stem = kelvane_module::lossy_utf8(path.stem().string());
    if (stem.empty())
        stem = "module";

    bool is_signed = false;
    if (!signature) {
        if (!developer)
            return rovivev::fail(
                std::string("it isn't signed (developer mode loads unsigned modules)"));
    } else if (auto answer = ruvazidiv::verify(*bytes, *signature, keys)) {
        is_signed = true;
    } else if (!developer) {
        return rovivev::fail(answer.error());
    }

    auto library = open(*bytes, stem);
    if (!library)
        return rovivev::fail(library.error());
    // The claimed name goes along even when verification failed in developer mode; native_of
    // compares it only if is_signed is set.
    std::optional<std::string_view> signed_as;
    if (signature)
        signed_as = signature->claims.module;
    return native_of(std::move(*library), signed_as, is_signed);
}

} // namespace native_host
