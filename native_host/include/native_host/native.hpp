#pragma once

// Native module kinds: one `Native` per kind, made from a module library, a
// module package or a built-in table, registered with the engine's catalogue
// as a factory. The engine side of an instance is NativeModule (module.hpp),
// the editor side Instance and Face (views.hpp).

#include "native_host/library.hpp"
#include "native_host/panel.hpp"

#include "rovivev/manifest.hpp"
#include "rovivev/result.hpp"
#include "rovivev/spec/spec.hpp"
#include "ruvazidiv/interface.hpp"
#include "ruvazidiv/package.hpp"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace native_host {

template <class T> using Outcome = rovivev::Result<T, std::string>;

using Bytes = std::span<const std::uint8_t>;

// Where a packaged kind's library is, until it is opened on first use.
struct Later {
    std::filesystem::path path; // the package or bundle file
    std::string sha256;         // of the build, as the header gives it
    std::string name;           // the module's short name; the stem of its copy
    std::size_t index = 0;      // the package's place in its bundle; 0 for a package
};

class Native final : public rovivev::external::Factory {
public:
    // A kind whose entry points are known (a library file or a built-in).
    Native(ruvazidiv::Interface interface, const rovivev::spec::Spec& spec,
           std::shared_ptr<const Library> library, bool is_signed);
    // A packaged kind whose library is opened on first use.
    Native(ruvazidiv::Interface interface, ruvazidiv::Meta meta, const rovivev::spec::Spec& spec,
           Later later, bool is_signed);

    const rovivev::spec::Spec& spec() const override { return spec_; }
    // A module playing this kind at the context's rate, or null (no library,
    // or the module made no instance). Not for the audio thread.
    rovivev::module::Box create(const rovivev::Context& ctx) const override;

    // The interface as read, its vendor being the maker its kind names.
    const ruvazidiv::Interface& interface() const { return interface_; }
    const ruvazidiv::Meta& meta() const { return meta_; }
    const std::optional<Later>& later() const { return later_; }
    bool is_signed() const { return signed_; }
    std::string_view kind() const { return spec_.kind; }

    // The entry points, opening a packaged library on the first call (once,
    // whoever asks first; the others wait). A failed opening stays failed.
    const Outcome<std::shared_ptr<const Library>>& library() const;
    // The opening's failure when it has been tried and failed, else none.
    std::optional<std::string> failed_opening() const;

    // The module's own panel, read once through a short-lived instance at
    // 48000 Hz and checked against the spec; null when it has none.
    std::shared_ptr<const Panel> panel() const;
    // The panel art as the module holds it (not copied); none without.
    std::optional<Bytes> art() const;
    // Pictures 0, 1, 2 ... up to the first refused one, at most 256.
    std::vector<Bytes> pictures() const;

private:
    ruvazidiv::Interface interface_;
    ruvazidiv::Meta meta_;
    std::optional<Later> later_;
    const rovivev::spec::Spec& spec_;
    bool signed_;

    mutable std::once_flag library_once_;
    mutable std::optional<Outcome<std::shared_ptr<const Library>>> library_;
    mutable std::atomic<bool> tried_{false};
    mutable std::once_flag panel_once_;
    mutable std::shared_ptr<const Panel> panel_;
};

// The module's interface from its spec entry point, or why it has none.
Outcome<ruvazidiv::Interface> interface_of(kelvane_module_spec_fn spec);

// A kind from its entry points: the interface read and checked, signed for
// this very module when a signature names one. `signed_as` is the module the
// signature vouches for, when its check held.
Outcome<std::shared_ptr<Native>> native_of(std::shared_ptr<const Library> library,
                                           std::optional<std::string_view> signed_as,
                                           bool is_signed);

// The engine's spec of an interface, kept for the rest of the process.
const rovivev::spec::Spec& spec_of(const ruvazidiv::Interface& interface);

// Registers a built-in kind from its function table (no picture or key entry
// point, not live); gives its kind, or why it was refused. A later built-in of
// the same kind replaces the earlier one. An installed module file of the same
// kind keeps playing until it is gone.
Outcome<std::string> add_built_in(const kelvane_built_in_table& table);

// The Native the engine currently plays for this kind, when it is a native one.
std::shared_ptr<Native> native(std::string_view kind);

// The kinds of the registered built-ins, in registration order.
std::vector<std::string> built_ins();

// The bytes up to the first NUL of a module's text, read as UTF-8 with
// invalid sequences replaced; none for null.
std::optional<std::string> text_of(const char* text);

} // namespace native_host
