#pragma once

// What the module lists read of the Faust and native module hosts: the
// compiled modules of other makers, and the notes of the modules folder's last
// scans. The plug-in installs the hosts' readers; without them every list is
// empty.

#include "rovivev/spec/spec.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace kelplugin::editor::patch {

// A compiled native module of another maker with the maker's name as the
// module declares it (possibly empty).
struct CompiledModule {
    const rovivev::spec::Spec* spec = nullptr;
    std::string maker;
};

// Immutable once built; callers keep their reference as long as they need it.
struct Compiled {
    std::vector<CompiledModule> modules;      // in the native host's order
    std::set<std::string, std::less<>> names; // the kinds of `modules`
};

// One ".dsp" file of the last Faust scan.
struct FaustNote {
    enum class Outcome { made, built_in, compiling, failed };
    std::string file;
    std::optional<std::string> kind; // "faust/" and a name
    Outcome outcome = Outcome::made;
    std::string message; // of a failure
};

// One module file of the last scan of the modules folder's "native/".
struct NativeNote {
    enum class State { loaded, loaded_unsigned, superseded, failed };
    std::string path; // inside "native/", "/" between folders
    std::optional<std::string> kind;
    State state = State::loaded;
    std::string problem; // of a failure
};

struct ModuleSources {
    // The kinds that loaded module files play, with their makers.
    std::function<std::vector<CompiledModule>()> compiled;
    // The kinds registered from the built-in tables; left out of the list.
    std::function<std::vector<std::string>()> built_ins;
    std::function<std::vector<FaustNote>()> faust_notes;
    std::function<std::vector<NativeNote>()> native_notes;
};

// Installs the readers (any may be empty) and forgets the kept record.
void set_module_sources(ModuleSources sources);

// The compiled modules of loaded files, built-in kinds left out. Kept
// process-wide and built again only when the run-time catalogue changed since;
// the readers run under the record's lock, before the hosts take theirs.
std::shared_ptr<const Compiled> compiled();
std::vector<FaustNote> faust_notes();
std::vector<NativeNote> native_notes();

} // namespace kelplugin::editor::patch
