#include "faust_host/scanner.hpp"

#include "faust_host/faust_host.hpp"

#include "rovivev/modules/faust/source_hash.hpp"
#include "rovivev/modules/faust/text.hpp"
#include "rovivev/read_regular.hpp"
#include "ruvazidiv/interface.hpp"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <limits>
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

std::vector<Note> notes_of(const std::vector<Source>& sources) {
    std::vector<Note> out;
    for (const Source& s : sources)
        out.push_back({s.file, s.name, s.status});
    return out;
}

// One compile of one text of a source.
struct Job {
    std::uint64_t id = 0;
    fs::path path;
    std::uint64_t hash = 0;
    std::string name; // what the program is compiled under: the kind's name
    std::string text;
    fs::path folder;
    std::shared_ptr<libfaust::Faust> faust;
    std::atomic<bool> cancelled{false};
};

// A text whose compile was stopped (a crash, its deadline, its memory).
struct Stopped {
    std::uint64_t hash;
    std::string name;
    fs::path folder;
    std::string note;
};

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
    std::uint64_t jobs = 0;
    bool ended = false;

    mutable std::mutex finished_lock; // held only to copy
    std::vector<Note> finished;

    // Below: with `lock` held.
    void publish() {
        std::vector<Note> now = notes_of(sources);
        std::lock_guard keep(finished_lock);
        finished = std::move(now);
    }
    bool drop_kind(Source& s);
    void cancel(Source& s);
    bool scan_file(Source& source, const fs::path& folder);
    void start(const std::shared_ptr<State>& self);
    std::shared_ptr<script::Script>
    finish(const Job& job, rovivev::Result<libfaust::Program, compiler::Problem> program);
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
}

Host::~Host() {
    stop();
}

void Host::stop() {
    std::lock_guard lock(state_->lock);
    state_->ended = true;
    state_->waiting.clear();
    for (const auto& job : state_->running)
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
    // A text whose compile had to be stopped isn't compiled again.
    for (const Stopped& s : stopped)
        if (s.hash == hash && s.name == name && s.folder == folder) {
            source.status = s.note;
            return false;
        }
    auto job = std::make_shared<Job>();
    job->id = ++jobs;
    job->path = source.path;
    job->hash = hash;
    job->name = name;
    job->text = std::move(text);
    job->folder = folder;
    job->faust = compiler->value();
    waiting.push_back(job);
    source.job = job->id;
    source.status = Compiling{};
    return false;
}

// Starts waiting compiles while there is room, each on a thread of its own
// that shares the state and ends once its compile has.
void Host::State::start(const std::shared_ptr<State>& self) {
    while (!ended && running.size() < at_once && !waiting.empty()) {
        std::shared_ptr<Job> job = std::move(waiting.front());
        waiting.pop_front();
        running.push_back(job);
        try {
            std::thread([self, job] {
                auto program = job->faust->compile(job->name, job->text, job->folder, self->how,
                                                   job->cancelled);
                std::shared_ptr<script::Script> dropped;
                {
                    std::lock_guard lock(self->lock);
                    dropped = self->finish(*job, std::move(program));
                    std::erase(self->running, job);
                    self->start(self);
                    self->publish();
                }
                self->idle.notify_all();
                // Kinds not registered are dropped here, their factories
                // deleted outside the scanner's lock.
            }).detach();
        } catch (const std::system_error& e) {
            std::erase(running, job);
            for (Source& s : sources)
                if (s.job == job->id) {
                    s.job = 0;
                    s.status = std::string("the compile couldn't start: ") + e.what();
                }
        }
    }
}

// Takes a finished compile into the registry when its source still has that
// text; gives the kind made when it wasn't registered.
std::shared_ptr<script::Script>
Host::State::finish(const Job& job, rovivev::Result<libfaust::Program, compiler::Problem> program) {
    // After the end nothing more is done, not even deleting the factory: the
    // process may be ending.
    if (ended)
        return nullptr;
    auto it = std::find_if(sources.begin(), sources.end(),
                           [&](const Source& s) { return s.path == job.path && s.job == job.id; });
    const bool current = it != sources.end();
    if (!program) {
        if (current) {
            const compiler::Problem& problem = program.error();
            it->job = 0;
            it->status = tidy_error(problem.text, job.name);
            if (problem.remember)
                stopped.push_back({job.hash, job.name, job.folder, problem.text});
        }
        return nullptr;
    }
    // Made even when it isn't wanted any more, so that its factory is deleted.
    auto made = script::Script::make(job.faust, std::move(*program), job.name);
    if (!current)
        return made ? made.value() : nullptr;
    Source& source = *it;
    source.job = 0;
    if (!made) {
        source.status = tidy_error(made.error(), job.name);
        return nullptr;
    }
    std::shared_ptr<script::Script> kind_made = std::move(made.value());
    const std::string kind(kind_made->spec().kind);
    if (auto problem = ruvazidiv::module_kind_problem(kind)) {
        source.status = *problem;
        return kind_made;
    }
    source.name = kind;
    if (compiled_from(kind) == job.hash) {
        drop_kind(source);
        source.status = CompiledIn{};
        return kind_made;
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
            return kind_made;
        }
        holder->kind.reset();
        holder->status = clash;
    }
    if (source.kind && *source.kind != kind)
        rovivev::external::remove(*source.kind);
    rovivev::external::add(std::move(kind_made));
    source.kind = kind;
    source.status = Registered{};
    return nullptr;
}

std::vector<Note> Host::notes() const {
    std::lock_guard lock(state_->lock);
    return notes_of(state_->sources);
}

std::vector<Note> Host::finished_notes() const {
    std::lock_guard lock(state_->finished_lock);
    return state_->finished;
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

void Host::wait_for_compile_of(const fs::path& file) const {
    std::unique_lock lock(state_->lock);
    const auto of_file = [&](const auto& job) { return job->path == file; };
    state_->idle.wait(lock, [&] {
        return std::none_of(state_->waiting.begin(), state_->waiting.end(), of_file) &&
               std::none_of(state_->running.begin(), state_->running.end(), of_file);
    });
}

Host& host() {
    // Never destroyed, so that no compile finishing late meets it gone; at
    // the process's end its compiles are stopped and nothing more is done.
    static Host* the_host = [] {
        auto* h = new Host(
            [] { return libfaust::Faust::load(); },
            [](std::string_view kind) { return rovivev::modules::faust::compiled_from(kind); });
        std::atexit([] { host().stop(); });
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

} // namespace faust_host
