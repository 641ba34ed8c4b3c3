/*
 * Collects the results of the bank's background jobs and brings its state up to date with them.
 * Search, item detail and newest versions are stored for show to draw, while a finished download
 * or removal is turned into an outcome for the caller. The four jobs are looked at in turn without
 * waiting, so poll has to be called repeatedly while work is running. Versions from three of them
 * end up in newest, which decides whether an installed item has an update.
 */
#include "kelplugin/editor/library_bank.hpp"

namespace kelplugin::editor::library_bank {

namespace {

// Takes a slot's result; `ended` tells whether its thread ended without one.
template <class T> std::optional<T> take(kelvane_ui::background::PendingTask<T>& job, bool& ended) {
    // pending has to be read before take: a job that was running, gave no result and no longer
    // runs has died. An idle job has the same empty result but wasn't pending before.
    const bool was = job.pending();
    auto result = job.take();
    ended = was && !result && !job.pending();
    return result;
}

void learn(std::map<std::string, std::uint32_t>& newest, const library::Summary& s) {
    // A summary without a version leaves an earlier known one in place.
    if (s.latest_version)
        newest[s.id] = *s.latest_version;
}

struct Finish {
    LibraryBank& bank;

    Outcome operator()(work::Downloaded& d) {
        if (d.result) {
            if (d.play)
                return outcome::Play{*d.result};
            return outcome::Status{"Installed " + d.name, false};
        }
        const library::Error& e = d.result.error();
        // A clash is remembered with its item, besides being reported, so that it can be matched
        // to that item later. The next download clears it.
        if (e.refused_with("module_clash")) {
            bank.clash = std::pair{d.id, e.detail};
            return outcome::Status{e.detail, true};
        }
        return outcome::Status{"Couldn't download: " + e.text(), true};
    }
    Outcome operator()(work::Removed& r) {
        if (r.result)
            return outcome::Status{"Removed " + r.name, false};
        return outcome::Status{"Couldn't remove: " + r.result.error().text(), true};
    }
};

} // namespace

std::optional<Outcome> LibraryBank::poll() {
    bool ended = false;
    if (auto found = take(search_job, ended)) {
        asking.reset();
        if (found->result) {
            for (const library::Summary& s : found->result->items)
                learn(newest, s);
            // Page 1 starts the list afresh and later pages are added at its end.
            if (found->page <= 1)
                items = std::move(found->result->items);
            else
                items.insert(items.end(), std::make_move_iterator(found->result->items.begin()),
                             std::make_move_iterator(found->result->items.end()));
            total = found->result->total;
            page = found->page;
            error.reset();
        } else {
            // When a later page fails, the rows already loaded stay; a failed first page leaves
            // nothing that fits the new text.
            if (found->page <= 1) {
                items.clear();
                total = 0;
            }
            error = found->result.error().text();
        }
        // Set after a failure too. Otherwise show would find the text unanswered and send the
        // failed search again on its own.
        answered = std::move(found->query);
    } else if (ended && asking) {
        // The job died without an answer: report it where a failed search
        // shows, so that "Try Again" can ask anew.
        error = "The search stopped before it had an answer.";
        answered = std::move(asking->first);
        asking.reset();
    }

    // The selection may have moved on while the detail was loading; a result for another item is
    // dropped.
    if (auto found = take(item_job, ended); found && selected == found->id) {
        if (found->result) {
            learn(newest, found->result->summary);
            detail = std::move(*found->result);
        } else {
            detail_error = found->result.error().text();
        }
    }

    if (auto found = take(latest_job, ended); found && *found)
        for (const auto& [id, version] : **found)
            newest[id] = version;

    // Handled last because it returns: by now the other three jobs have been taken in this call.
    // The index is read again before the outcome goes out, so the installed list already agrees
    // with it.
    if (auto found = take(work_job, ended)) {
        working.reset();
        reread();
        return std::visit(Finish{*this}, *found);
    }
    // ended holds the value from the work job here, since each take overwrites it. Releasing
    // working matters, as download and remove refuse to start while it is set.
    if (ended && working) {
        working.reset();
        reread();
        if (removing)
            return outcome::Status{"Couldn't remove: the removal stopped before it finished.",
                                   true};
        return outcome::Status{"Couldn't download: the download stopped before it finished.", true};
    }
    return std::nullopt;
}

} // namespace kelplugin::editor::library_bank
