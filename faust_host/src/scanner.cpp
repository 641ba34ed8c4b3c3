#include "faust_host/scanner.hpp"

#include "faust_host/faust_host.hpp"

#include "kelplugin/log.hpp"
#include "kelplugin/state.hpp"

#include "stopped_file.hpp"

#include "rovivev/modules/faust/source_hash.hpp"
#include "rovivev/modules/faust/text.hpp"
#include "rovivev/process_end.hpp"
#include "rovivev/read_regular.hpp"
#include "ruvazidiv/interface.hpp"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <functional>
#include <limits>
#include <optional>
#include <set>
#include <stop_token>
#include <system_error>
#include <thread>

namespace faust_host {

namespace fs = std::filesystem;
namespace text = rovivev::modules::faust::text;

namespace {

struct Listed {
    fs::path path;
    std::optional<fs::file_time_type> modified;
    std::uintmax_t size = 0;
};

std::vector<Listed> list(const fs::path& folder) {
    std::vector<Listed> out;
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const fs::path& p = it->path();
        if (text::ascii_lower(p.extension().string()) != ".dsp")
            continue;
        std::error_code e;
        if (!fs::is_regular_file(p, e)) // follows links
            continue;
        Listed l{p, std::nullopt, 0};
        if (auto t = fs::last_write_time(p, e); !e)
            l.modified = t;
        if (auto n = fs::file_size(p, e); !e)
            l.size = n;
        out.push_back(std::move(l));
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const Listed& a, const Listed& b) { return a.path < b.path; });
    return out;
}

std::string as_text(const fs::path& p) {
    return libfaust::text_of(p.c_str());
}

rovivev::Result<std::string, std::string> read_text(const fs::path& p) {
    // Listed as a regular file, but it may have changed since.
    auto read = rovivev::read_regular(p, std::numeric_limits<std::uintmax_t>::max(), "");
    if (read.index() == 1)
        return rovivev::fail(std::get<1>(std::move(read)));
    std::string t = std::get<0>(std::move(read));
    if (t.find('\0') == std::string::npos && libfaust::text_of(t.c_str()) != t)
        return rovivev::fail(std::string("the file isn't valid UTF-8 text"));
    return t;
}

// The note of a kind that plays, some of whose modules couldn't be made or
// stopped while they played, says so.
void add_trouble(Note& note, const std::weak_ptr<const script::Script>& made) {
    if (std::holds_alternative<Registered>(note.status))
        if (const auto script = made.lock())
            if (auto trouble = script->trouble())
                note.status = std::move(*trouble);
}

std::vector<Note> notes_of(const std::vector<Source>& sources) {
    std::vector<Note> out;
    for (const Source& s : sources) {
        out.push_back({s.file, s.name, s.status});
        add_trouble(out.back(), s.script);
    }
    return out;
}

// One compile of one text of a source.
struct Job {
    std::uint64_t id = 0;
    fs::path path;
    std::uint64_t hash = 0;
    std::uint64_t bytes = 0; // the hash of the file's bytes exactly
    std::string name;        // what the program is compiled under: the kind's name
    std::string text;
    fs::path folder;
    std::shared_ptr<libfaust::Faust> faust;
    std::atomic<bool> cancelled{false};
    bool wanted = false; // asked for by its file: it goes first

    std::string kind() const { return "faust/" + name; }
};

// Earlier versions kept a refusal of code that doesn't hold together, which
// depends on the libfaust that wrote it, and stops of libfaust's own (a
// crash, its memory) without the libfaust, some of them made under a memory
// limit of the process that ran the compile; such an entry is left aside,
// and the script compiled again.
bool of_a_library(const Stopped& kept) {
    const auto says = [&](std::string_view start) { return kept.note.starts_with(start); };
    return says(std::string(compiler::some_answer) + " doesn't hold together") ||
           (!kept.library &&
            (says("the Faust compiler stopped (signal ") || says("Faust needed more than ")));
}

// The libfaust a stop of its own is kept for.
std::string named(const libfaust::Faust& faust) {
    return compiler::library_named(faust.version(), faust.path());
}

std::string stopped_note(const std::string& why, std::string_view name) {
    return tidy_error(why, name) + std::string(try_again);
}

} // namespace

struct Host::State {
    Load load;
    CompiledFrom compiled_from;
    compiler::Options how;
    std::size_t at_once;

    // Guards everything below; held for a scan's reading of the folder and
    // while a finished compile registers its kind, never during a compile.
    mutable std::mutex lock;
    mutable std::condition_variable idle;
    std::vector<Source> sources;
    std::optional<fs::path> folder;
    std::optional<rovivev::Result<std::shared_ptr<libfaust::Faust>, std::string>> compiler;
    std::deque<std::shared_ptr<Job>> waiting;
    std::vector<std::shared_ptr<Job>> running;
    std::vector<Stopped> stopped;
    std::optional<fs::path> stopped_file;
    std::set<std::string> wanted;
    std::uint64_t jobs = 0;
    bool ended = false;
    // The process's end stops the compiles.
    std::optional<std::stop_callback<std::function<void()>>> at_end;

    mutable std::mutex finished_lock; // held only to copy
    std::vector<Note> finished;
    // The kind each of `finished` registered: its modules' trouble, which
    // may come at any time, is read when the notes are.
    std::vector<std::weak_ptr<const script::Script>> finished_scripts;

    // Below: with `lock` held.
    void publish() {
        std::vector<Note> now;
        std::vector<std::weak_ptr<const script::Script>> scripts;
        for (const Source& s : sources) {
            now.push_back({s.file, s.name, s.status});
            scripts.push_back(s.script);
        }
        std::lock_guard keep(finished_lock);
        finished = std::move(now);
        finished_scripts = std::move(scripts);
    }
    void stop();
    bool drop_kind(Source& s);
    void cancel(Source& s);
    bool scan_file(Source& source, const fs::path& folder);
    void start(const std::shared_ptr<State>& self);
    void launch(const std::shared_ptr<State>& self, std::shared_ptr<Job> job);
    bool wants(const Job& job) const { return job.wanted || wanted.contains(job.kind()); }
    bool waits(const std::function<bool(const Job&)>& of) const {
        const auto pending = [&](const std::shared_ptr<Job>& job) { return of(*job); };
        return std::any_of(waiting.begin(), waiting.end(), pending) ||
               std::any_of(running.begin(), running.end(), pending);
    }
    // What a finished compile leaves to do once the lock is let go: its kind
    // to drop when it wasn't registered, and its stop to keep in the file.
    struct Finished {
        std::shared_ptr<script::Script> dropped;
        std::optional<std::pair<fs::path, Stopped>> keep;
    };
    Finished finish(const Job& job, rovivev::Result<libfaust::Program, compiler::Problem> program);
};

std::string Note::line() const {
    std::string shown = name ? *name : std::string();
    if (shown.starts_with("faust/"))
        shown.erase(0, 6);
    if (std::holds_alternative<Registered>(status))
        return file + ": " + shown;
    if (std::holds_alternative<CompiledIn>(status))
        return file + ": " + shown + ", the same as the built-in one";
    if (std::holds_alternative<Compiling>(status))
        return file + ": compiling";
    return file + ": " + std::get<std::string>(status);
}

Host::Host(Load load, CompiledFrom compiled_from, compiler::Options how, std::size_t at_once)
    : state_(std::make_shared<State>()) {
    state_->load = std::move(load);
    state_->compiled_from = std::move(compiled_from);
    state_->how = std::move(how);
    state_->at_once = std::max<std::size_t>(at_once, 1);
    state_->at_end.emplace(rovivev::process_end::stop_token(), [st = state_.get()] {
        st->stop();
        compiler::end_all();
    });
}

Host::~Host() {
    stop();
}

void Host::stop() {
    state_->stop();
}

void Host::State::stop() {
    std::lock_guard hold(lock);
    ended = true;
    waiting.clear();
    for (const auto& job : running)
        job->cancelled = true;
}

bool Host::State::drop_kind(Source& s) {
    const bool removed = s.kind && rovivev::external::remove(*s.kind);
    s.kind.reset();
    return removed;
}

// Forgets the compile of the source's text, stopping it if it runs.
void Host::State::cancel(Source& s) {
    if (s.job == 0)
        return;
    std::erase_if(waiting, [&](const auto& job) { return job->id == s.job; });
    for (const auto& job : running)
        if (job->id == s.job)
            job->cancelled = true;
    s.job = 0;
}

bool Host::refresh(const fs::path& folder) {
    State& st = *state_;
    bool changed = false;
    {
        std::lock_guard lock(st.lock);
        if (!st.folder || *st.folder != folder) {
            for (Source& s : st.sources) {
                st.cancel(s);
                changed |= st.drop_kind(s);
            }
            st.sources.clear();
            st.folder = folder;
        }
        const std::vector<Listed> listed = list(folder);
        std::vector<Source> kept;
        for (Source& s : st.sources) {
            const bool there = std::any_of(listed.begin(), listed.end(),
                                           [&](const Listed& l) { return l.path == s.path; });
            if (there) {
                kept.push_back(std::move(s));
            } else {
                st.cancel(s);
                changed |= st.drop_kind(s);
            }
        }
        st.sources = std::move(kept);

        for (const Listed& l : listed) {
            auto it = std::find_if(st.sources.begin(), st.sources.end(),
                                   [&](const Source& s) { return s.path == l.path; });
            if (it == st.sources.end()) {
                Source s;
                s.path = l.path;
                s.file = as_text(l.path.filename());
                s.status = std::string();
                s.modified = l.modified;
                s.size = l.size;
                st.sources.push_back(std::move(s));
                it = st.sources.end() - 1;
            } else if (it->modified == l.modified && it->size == l.size) {
                continue;
            }
            it->modified = l.modified;
            it->size = l.size;
            st.cancel(*it);
            changed |= st.scan_file(*it, folder);
        }
        st.start(state_);
        st.publish();
    }
    st.idle.notify_all();
    return changed;
}

// Reads one new or changed file and starts its compile when one is needed;
// true when the registry changed.
bool Host::State::scan_file(Source& source, const fs::path& folder) {
    // Only a name the name rules let through is ever given to the compiler or
    // becomes a kind.
    const std::string stem = as_text(source.path.stem());
    if (auto problem = ruvazidiv::name_part_problem(stem)) {
        source.status = "its file name won't do as a module's name: " + *problem;
        return false;
    }
    auto read = read_text(source.path);
    if (!read) {
        source.status = read.error();
        return false;
    }
    std::string& text = *read;
    const std::uint64_t hash = rovivev::modules::faust::source_hash(text);
    const std::uint64_t bytes = kelplugin::fnv1a(text);
    source.hash = hash;

    const auto declared = declared_name(text);
    const std::string name = declared && !declared->empty() ? *declared : stem;
    const std::string declared_kind = "faust/" + name;
    if (auto problem = ruvazidiv::module_kind_problem(declared_kind)) {
        source.status = *problem;
        return false;
    }
    if (compiled_from(declared_kind) == hash) {
        const bool removed = drop_kind(source);
        source.name = declared_kind;
        source.status = CompiledIn{};
        return removed;
    }

    if (!compiler)
        compiler = load();
    if (!*compiler) {
        source.status = compiler->error();
        return false;
    }
    // A text whose compile had to be stopped isn't compiled again; after a
    // stop of libfaust's own, not with that libfaust.
    const std::string library = named(*compiler->value());
    for (const Stopped& s : stopped)
        if (s.same_text({hash, bytes, name, {}}) && (!s.library || *s.library == library)) {
            source.status = stopped_note(s.note, name);
            return false;
        }
    auto job = std::make_shared<Job>();
    job->id = ++jobs;
    job->path = source.path;
    job->hash = hash;
    job->bytes = bytes;
    job->name = name;
    job->text = std::move(text);
    job->folder = folder;
    job->faust = compiler->value();
    waiting.push_back(job);
    source.job = job->id;
    source.status = Compiling{};
    return false;
}

// Starts waiting compiles while there is room: a wanted one whenever fewer
// than `at_once` wanted ones run, the others while fewer than `at_once` run
// in all. Each runs on a thread of its own that shares the state and ends
// once its compile has.
void Host::State::start(const std::shared_ptr<State>& self) {
    while (!ended && !waiting.empty()) {
        const auto wanted_job = [&](const auto& job) { return wants(*job); };
        const auto first_wanted = std::find_if(waiting.begin(), waiting.end(), wanted_job);
        const auto running_wanted =
            static_cast<std::size_t>(std::count_if(running.begin(), running.end(), wanted_job));
        auto next = waiting.end();
        if (first_wanted != waiting.end() && running_wanted < at_once)
            next = first_wanted;
        else if (running.size() < at_once)
            next = std::find_if_not(waiting.begin(), waiting.end(), wanted_job);
        if (next == waiting.end())
            return;
        std::shared_ptr<Job> job = std::move(*next);
        waiting.erase(next);
        launch(self, std::move(job));
    }
}

void Host::State::launch(const std::shared_ptr<State>& self, std::shared_ptr<Job> job) {
    running.push_back(job);
    try {
        // The compile is one piece of work that the process's end waits for,
        // once it has stopped the compile.
        rovivev::process_end::start_detached([self, job] {
            auto program =
                job->faust->compile(job->name, job->text, job->folder, self->how, job->cancelled);
            // It counts as running until its stop is kept too, so that a
            // program that waits for its compiles and ends keeps it.
            const auto done = [&] {
                std::erase(self->running, job);
                self->start(self);
            };
            Finished finished;
            {
                std::lock_guard lock(self->lock);
                finished = self->finish(*job, std::move(program));
                if (!finished.keep)
                    done();
                self->publish();
            }
            self->idle.notify_all();
            // The file is written outside the scanner's lock: another process
            // may hold the file's own lock for a while, so the process's end
            // doesn't wait for it.
            if (finished.keep) {
                rovivev::process_end::checkpoint();
                const auto& [file, entry] = *finished.keep;
                if (auto why = add_stopped(file, entry))
                    kelplugin::log_line("Warning: The stopped compile of " + job->name +
                                        " couldn't be kept in " + as_text(file) + " (" + *why +
                                        "); it will be compiled again at the next start");
                {
                    std::lock_guard lock(self->lock);
                    done();
                }
                self->idle.notify_all();
            }
            // Kinds not registered are dropped here, their factories
            // deleted outside the scanner's lock.
        });
    } catch (const std::system_error& e) {
        std::erase(running, job);
        for (Source& s : sources)
            if (s.job == job->id) {
                s.job = 0;
                s.status = std::string("the compile couldn't start: ") + e.what();
            }
    }
}

// Takes a finished compile into the registry when its source still has that
// text; gives the kind made when it wasn't registered, and the stop to keep.
Host::State::Finished
Host::State::finish(const Job& job, rovivev::Result<libfaust::Program, compiler::Problem> program) {
    // After the end nothing more is done, not even deleting the factory: the
    // process may be ending.
    if (ended)
        return {};
    auto it = std::find_if(sources.begin(), sources.end(),
                           [&](const Source& s) { return s.path == job.path && s.job == job.id; });
    const bool current = it != sources.end();
    if (!program) {
        if (current) {
            const compiler::Problem& problem = program.error();
            it->job = 0;
            it->status = tidy_error(problem.text, job.name);
            if (problem.remember) {
                Stopped entry{job.hash, job.bytes, job.name, problem.text};
                if (problem.of_libfaust)
                    entry.library = named(*job.faust);
                std::erase_if(stopped, [&](const Stopped& s) { return s.same_text(entry); });
                stopped.push_back(entry);
                it->status = stopped_note(problem.text, job.name);
                if (stopped_file)
                    return {nullptr, std::pair{*stopped_file, entry}};
            }
        }
        return {};
    }
    // Made even when it isn't wanted any more, so that its factory is deleted.
    auto made = script::Script::make(job.faust, std::move(*program), job.name);
    if (!current)
        return {made ? made.value() : nullptr, std::nullopt};
    Source& source = *it;
    source.job = 0;
    if (!made) {
        source.status = tidy_error(made.error(), job.name);
        return {};
    }
    std::shared_ptr<script::Script> kind_made = std::move(made.value());
    const std::string kind(kind_made->spec().kind);
    if (auto problem = ruvazidiv::module_kind_problem(kind)) {
        source.status = *problem;
        return {kind_made, std::nullopt};
    }
    source.name = kind;
    if (compiled_from(kind) == job.hash) {
        drop_kind(source);
        source.status = CompiledIn{};
        return {kind_made, std::nullopt};
    }
    // Of two files that make one kind, the first in the list plays it,
    // whichever compile finished first.
    const auto holder = std::find_if(sources.begin(), sources.end(), [&](const Source& s) {
        return &s != &source && s.kind == kind;
    });
    const std::string clash = "another file already makes " + kind;
    if (holder != sources.end()) {
        if (holder < it) {
            source.status = clash;
            return {kind_made, std::nullopt};
        }
        holder->kind.reset();
        holder->status = clash;
    }
    if (source.kind && *source.kind != kind)
        rovivev::external::remove(*source.kind);
    source.script = kind_made;
    rovivev::external::add(std::move(kind_made));
    source.kind = kind;
    source.status = Registered{};
    return {};
}

std::vector<Note> Host::notes() const {
    std::lock_guard lock(state_->lock);
    return notes_of(state_->sources);
}

std::vector<Note> Host::finished_notes() const {
    std::lock_guard lock(state_->finished_lock);
    std::vector<Note> out = state_->finished;
    for (std::size_t i = 0; i < out.size() && i < state_->finished_scripts.size(); ++i)
        add_trouble(out[i], state_->finished_scripts[i]);
    return out;
}

std::vector<std::pair<std::string, fs::path>> Host::sources() const {
    std::lock_guard lock(state_->lock);
    std::vector<std::pair<std::string, fs::path>> out;
    for (const Source& s : state_->sources)
        if (s.name)
            out.emplace_back(*s.name, s.path);
    return out;
}

std::vector<std::pair<std::string, std::uint64_t>> Host::script_hashes() const {
    std::lock_guard lock(state_->lock);
    std::vector<std::pair<std::string, std::uint64_t>> out;
    for (const Source& s : state_->sources)
        if (s.name && s.hash)
            out.emplace_back(*s.name, *s.hash);
    return out;
}

bool Host::compiling() const {
    std::lock_guard lock(state_->lock);
    return !state_->waiting.empty() || !state_->running.empty();
}

void Host::wait_for_compiles() const {
    std::unique_lock lock(state_->lock);
    state_->idle.wait(lock, [&] { return state_->waiting.empty() && state_->running.empty(); });
}

void Host::wait_for_compile_of(const fs::path& file) {
    State& st = *state_;
    std::unique_lock lock(st.lock);
    const auto of_file = [&](const Job& job) { return job.path == file; };
    for (const auto& job : st.waiting)
        job->wanted = job->wanted || of_file(*job);
    st.start(state_);
    st.idle.wait(lock, [&] { return !st.waits(of_file); });
}

void Host::want(const std::set<std::string>& kinds) {
    State& st = *state_;
    std::lock_guard lock(st.lock);
    st.wanted.insert(kinds.begin(), kinds.end());
    st.start(state_);
}

void Host::wait_for_kinds(const std::set<std::string>& kinds, std::stop_token stop) {
    want(kinds);
    State& st = *state_;
    // The stop wakes the wait under the lock, so it can't fall between the
    // wait's look and its sleep.
    const std::stop_callback wake(stop, [&st] {
        std::lock_guard lock(st.lock);
        st.idle.notify_all();
    });
    std::unique_lock lock(st.lock);
    st.idle.wait(lock, [&] {
        return stop.stop_requested() ||
               !st.waits([&](const Job& job) { return kinds.contains(job.kind()); });
    });
}

void Host::keep_stopped_in(std::optional<fs::path> file) {
    State& st = *state_;
    std::lock_guard lock(st.lock);
    if (file == st.stopped_file)
        return;
    st.stopped_file = std::move(file);
    if (!st.stopped_file)
        return;
    for (Stopped& kept : read_stopped(*st.stopped_file))
        if (!of_a_library(kept) &&
            std::none_of(st.stopped.begin(), st.stopped.end(),
                         [&](const Stopped& s) { return s.same_text(kept); }))
            st.stopped.push_back(std::move(kept));
}

Host& host() {
    // Never destroyed, so that no compile finishing late meets it gone; as
    // the process ends its compiles are stopped and nothing more is done
    // (Host::Host).
    static Host* the_host = [] {
        auto* h = new Host(
            [] { return libfaust::Faust::load(); },
            [](std::string_view kind) { return rovivev::modules::faust::compiled_from(kind); });
        return h;
    }();
    return *the_host;
}

bool refresh(const fs::path& folder) {
    return host().refresh(folder);
}
std::vector<Note> notes() {
    return host().notes();
}
std::vector<Note> finished_notes() {
    return host().finished_notes();
}
std::vector<std::pair<std::string, fs::path>> sources() {
    return host().sources();
}
std::vector<std::pair<std::string, std::uint64_t>> script_hashes() {
    return host().script_hashes();
}
void wait_for_compiles() {
    host().wait_for_compiles();
}
void end() {
    host().stop();
    compiler::end_all();
}
bool leave() {
    end();
    return libfaust::close();
}

} // namespace faust_host
