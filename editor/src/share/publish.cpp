/*
 * Publishes a patch to the Community Library and then notes the result in the local index. The
 * work is a chain of checks in which the first failure becomes the answer: data folder, client,
 * origin, account, parsing, table files, and last check_module for the Faust modules the patch
 * uses. Tables and source hashes found on the way gather in one Upload, so share runs once, after
 * the checks have passed. The index is written last because it needs what share returns.
 */
#include "kelplugin/editor/share_card.hpp"

#include "kelplugin/files.hpp"
#include "kelplugin/library/index.hpp"
#include "kelplugin/library/modules.hpp"
#include "kelplugin/patch_files.hpp"
#include "kelplugin/servers.hpp"

#include <set>

namespace kelplugin::editor::share_card {

namespace fs = std::filesystem;
using library::Error;

namespace {

template <class T> using Result = library::Result<T>;

std::string title_of(const fs::path& path) {
    return stem_of(path.string());
}

std::string publishing_line(std::string_view title) {
    return "Publishing “" + std::string(title) + "”…";
}

// The module passes when the library holds a published version of this very
// source; gives its source hash.
Result<std::string> check_module(const library::Library& client, const library::Places& places,
                                 const std::string& kind, const library::Me& me,
                                 library::Progress& progress) {
    // The short name serves messages and the progress text, while lookups take the full kind:
    // "faust/echo" is shown as "echo", and a kind without that prefix is shown whole.
    const std::string name = kind.starts_with("faust/") ? kind.substr(6) : kind;
    const auto source_file = library::module_source(places.module_folder, kind);
    if (!source_file)
        return rovivev::fail(Error::refused(
            "missing_source", "The source of " + name +
                                  " isn't in the modules folder, so the patch can't say which "
                                  "it needs."));
    std::string why;
    const auto source = read_file(*source_file, &why);
    if (!source)
        return rovivev::fail(Error::write_failed(source_file->string() + ": " + why));
    // The hash is taken from the file as it is on disk now, so an edit made after publishing no
    // longer matches the published version.
    const std::string hash = library::faust_hash(*source);

    // A kind without a slash can't be looked up by owner, so it ends here as unreadable, before
    // the library is asked.
    if (kind.find('/') == std::string::npos)
        return rovivev::fail(Error::unreadable());
    auto owner = client.module_owner(kind);
    if (!owner)
        return rovivev::fail(owner.error());
    // Two levels are tested: the outer result fails when the question itself failed, and an empty
    // inner value means that nobody has published this kind.
    if (!*owner)
        return rovivev::fail(Error::refused("module_unpublished",
                                            "The patch uses your module " + name +
                                                ", which isn't in the Community Library yet. "
                                                "Publish " +
                                                name + ".dsp on " + std::string(servers::site) +
                                                " first (" + account::store_url() +
                                                "/library/publish/module), then the patch."));
    const library::Summary& summary = **owner;
    auto item = client.item(summary.id);
    if (!item)
        return rovivev::fail(item.error());
    // A match with an older version passes too, not just with the newest, and the author plays no
    // part: someone else's module with the same source hash is accepted.
    for (const library::Version& v : item->versions) {
        if (v.source_hash != hash)
            continue;
        // A matching version that isn't published yet doesn't fail at once. The outcome of checked
        // decides: an error ends the publishing, otherwise the hash is good to use.
        if (v.status != "published") {
            library::say(progress, "The Community Library is checking " + name + "…");
            auto checked = client.checked(summary.id, v.number, name);
            if (!checked)
                return rovivev::fail(checked.error());
        }
        return hash;
    }
    // From here on no version matched. The author decides the advice: a module of another account
    // calls for a new name, one's own for a new version.
    if (summary.author.id != me.id)
        return rovivev::fail(Error::refused(
            "module_taken", name + " in the Community Library is " + summary.author.artist +
                                "'s, and yours differs. Give yours another name (declare name) "
                                "and publish it on " +
                                std::string(servers::site) + "."));
    const std::string page = summary.page.empty()
                                 ? std::string(servers::site) + ": Community Library, My items"
                                 : account::store_url() + summary.page;
    return rovivev::fail(Error::refused(
        "module_changed", "Your " + name +
                              " has changed since you published it. Publish the new version on "
                              "its page first (" +
                              page + "), then the patch."));
}

} // namespace

Answer publish(const std::optional<fs::path>& folder, const library::ShareJob& job,
               Progress& progress, const PublishOptions& options) {
    const auto places = library::Places::current(folder);
    if (!places)
        return rovivev::fail(Error::write_failed("there's no data folder"));
    // A caller can supply its own client through make_client; both ways receive the same client
    // options.
    auto client = options.make_client ? options.make_client(options.client)
                                      : library::Library::current(options.client);
    if (!client)
        return rovivev::fail(client.error());
    // The origin is tested before the account is asked for, so such a patch is refused whatever
    // the account may do.
    if (job.origin && library::is_clavias(*job.origin, options.clavias))
        return rovivev::fail(Error::refused(
            "clavia", "This is one of Clavia's own patches, which the Community Library doesn't "
                      "take. Publish patches of your own."));
    auto me = client->me();
    if (!me)
        return rovivev::fail(me.error());
    // The reason is optional even when sharing is denied. Without one the code stays empty and a
    // general message stands in, so the user still reads something.
    if (!me->can_share) {
        std::string message = me->reason ? me->reason->message : std::string();
        if (message.empty())
            message = "This account can't publish yet.";
        return rovivev::fail(
            Error::refused(me->reason ? me->reason->code : std::string(), std::move(message)));
    }
    auto patch = rovivev::patch::Patch::from_json(job.text);
    if (!patch)
        return rovivev::fail(Error::unreadable());

    library::Upload upload;
    // The set keeps one entry per name, so a table used by several modules is read and uploaded
    // once, in name order.
    std::set<std::string> tables;
    library::tables_of(patch->modules, patch->composites, 0, tables);
    for (const std::string& name : tables) {
        auto place = library::table_place(places->module_folder, name);
        if (!place)
            return rovivev::fail(place.error());
        auto bytes = read_file(*place);
        if (!bytes)
            return rovivev::fail(Error::refused(
                "missing_tables", "The table " + name + " isn't in the modules folder any more."));
        upload.tables.emplace_back(name, std::move(*bytes));
    }
    // The file's name wins over the name stored in the patch, which is the fallback when the path
    // yields nothing.
    std::string title = title_of(job.path);
    if (title.empty())
        title = patch->name;

    // Also a set, so a module used many times is checked once. The kind and its hash travel
    // together as a requirement, which ties the patch to that exact source.
    std::set<std::string> kinds;
    library::faust_modules_of(patch->modules, patch->composites, 0, kinds);
    for (const std::string& kind : kinds) {
        auto hash = check_module(*client, *places, kind, *me, progress);
        if (!hash)
            return rovivev::fail(hash.error());
        upload.requirements.emplace_back(kind, std::move(*hash));
    }

    // Said only now because check_module may have put its own message in the progress, which this
    // one replaces as the current step.
    library::say(progress, publishing_line(title));
    upload.name = title;
    upload.type = patch->type;
    upload.licence = job.choice.licence;
    upload.changelog = job.choice.changes;
    // The job's text goes up as it was given, not written anew from the parsed patch, and the same
    // text is handed to the index below.
    upload.patch = job.text;
    upload.item = job.choice.item;
    if (job.picture)
        upload.picture = std::string(job.picture->begin(), job.picture->end());
    // The upload is passed without a move because its tables are needed again when the result is
    // recorded.
    auto shared = client->share(upload);
    if (!shared)
        return rovivev::fail(shared.error());
    auto recorded = library::shared(*shared, job.path, job.text, upload.tables, places->index_file);
    if (!recorded)
        return rovivev::fail(recorded.error());
    return std::move(*shared);
}

} // namespace kelplugin::editor::share_card
