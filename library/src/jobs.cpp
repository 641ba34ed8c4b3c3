/*
 * Runs one library request per call and hands its outcome back as a value. Where a client is
 * needed, Library::current makes it from the options, and a failure there becomes the call's own
 * error. The downloads look for the local folders first, then fetch the package and pass both to
 * install_with. The two searches and the item lookup return the text they were asked with beside
 * the result, so an answer can be matched to its question.
 */
#include "kelplugin/library/jobs.hpp"

#include "kelplugin/library/install.hpp"
#include "kelplugin/library/remove.hpp"
#include "kelplugin/modules.hpp"

namespace kelplugin::library::jobs {

PatchSearch patch_search(std::string query, std::uint32_t page, Options options) {
    auto library = Library::current(std::move(options));
    if (!library)
        return {std::move(query), page, rovivev::fail(library.error())};
    // The search needs its own statement: braces evaluate left to right, so inside the return the
    // query would be moved away before the call read it.
    auto result = library->search_kind("patch", query, page);
    return {std::move(query), page, std::move(result)};
}

ItemDetail item_detail(std::string id, Options options) {
    auto library = Library::current(std::move(options));
    if (!library)
        return {std::move(id), rovivev::fail(library.error())};
    auto result = library->item(id);
    return {std::move(id), std::move(result)};
}

Result<fs::path> download_patch(const std::string& id, const std::string& author_id,
                                const std::optional<fs::path>& base, bool replace,
                                Options options) {
    // The folders come before the client, so a missing folder fails before a package is asked for.
    auto places = Places::current(base);
    if (!places)
        return rovivev::fail(Error::write_failed("there's no folder for them"));
    auto library = Library::current(std::move(options));
    if (!library)
        return rovivev::fail(library.error());
    auto package = library->package(id, std::nullopt);
    if (!package)
        return rovivev::fail(package.error());
    return install_with(*library, *package, author_id, *places, replace);
}

// Removal works from the folders and the id alone, so it takes no options and makes no client.
Done remove_item(const std::string& id, const std::optional<fs::path>& base) {
    auto places = Places::current(base);
    if (!places)
        return rovivev::fail(Error::write_failed("there's no folder for them"));
    return remove(*places, id);
}

Result<Newest> newest_versions(const std::vector<std::string>& ids, Options options) {
    auto library = Library::current(std::move(options));
    if (!library)
        return rovivev::fail(library.error());
    return library->latest(ids);
}

ModuleSearch module_search(std::string query, Options options) {
    auto library = Library::current(std::move(options));
    if (!library)
        return {std::move(query), rovivev::fail(library.error())};
    auto result = library->search_modules(query);
    return {std::move(query), std::move(result)};
}

// After a successful install, a given rescan replaces both the script refresh and the wait for the
// compile. A failed install skips all of that and returns its error.
Result<fs::path> download_module(const Summary& summary, bool replace, Options options,
                                 const std::function<void()>& rescan) {
    auto places = Places::current();
    if (!places)
        return rovivev::fail(Error::write_failed("there's no modules folder"));
    auto library = Library::current(std::move(options));
    if (!library)
        return rovivev::fail(library.error());
    auto package = library->package(summary.id, std::nullopt);
    if (!package)
        return rovivev::fail(package.error());
    auto installed = install_with(*library, *package, summary.author.id, *places, replace);
    if (installed) {
        if (rescan) {
            rescan();
        } else {
            // A Faust module plays once it has compiled, which the job waits
            // for; the compiles of other scripts go on by themselves.
            refresh_scripts();
            // The wait is optional: without one, the job returns right after the refresh.
            if (const auto& wait = module_hosts().faust_wait)
                wait(*installed);
        }
    }
    return installed;
}

Result<Me> account_standing(Options options) {
    auto library = Library::current(std::move(options));
    if (!library)
        return rovivev::fail(library.error());
    return library->me();
}

} // namespace kelplugin::library::jobs
