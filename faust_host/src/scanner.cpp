#include "faust_host/scanner.hpp"

#include "faust_host/faust_host.hpp"

#include "rovivev/modules/faust/source_hash.hpp"
#include "rovivev/modules/faust/text.hpp"
#include "rovivev/read_regular.hpp"

#include <algorithm>
#include <limits>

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

} // namespace

std::string Note::line() const {
    std::string shown = name ? *name : std::string();
    if (shown.starts_with("faust/"))
        shown.erase(0, 6);
    if (std::holds_alternative<Registered>(status))
        return file + ": " + shown;
    if (std::holds_alternative<CompiledIn>(status))
        return file + ": " + shown + ", the same as the built-in one";
    return file + ": " + std::get<std::string>(status);
}

bool Host::refresh(const fs::path& folder) {
    std::lock_guard lock(scan_lock_);
    bool changed = false;
    auto drop_kind = [&](Source& s) {
        if (s.kind && rovivev::external::remove(*s.kind))
            changed = true;
        s.kind.reset();
    };
    if (!folder_ || *folder_ != folder) {
        for (Source& s : sources_)
            drop_kind(s);
        sources_.clear();
        folder_ = folder;
    }
    const std::vector<Listed> listed = list(folder);
    std::vector<Source> kept;
    for (Source& s : sources_) {
        const bool there = std::any_of(listed.begin(), listed.end(),
                                       [&](const Listed& l) { return l.path == s.path; });
        if (there)
            kept.push_back(std::move(s));
        else
            drop_kind(s);
    }
    sources_ = std::move(kept);

    for (const Listed& l : listed) {
        auto it = std::find_if(sources_.begin(), sources_.end(),
                               [&](const Source& s) { return s.path == l.path; });
        if (it == sources_.end()) {
            Source s;
            s.path = l.path;
            s.file = as_text(l.path.filename());
            s.status = std::string();
            s.modified = l.modified;
            s.size = l.size;
            sources_.push_back(std::move(s));
            it = sources_.end() - 1;
        } else if (it->modified == l.modified && it->size == l.size) {
            continue;
        }
        it->modified = l.modified;
        it->size = l.size;
        if (scan_file(*it, folder))
            changed = true;
    }
    std::vector<Note> finished = notes_of(sources_);
    std::lock_guard keep(finished_lock_);
    finished_ = std::move(finished);
    return changed;
}

// Reads, compiles and registers one new or changed file; true when the
// registry changed.
bool Host::scan_file(Source& source, const fs::path& folder) {
    std::vector<std::string> others;
    for (const Source& s : sources_)
        if (&s != &source && s.kind)
            others.push_back(*s.kind);
    const std::string stem = as_text(source.path.stem());

    auto read = read_text(source.path);
    if (!read) {
        source.status = read.error();
        return false;
    }
    const std::string& text = *read;
    const std::uint64_t hash = rovivev::modules::faust::source_hash(text);
    source.hash = hash;

    auto leave_to_built_in = [&](std::string kind) {
        const bool removed = source.kind && rovivev::external::remove(*source.kind);
        source.kind.reset();
        source.name = std::move(kind);
        source.status = CompiledIn{};
        return removed;
    };
    const auto declared = declared_name(text);
    const std::string declared_kind =
        "faust/" + (declared && !declared->empty() ? *declared : stem);
    if (compiled_from_(declared_kind) == hash)
        return leave_to_built_in(declared_kind);

    if (!compiler_)
        compiler_ = load_();
    if (!*compiler_) {
        source.status = compiler_->error();
        return false;
    }
    const std::shared_ptr<libfaust::Faust>& faust = compiler_->value();
    auto program = faust->compile(stem, text, folder);
    if (!program) {
        source.status = tidy_error(program.error(), stem);
        return false;
    }
    auto made = script::Script::make(faust, std::move(*program), stem);
    if (!made) {
        source.status = tidy_error(made.error(), stem);
        return false;
    }
    const std::string kind(made.value()->spec().kind);
    source.name = kind;
    if (compiled_from_(kind) == hash)
        return leave_to_built_in(kind);
    if (std::find(others.begin(), others.end(), kind) != others.end()) {
        source.status = "another file already makes " + kind;
        return false;
    }
    if (source.kind && *source.kind != kind)
        rovivev::external::remove(*source.kind);
    rovivev::external::add(std::move(made.value()));
    source.kind = kind;
    source.status = Registered{};
    return true;
}

std::vector<Note> Host::notes() const {
    std::lock_guard lock(scan_lock_);
    return notes_of(sources_);
}

std::vector<Note> Host::finished_notes() const {
    std::lock_guard lock(finished_lock_);
    return finished_;
}

std::vector<std::pair<std::string, fs::path>> Host::sources() const {
    std::lock_guard lock(scan_lock_);
    std::vector<std::pair<std::string, fs::path>> out;
    for (const Source& s : sources_)
        if (s.name)
            out.emplace_back(*s.name, s.path);
    return out;
}

std::vector<std::pair<std::string, std::uint64_t>> Host::script_hashes() const {
    std::lock_guard lock(scan_lock_);
    std::vector<std::pair<std::string, std::uint64_t>> out;
    for (const Source& s : sources_)
        if (s.name && s.hash)
            out.emplace_back(*s.name, *s.hash);
    return out;
}

Host& host() {
    static Host the_host(
        [] { return libfaust::Faust::load(); },
        [](std::string_view kind) { return rovivev::modules::faust::compiled_from(kind); });
    return the_host;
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

} // namespace faust_host
