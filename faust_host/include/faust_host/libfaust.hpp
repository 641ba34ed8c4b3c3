#pragma once

// The Faust compiler library, found on the user's machine and opened at run
// time. Every call that starts it, compiles, or makes or deletes a factory or
// an instance is made under LOCK, as a Call; running an instance needs no lock.

#include "faust_host/compile_process.hpp"

#include "rovivev/result.hpp"

#include <faust/dsp/interpreter-dsp-c.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// libfaust's C++ user-interface class (faust/gui/UI.h) and memory manager
// (faust/dsp/dsp.h).
struct UI;
struct dsp_memory_manager;

namespace faust_host::libfaust {

// Guards libfaust's global factory state. Never taken on the audio thread.
extern std::mutex LOCK;

// One call that starts the library or makes or deletes a factory or an
// instance, holding LOCK for its time. Once the process has begun to end
// (close), the library's own exit-time destructors may run at any moment, so
// a call made then finds it closed and asks nothing of it: what it would
// have deleted goes with the process.
class Call {
public:
    Call();
    ~Call();
    Call(const Call&) = delete;
    Call& operator=(const Call&) = delete;
    // Whether the library may still be called.
    bool open() const;

private:
    std::unique_lock<std::mutex> lock_;
};

// Why a call finds the library closed.
inline constexpr std::string_view ending = "the program is ending";

// How long the end of a process waits for a thread inside the library: far
// longer than making and walking the largest instance a script may have.
inline constexpr std::chrono::milliseconds close_deadline{20'000};

// Waits until no thread is inside a Call, at most `deadline`, and closes the
// library to every later one: for a process about to tear the library down
// (its exit handlers, or the unloading of the code that opened it). False
// when a thread was still inside at the deadline; the library is closed all
// the same, and the process had better leave without its exit handlers.
bool close(std::chrono::milliseconds deadline = close_deadline);

// Where `find` looks: environment variables and the fixed installation roots.
struct Environment {
    std::function<std::optional<std::string>(const char* name)> var;
    std::vector<std::filesystem::path> roots;

    // The process's environment and the usual roots.
    static Environment real();
};

struct Found {
    std::filesystem::path root;
    std::filesystem::path library;
};

// The first installation through FAUST, PATH, ~/tools/faust-* (newest first)
// and the fixed roots.
std::optional<Found> find(const Environment& env = Environment::real());

// The entry points, typed as libfaust's own header declares them.
struct EntryPoints {
    decltype(&::getCLibFaustVersion) version;
    decltype(&::startMTDSPFactories) start_mt;
    decltype(&::createCInterpreterDSPFactoryFromString) create_factory;
    decltype(&::deleteCInterpreterDSPFactory) delete_factory;
    decltype(&::createCInterpreterDSPInstance) create_instance;
    decltype(&::deleteCInterpreterDSPInstance) delete_instance;
    decltype(&::initCInterpreterDSPInstance) init;
    decltype(&::instanceClearCInterpreterDSPInstance) clear;
    decltype(&::getNumInputsCInterpreterDSPInstance) num_inputs;
    decltype(&::getNumOutputsCInterpreterDSPInstance) num_outputs;
    decltype(&::buildUserInterfaceCInterpreterDSPInstance) build_ui;
    decltype(&::metadataCInterpreterDSPInstance) metadata;
    decltype(&::computeCInterpreterDSPInstance) compute;
    // A compiled factory as bitcode and back: the compile program hands its
    // factory to the host this way.
    decltype(&::writeCInterpreterDSPFactoryToBitcode) write_bitcode;
    decltype(&::readCInterpreterDSPFactoryFromBitcode) read_bitcode;
    decltype(&::freeCMemory) free_memory;
    // The interpreter's own C++ walk of an instance's user interface. Unlike
    // the C walk of libfaust 2.54 it reports soundfiles. Null when the library
    // doesn't export it.
    void (*build_ui_cpp)(interpreter_dsp*, ::UI*) = nullptr;
    // The factory's C++ setter of the memory manager its instances take
    // their memory from (instance_memory.hpp). Null when the library doesn't
    // export it.
    void (*set_memory_manager)(interpreter_dsp_factory*, ::dsp_memory_manager*) = nullptr;
};

using Meta = std::vector<std::pair<std::string, std::string>>;

enum class ControlKind { button, check_button, slider, num_entry };

struct Control {
    ControlKind kind = ControlKind::slider;
    std::string label;
    float* zone = nullptr; // the cell in the instance inspected; never dereferenced after
    float init = 0.0f, min = 0.0f, max = 1.0f, step = 1.0f;
    Meta meta;
};

// A compiled script. The factory belongs to whoever keeps the program and is
// deleted under LOCK.
struct Program {
    Meta meta;
    std::vector<Control> controls;
    interpreter_dsp_factory* factory = nullptr;
    std::size_t soundfiles = 0;
    std::size_t inputs = 0;
    std::size_t outputs = 0;
    // The memory one instance is made in, in bytes.
    std::uint64_t memory = 0;
};

// The opened library; shared by everything that compiled or runs through it.
class Faust {
public:
    ~Faust();
    Faust(const Faust&) = delete;
    Faust& operator=(const Faust&) = delete;

    // The installation `find` finds.
    static rovivev::Result<std::shared_ptr<Faust>, std::string>
    load(const Environment& env = Environment::real());
    // The given library file of an installation whose library folder is
    // `include`.
    static rovivev::Result<std::shared_ptr<Faust>, std::string>
    open(const std::filesystem::path& library, const std::filesystem::path& include);

    // Compiles a source in the compile program's process (compile_process.hpp)
    // under the given name, the folder searched first for imports, then
    // `include`, and makes the program of the factory it hands back.
    rovivev::Result<Program, compiler::Problem>
    compile(const std::string& name, const std::string& source, const std::filesystem::path& folder,
            const compiler::Options& how, const std::atomic<bool>& cancelled) const;
    // The same with the standard compile program, never cancelled.
    rovivev::Result<Program, compiler::Problem> compile(const std::string& name,
                                                        const std::string& source,
                                                        const std::filesystem::path& folder) const;

    // The program of a factory the compile program handed back.
    rovivev::Result<Program, std::string> program_of(const compiler::Reply& reply) const;

    const EntryPoints& fn() const { return fn_; }
    const std::filesystem::path& include() const { return include_; }
    const std::string& version() const { return version_; }
    const std::filesystem::path& path() const { return path_; }

private:
    Faust() = default;

    EntryPoints fn_{};
    std::filesystem::path include_;
    std::string version_;
    std::filesystem::path path_;
    void* handle_ = nullptr;
};

// Collects the controls an instance reports through the UIGlue callbacks.
struct Collector {
    struct Pending {
        float* zone;
        std::string key;
        std::string value;
    };
    std::vector<Control> controls;
    std::vector<Pending> pending;
    std::size_t soundfiles = 0;

    void add(ControlKind kind, const char* label, float* zone, float init, float min, float max,
             float step);
    Meta take_meta(const float* zone);

    // The callback records handed to the library; they point at this collector
    // (or the metadata list).
    UIGlue ui_glue();
    static MetaGlue meta_glue(Meta& meta);
};

// A C string from the library as UTF-8 text; null reads as empty.
std::string text_of(const char* s);

} // namespace faust_host::libfaust
