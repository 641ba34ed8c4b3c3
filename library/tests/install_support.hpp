/*
 * Provides the fixture for install tests: a fake service, temporary folders and a signing key that
 * the installer is told to trust. Helpers build package JSON and register it with the service, and
 * return text that a test can splice into a larger package. A test registers the required modules
 * first, then passes the main package to install, and finally looks at the files and the index on
 * disk. Hashes and signatures are computed from the bytes given, so a package is consistent unless
 * a test makes it otherwise.
 */
#pragma once

// A fake library service with items to install into empty temporary folders.

#include "ruvazidiv_fixtures.hpp"
#include "support.hpp"

#include "kelplugin/library/install.hpp"
#include "kelplugin/modules.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace library_test {

namespace fx = ruvazidiv::fixtures;

// Every file (with its bytes, the folder's own path in them written as
// <run>) and folder below the folder; the index lock's file aside.
inline std::map<std::string, std::string> disk(const fs::path& root) {
    std::map<std::string, std::string> out;
    const std::string prefix = root.string();
    std::error_code ec;
    for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = fs::relative(it->path(), root).generic_string();
        if (name.ends_with(".lock"))
            continue;
        // Folders get a marker, so an empty folder left behind shows up in a comparison. A file
        // that can't be read becomes "?" instead of disappearing from the map.
        std::string content =
            it->is_directory() ? "<folder>" : kelplugin::read_file(it->path()).value_or("?");
        for (std::size_t at; (at = content.find(prefix)) != std::string::npos;)
            content.replace(at, prefix.size(), "<run>");
        out[name] = std::move(content);
    }
    return out;
}

class Installing : public testing::Test {
protected:
    Installing()
        : places(lib::Places::of(dir.path() / "data", dir.path() / "modules", std::nullopt)),
          signer("library-test", 7), keys{signer.trusted()} {}
    // Clears both hooks so that a value set during one test isn't still there for the next.
    ~Installing() override {
        kelplugin::module_hosts().native_notes = nullptr;
        kelplugin::module_hosts().faust_sources = nullptr;
    }

    lib::Result<fs::path> install(const std::string& package_json, bool replace = false) {
        auto package = lib::read_answer<lib::Package>(package_json);
        EXPECT_TRUE(package) << package.error();
        // The author id given here ends up on the requested item's index entry, not on those of
        // the modules it requires. With replace set, a clashing file of the user's is moved aside
        // instead of causing a refusal.
        return lib::install_with(service.client(), *package, "author-1", places, replace, keys);
    }
    // Reads the file anew on each call, so a test sees what was really written.
    lib::Index index() const { return lib::Index::read(places.index_file); }
    fs::path modules() const { return places.module_folder; }

    // A Faust module package and the requirement for it.
    std::string faust_package(const std::string& item, const std::string& name,
                              const std::string& source, std::uint32_t version = 1) {
        // The name goes into the module and file names, and into the module field without
        // escaping, so it must need none in JSON.
        std::string json = R"({"kind":"faust","item":)" + json_text(item) + R"(,"name":)" +
                           json_text(name) + R"(,"version":)" + std::to_string(version) +
                           R"(,"module":"faust/)" + name + R"(","source_hash":")" +
                           lib::faust_hash(source) + R"(","files":[)" +
                           service.file(name + ".dsp", "source", source) + "]}";
        // Registered under its version number alone, so versions 1 and 2 of one item can exist
        // side by side. The compiled package below is registered as "latest" as well.
        service.package(item, std::to_string(version), json);
        return json;
    }
    std::string faust_requirement(const std::string& item, const std::string& name,
                                  const std::string& source, std::uint32_t version = 1) {
        // The hash must come from the same source as the package's, so pass both helpers the same
        // text.
        return R"({"module":"faust/)" + name + R"(","item":)" + json_text(item) +
               R"(,"min_version":)" + std::to_string(version) + R"(,"source_hash":")" +
               lib::faust_hash(source) + R"("})";
    }

    // A compiled module package with a signed linux-x64 build.
    std::string compiled_package(const std::string& item, const std::string& module,
                                 const std::string& library, const std::string& file = "Delay.so",
                                 std::optional<std::string> claimed = std::nullopt) {
        auto split = ruvazidiv::split_native(module);
        std::string vendor = split ? std::string(split->maker) : "Acme";
        // The signature covers the library's real bytes, but the module it names can be set apart
        // from the package's. Passing another name gives a properly signed build that must still
        // be refused for this module.
        auto record = signer.sign(fx::claims_for(library, claimed.value_or(module), vendor));
        std::string json =
            R"({"kind":"compiled","item":)" + json_text(item) +
            R"(,"name":"Delay","version":1,"module":)" + json_text(module) + R"(,"files":[)" +
            service.file(file, "build", library, "linux-x64") + "," +
            service.file("Delay.sig", "signature", fx::signature_json(record), "linux-x64") + "]}";
        service.package(item, "latest", json);
        service.package(item, "1", json);
        return json;
    }

    // Members are initialised in this order, and the constructor relies on it: places needs dir,
    // and keys needs signer.
    kel_test::TempDir dir;
    Service service;
    lib::Places places;
    fx::Signer signer;
    std::vector<ruvazidiv::TrustedKey> keys;
};

} // namespace library_test
