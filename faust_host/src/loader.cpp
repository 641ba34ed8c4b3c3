#include "faust_host/faust_host.hpp"
#include "faust_host/libfaust.hpp"

#include "kelplugin/log.hpp"
#include "rovivev/process_end.hpp"

#include <dlfcn.h>

#include <algorithm>
#include <charconv>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <system_error>

namespace faust_host::libfaust {

namespace fs = std::filesystem;

std::mutex LOCK;

namespace {

// Set once, under INSIDE_LOCK (in a forked child without it), as the process
// begins to end.
std::atomic<bool> closed{false};

// Whether a thread is inside a Call; `close` waits on `left()` for it to leave.
std::mutex INSIDE_LOCK;
bool inside = false;

// Never destroyed: a compile thread may leave a Call while the process's
// static objects go.
std::condition_variable& left() {
    static auto* const cv = new std::condition_variable;
    return *cv;
}

// Run at the process's end (or as the code that opened the library is
// unloaded), before the library's own destructors: exit handlers run in the
// reverse order of their registration, and it is registered after each load
// of the library, whose loading registers those destructors.
void close_at_exit() {
    // A forked child has none of the threads that were inside the library
    // (nor the locks they held): it closes it without a wait.
    if (rovivev::process_end::in_forked_child()) {
        closed.store(true);
        return;
    }
    if (!close())
        kelplugin::log_line("Warning: A thread was still inside the Faust library as the "
                            "program ended");
}

// After a load of the library: once in the process, and again whenever the
// library was loaded afresh (its destructors registered anew).
void close_before_exit(bool loaded_afresh) {
    static std::atomic<bool> registered{false};
    if (!registered.exchange(true) || loaded_afresh)
        std::atexit(close_at_exit);
}

bool is_file(const fs::path& p) {
    std::error_code ec;
    return fs::is_regular_file(p, ec);
}

bool is_dir(const fs::path& p) {
    std::error_code ec;
    return !p.empty() && fs::is_directory(p, ec);
}

// "faust-2.70.3" -> 2, 70, 3; pieces that aren't numbers count as 0.
std::vector<std::uint32_t> version_key(std::string_view name) {
    name.remove_prefix(6);
    std::vector<std::uint32_t> key;
    for (;;) {
        const std::size_t dot = name.find('.');
        const std::string_view piece = name.substr(0, dot);
        std::uint32_t n = 0;
        auto [end, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), n);
        key.push_back(ec == std::errc() && end == piece.data() + piece.size() ? n : 0);
        if (dot == std::string_view::npos)
            return key;
        name.remove_prefix(dot + 1);
    }
}

bool valid_utf8(std::string_view s) {
    return text_of(std::string(s).c_str()) == s;
}

std::vector<fs::path> tools_roots(const fs::path& home) {
    std::vector<std::pair<std::vector<std::uint32_t>, fs::path>> found;
    std::error_code ec;
    fs::directory_iterator it(home / "tools", ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.starts_with("faust-") && valid_utf8(name))
            found.emplace_back(version_key(name), it->path());
    }
    // Greatest key first; vectors compare so that 2.70.0 is greater than 2.70.
    std::stable_sort(found.begin(), found.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<fs::path> roots;
    for (auto& [key, path] : found)
        roots.push_back(std::move(path));
    return roots;
}

std::vector<fs::path> library_files(const fs::path& root) {
    return {root / "lib" / "libfaust.so", root / "lib" / "libfaust.so.2",
            root / "bin" / "libfaust.so", root / "bin" / "libfaust.so.2",
            // Debian keeps its libraries in the multiarch folder.
            root / "lib" / "x86_64-linux-gnu" / "libfaust.so",
            root / "lib" / "x86_64-linux-gnu" / "libfaust.so.2"};
}

} // namespace

Call::Call() : lock_(LOCK) {
    std::lock_guard hold(INSIDE_LOCK);
    inside = true;
}

Call::~Call() {
    {
        std::lock_guard hold(INSIDE_LOCK);
        inside = false;
    }
    left().notify_all();
}

// A call that begins after `close` sees the library closed: it marks itself
// inside before it asks `open`, under the same lock that `close` sets it with.
bool Call::open() const {
    return !closed.load();
}

bool close(std::chrono::milliseconds deadline) {
    std::unique_lock hold(INSIDE_LOCK);
    const bool alone = left().wait_for(hold, deadline, [] { return !inside; });
    closed.store(true);
    return alone;
}

Environment Environment::real() {
    Environment env;
    env.var = [](const char* name) -> std::optional<std::string> {
        if (const char* v = std::getenv(name))
            return std::string(v);
        return std::nullopt;
    };
    env.roots = {"/usr/local", "/opt/homebrew", "/usr"};
    return env;
}

std::optional<Found> find(const Environment& env) {
    std::vector<fs::path> roots;
    if (auto faust = env.var("FAUST")) {
        const fs::path bin = fs::path(*faust).parent_path();
        const fs::path root = bin.parent_path();
        if (is_dir(bin) && is_dir(root))
            roots.push_back(root);
    }
    if (auto path = env.var("PATH")) {
        std::string_view rest = *path;
        for (;;) {
            const std::size_t colon = rest.find(':');
            const fs::path folder(std::string(rest.substr(0, colon)));
            if (!folder.empty() && is_file(folder / "faust") && is_dir(folder.parent_path()))
                roots.push_back(folder.parent_path());
            if (colon == std::string_view::npos)
                break;
            rest.remove_prefix(colon + 1);
        }
    }
    if (auto home = env.var("HOME"))
        for (fs::path& root : tools_roots(*home))
            roots.push_back(std::move(root));
    roots.insert(roots.end(), env.roots.begin(), env.roots.end());

    for (const fs::path& root : roots)
        for (const fs::path& file : library_files(root))
            if (is_file(file))
                return Found{root, file};
    return std::nullopt;
}

Faust::~Faust() {
    if (handle_)
        dlclose(handle_);
}

rovivev::Result<std::shared_ptr<Faust>, std::string> Faust::load(const Environment& env) {
    auto found = find(env);
    if (!found)
        return rovivev::fail(std::string(
            "Faust isn't installed (looked for libfaust through FAUST, PATH and ~/tools/faust-*)"));
    return open(found->library, found->root / "share" / "faust");
}

rovivev::Result<std::shared_ptr<Faust>, std::string> Faust::open(const fs::path& library,
                                                                 const fs::path& include) {
    const std::string path = library.string();
    void* before = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
    if (before)
        dlclose(before);
    // Bind everything now, so that a broken library fails here and not at
    // its first call.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        return rovivev::fail(path + ": " + text_of(dlerror()));
    close_before_exit(before == nullptr);
    // The library's own destructors were registered as it loaded: the end of
    // the process, which stops our threads first, goes before them.
    rovivev::process_end::keep_first();

    std::shared_ptr<Faust> faust(new Faust());
    faust->handle_ = handle;
    faust->path_ = library;
    std::optional<std::string> missing;
    auto bind = [&](auto& slot, const char* name) {
        if (missing)
            return;
        dlerror();
        void* sym = dlsym(handle, name);
        if (!sym) {
            const char* why = dlerror();
            missing = path + ": " + (why ? text_of(why) : std::string(name) + " is missing");
            return;
        }
        slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(sym);
    };
    EntryPoints& fn = faust->fn_;
    bind(fn.version, "getCLibFaustVersion");
    bind(fn.start_mt, "startMTDSPFactories");
    bind(fn.create_factory, "createCInterpreterDSPFactoryFromString");
    bind(fn.delete_factory, "deleteCInterpreterDSPFactory");
    bind(fn.create_instance, "createCInterpreterDSPInstance");
    bind(fn.delete_instance, "deleteCInterpreterDSPInstance");
    bind(fn.init, "initCInterpreterDSPInstance");
    bind(fn.clear, "instanceClearCInterpreterDSPInstance");
    bind(fn.num_inputs, "getNumInputsCInterpreterDSPInstance");
    bind(fn.num_outputs, "getNumOutputsCInterpreterDSPInstance");
    bind(fn.build_ui, "buildUserInterfaceCInterpreterDSPInstance");
    bind(fn.metadata, "metadataCInterpreterDSPInstance");
    bind(fn.compute, "computeCInterpreterDSPInstance");
    bind(fn.write_bitcode, "writeCInterpreterDSPFactoryToBitcode");
    bind(fn.read_bitcode, "readCInterpreterDSPFactoryFromBitcode");
    bind(fn.free_memory, "freeCMemory");
    if (missing)
        return rovivev::fail(std::move(*missing)); // closes the library with `faust`
    // interpreter_dsp::buildUserInterface(UI*)
    fn.build_ui_cpp = reinterpret_cast<decltype(fn.build_ui_cpp)>(
        dlsym(handle, "_ZN15interpreter_dsp18buildUserInterfaceEP2UI"));
    // interpreter_dsp_factory::setMemoryManager(dsp_memory_manager*)
    fn.set_memory_manager = reinterpret_cast<decltype(fn.set_memory_manager)>(
        dlsym(handle, "_ZN23interpreter_dsp_factory16setMemoryManagerEP18dsp_memory_manager"));

    faust->version_ = text_of(fn.version());
    faust->include_ = include;
    Call call;
    if (!call.open())
        return rovivev::fail(path + ": " + std::string(ending));
    fn.start_mt();
    return faust;
}

} // namespace faust_host::libfaust

namespace faust_host {

bool available() {
    return libfaust::find().has_value();
}

} // namespace faust_host
