/*
 * Searches, downloads and hands over community modules for a patch. A click on a result goes to
 * clicked, which either gives the module at once or starts a download; in the second case take
 * gives it in a later frame, when the job is done. Both use picked to turn an installed file into
 * something that can be placed, or into a message that says why it can't. Searches follow the same
 * path through ask and take, and reread keeps the installed list in step with the index file.
 */
#include "kelplugin/editor/library_modules.hpp"

#include "faust_host/faust_host.hpp"
#include "kelplugin/files.hpp"
#include "kelplugin/library/jobs.hpp"
#include "rovivev/manifest.hpp"
#include "ruvazidiv/platform.hpp"

#include <algorithm>

namespace kelplugin::editor::library_modules {

namespace fs = std::filesystem;

void LibraryModules::ask(std::string text) {
    asking = text;
    error.reset();
    search_job.start([text = std::move(text)] {
        auto found = library::jobs::module_search(text);
        return Search{std::move(found.query), std::move(found.result)};
    });
}

void LibraryModules::download(const library::Summary& item, bool replace) {
    // One download at a time: a request during another is ignored, and the old messages stay.
    if (downloading)
        return;
    downloading = item.id;
    conflict.reset();
    status.reset();
    // The whole summary travels with the job and comes back in its result, so take doesn't need
    // the item to be still among the results.
    download_job.start([item, replace] {
        return Done{item, library::jobs::download_module(item, replace)};
    });
}

void LibraryModules::reread(double now) {
    auto places = library::Places::current();
    // If the places can't be found, the list becomes empty, not unread. loaded and read_at are set
    // either way, so show waits its normal time before the next attempt.
    installed =
        places ? library::Index::read(places->index_file).items : std::vector<library::Installed>{};
    loaded = true;
    read_at = now;
}

std::optional<library::Installed> LibraryModules::here(std::string_view id) const {
    if (!installed)
        return std::nullopt;
    for (const library::Installed& entry : *installed)
        if (entry.item == id)
            return entry.is_there() ? std::optional(entry) : std::nullopt;
    return std::nullopt;
}

// No list and an empty list differ: the first means that nothing was stated and gives nothing, the
// second gives "no platform". plays_here treats them alike, with true for the first and false for
// the second.
std::optional<std::string> platforms(const library::Summary& item) {
    if (!item.platforms)
        return std::nullopt;
    if (item.platforms->empty())
        return "no platform";
    std::string out;
    for (const std::string& tag : *item.platforms) {
        if (!out.empty())
            out += ", ";
        out += ruvazidiv::platform_name(tag);
    }
    return out;
}

bool plays_here(const library::Summary& item) {
    if (!item.platforms)
        return true;
    const std::string_view here = ruvazidiv::platform();
    return std::find(item.platforms->begin(), item.platforms->end(), here) != item.platforms->end();
}

std::string bundle_text(const library::Summary& item) {
    const std::string vendor = item.vendor && !item.vendor->empty() ? *item.vendor : "Other";
    return item.name +
           "'s modules are in your modules folder: Add module lists them under Third Party "
           "Modules, " +
           vendor + ".";
}

// A composite is read from its file and returned as a definition of its own. Other kinds have to
// be known to the manifest already, and their file isn't read here; the result then holds the
// manifest's pointer.
std::variant<Picked, std::string> picked(const library::Summary& item, const fs::path& path) {
    if (item.kind == "composite") {
        std::string why;
        auto text = read_file(path, &why);
        if (!text)
            return item.name + " doesn't read: " + why;
        auto def = rovivev::composite::CompositeDef::from_json(*text);
        if (!def)
            return item.name + " doesn't read: " + def.error();
        return Picked{std::move(*def)};
    }
    // Without a stated module name, the name is made from the item's: an item called Echo is
    // looked up as "faust/Echo".
    const std::string kind = item.module ? *item.module : "faust/" + item.name;
    if (const rovivev::spec::Spec* spec = rovivev::manifest::spec(kind))
        return Picked{spec};
    // A compiled module doesn't depend on Faust, so the advice to install it would be wrong there
    // even when Faust is absent.
    if (faust_host::available() || item.kind == "compiled")
        return item.name + " is in your modules folder, but didn't load: Custom says why.";
    return item.name +
           " is in your modules folder. Faust plays it: install Faust 2.88 (faust.grame.fr), "
           "then add it from here.";
}

std::optional<Picked> LibraryModules::clicked(const library::Summary& item) {
    if (!plays_here(item)) {
        status = item.name + " has no build for " +
                 std::string(ruvazidiv::platform_name(ruvazidiv::platform())) + ": it plays on " +
                 platforms(item).value_or("") + " only.";
        status_failed = true;
        return std::nullopt;
    }
    auto entry = here(item.id);
    // An outdated entry is treated as not installed, which leads to the download below: with
    // version 2 here and 3 published, a click updates the module before it is added.
    if (entry && item.latest_version && *item.latest_version > entry->version)
        entry.reset();
    // A bundle holds several modules, so there is no single one to return; the message says where
    // to find them.
    if (entry && item.kind == "bundle") {
        status = bundle_text(item);
        status_failed = false;
        return std::nullopt;
    }
    if (!entry) {
        // Nothing to return yet: take gives the module once the download is done.
        download(item, false);
        return std::nullopt;
    }
    status.reset();
    auto made = picked(item, entry->path);
    if (auto* message = std::get_if<std::string>(&made)) {
        status = std::move(*message);
        status_failed = true;
        return std::nullopt;
    }
    return std::get<Picked>(std::move(made));
}

std::optional<Picked> LibraryModules::take(double now) {
    // Read before take, so that a job which ended without a result can be told from one that never
    // ran.
    const bool searching = search_job.pending();
    if (auto found = search_job.take()) {
        asking.reset();
        if (found->result) {
            results = std::move(*found->result);
            error.reset();
        } else {
            error = found->result.error().text();
            results.clear();
        }
        // The text is recorded after a failure as well, which stops show from repeating the search
        // at once; answered_at starts the wait for the next refresh.
        answered = std::move(found->text);
        answered_at = now;
    } else if (searching && !search_job.pending()) {
        // The job ended without an answer: show it as a failed search.
        error = "The search stopped before it had an answer.";
        results.clear();
        // asking names the text that was searched for; the typed text stands in if it isn't set.
        answered = asking.value_or(typed);
        answered_at = now;
        asking.reset();
    }

    const bool working = download_job.pending();
    auto done = download_job.take();
    if (!done) {
        if (working && !download_job.pending() && downloading) {
            downloading.reset();
            reread(now);
            status = "Couldn't download: the download stopped before it finished.";
            status_failed = true;
        }
        return std::nullopt;
    }
    downloading.reset();
    // The index is read before the result is looked at, so the row changes to its new state in
    // this frame, also after a failure.
    reread(now);
    const library::Summary& item = done->item;
    if (done->result) {
        if (item.kind == "bundle") {
            status = bundle_text(item);
            status_failed = false;
            return std::nullopt;
        }
        auto made = picked(item, *done->result);
        if (auto* message = std::get_if<std::string>(&made)) {
            status = std::move(*message);
            status_failed = true;
            return std::nullopt;
        }
        status = item.name + " is in your modules folder now.";
        status_failed = false;
        return std::get<Picked>(std::move(made));
    }
    const library::Error& e = done->result.error();
    if (e.refused_with("module_clash")) {
        // The item is kept with the message, because "Replace" has to start the same download
        // again. No status is set: show asks the question in its place.
        conflict = std::pair{item, e.detail};
        return std::nullopt;
    }
    status = "Couldn't download " + item.name + ": " + e.text();
    status_failed = true;
    return std::nullopt;
}

} // namespace kelplugin::editor::library_modules
