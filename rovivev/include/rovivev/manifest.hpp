#pragma once

// The catalogue of module kinds. Built-in kinds come from the static spec table
// and the module factory; kinds known only at run time (Faust scripts, native
// modules) are registered as factories in `external`. `manifest` merges both for
// lookups and listings, and `registry::instantiate` makes a module of any kind.
// None of this runs on the audio thread.

#include "rovivev/context.hpp"
#include "rovivev/module.hpp"
#include "rovivev/result.hpp"
#include "rovivev/spec/spec.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace rovivev::external {

// A module source known only at run time.
class Factory {
public:
    virtual ~Factory() = default;
    // The kind's spec; must stay valid for the life of the process.
    virtual const spec::Spec& spec() const = 0;
    // A new module, or null when none can be made.
    virtual module::Box create(const Context& ctx) const = 0;
    // The same, or, when none can be made, why not in words for the patch's
    // notes ("stopped while starting: ..."); empty words when the factory
    // can't tell, which the engine takes for a want of memory.
    virtual Result<module::Box, std::string> try_create(const Context& ctx) const;
    // The memory one module of the kind holds, in bytes, when the factory
    // knows it (Faust scripts), else 0. Such modules of one patch stay
    // within `memory_total` together.
    virtual std::uint64_t module_memory() const { return 0; }
};

// The most memory the modules of one patch whose factories tell theirs
// (`module_memory`) may hold together, one module of the voice area counted
// for each voice: half of what the process may have, which is the machine's
// memory, or the process's address-space limit when that is lower.
std::uint64_t memory_total();
// Another total from now on, or the standard one again (none).
void set_memory_total(std::optional<std::uint64_t> bytes);

// Registers a run-time kind, replacing any factory of the same kind; the kind
// moves to the end of the registration order.
void add(std::shared_ptr<const Factory> factory);

// The registered factory of this kind, or null.
std::shared_ptr<const Factory> get(std::string_view kind);

// Drops every factory of this kind; false when none was registered.
bool remove(std::string_view kind);

// The specs of all registered factories, in registration order.
std::vector<const spec::Spec*> specs();

// True when the kind was added or removed after the given generation.
bool changed_since(std::string_view kind, std::uint64_t generation);

// Raised by one on every add and remove; starts at 0.
std::uint64_t generation();

// The current replacement of a run-time kind named in an older form without a
// vendor ("native/EQ" -> "native/Kelvane/EQ"), when exactly one kind fits.
std::optional<std::string_view> renamed(std::string_view kind);

} // namespace rovivev::external

namespace rovivev::manifest {

// The first spec of the static table with this kind, else the fallback spec of
// the built-in native module with this exact kind, else null. Takes no lock.
const spec::Spec* built_in(std::string_view kind);

// The registered run-time kind of this name, else built_in(kind).
const spec::Spec* spec(std::string_view kind);

// The fallback specs of the 15 built-in native modules, in their fixed order.
std::span<const spec::Spec> native_fallbacks();

// Every kind on offer: the static table and then the native fallbacks, each
// left out where a registered kind has the same name, then the registered kinds.
std::vector<const spec::Spec*> all();

} // namespace rovivev::manifest

namespace rovivev::registry {

// A made module and its Spec, which goes with it.
struct Instance {
    module::Box module;
    const spec::Spec* spec = nullptr; // never null in a returned Instance
};

// A module of any kind: a registered factory first, else the module factory
// with the built-in spec. None when nothing makes the kind.
std::optional<Instance> instantiate(std::string_view kind, const Context& ctx);
// The same, or why a registered kind made none when its factory tells
// (`Factory::try_create`); empty words otherwise.
Result<Instance, std::string> try_instantiate(std::string_view kind, const Context& ctx);

} // namespace rovivev::registry
