/*
 * Builds Native kinds from libraries and keeps track of the built-in ones. native_of asks a
 * library for its JSON interface, checks it and derives the spec from it. A Native either gets its
 * library at construction or holds a Later that library() opens on first use. Built-in and file
 * kinds are listed in Host under the HOST mutex, while rovivev::external holds the kind in force
 * for a name, so lookups compare addresses across the two.
 */
#include "native_host/native.hpp"

#include "native_host/host.hpp"
#include "native_host/package.hpp"

#include "kelvane_module/text.hpp"
#include "rovivev/modules/faust/ports.hpp"

namespace native_host {

std::mutex HOST;

Host& host() {
    // Never destroyed: kinds may be asked for while the process ends.
    static Host* h = new Host;
    return *h;
}

// Compares addresses, because two Natives can carry the same kind name while external holds just
// one of them.
bool registered(const Native& native) {
    return rovivev::external::get(native.kind()).get() == &native;
}

std::optional<std::string> text_of(const char* text) {
    if (text == nullptr)
        return std::nullopt;
    return kelvane_module::from_c_text(text);
}

Native::Native(ruvazidiv::Interface interface, const rovivev::spec::Spec& spec,
               std::shared_ptr<const Library> library, bool is_signed)
    : interface_(std::move(interface)), spec_(spec), signed_(is_signed) {
    // Using up the once flag here keeps library() from running its own opening step, which needs a
    // later_ that this constructor doesn't set.
    std::call_once(library_once_, [&] { library_.emplace(std::move(library)); });
    tried_.store(true);
}

Native::Native(ruvazidiv::Interface interface, ruvazidiv::Meta meta,
               const rovivev::spec::Spec& spec, Later later, bool is_signed)
    : interface_(std::move(interface)), meta_(std::move(meta)), later_(std::move(later)),
      spec_(spec), signed_(is_signed) {}

// Opens the package at most once; callers on other threads wait for the first. A failure is stored
// like a success and isn't retried, so each later call returns the same error.
const Outcome<std::shared_ptr<const Library>>& Native::library() const {
    std::call_once(library_once_, [&] {
        library_.emplace(open_packaged(*later_, interface_));
        tried_.store(true);
    });
    return *library_;
}

// Never opens anything itself: until an opening has been tried it reports no failure, even for a
// package that would fail.
std::optional<std::string> Native::failed_opening() const {
    if (!tried_.load())
        return std::nullopt;
    const auto& l = library();
    if (l)
        return std::nullopt;
    return l.error();
}

Outcome<ruvazidiv::Interface> interface_of(kelvane_module_spec_fn spec) {
    std::optional<std::string> text = text_of(spec());
    if (!text)
        return rovivev::fail(std::string("it gives no interface"));
    auto interface = ruvazidiv::Interface::from_json(*text);
    if (!interface)
        return rovivev::fail("its interface doesn't read: " + interface.error());
    return std::move(*interface);
}

Outcome<std::shared_ptr<Native>> native_of(std::shared_ptr<const Library> library,
                                           std::optional<std::string_view> signed_as,
                                           bool is_signed) {
    auto interface = interface_of(library->spec);
    if (!interface)
        return rovivev::fail(interface.error());
    if (auto problem = interface->problem())
        return rovivev::fail(std::move(*problem));
    // The claimed name counts only when the signature was verified. A library signed as "delay"
    // whose interface says "reverb" is refused.
    if (is_signed && signed_as && *signed_as != interface->module)
        return rovivev::fail("it's signed as " + std::string(*signed_as) + ", but it's " +
                             interface->module);
    // Replaces the vendor in the interface with what maker() gives, or with empty text if it gives
    // nothing.
    interface->vendor = std::string(interface->maker().value_or(""));
    // Has to come before the interface is moved into the Native, because spec_of reads it.
    const rovivev::spec::Spec& spec = spec_of(*interface);
    return std::make_shared<Native>(std::move(*interface), spec, std::move(library), is_signed);
}

const rovivev::spec::Spec& spec_of(const ruvazidiv::Interface& interface) {
    namespace faust = rovivev::modules::faust;
    using rovivev::spec::Scaling;

    std::vector<std::string> in_names;
    for (const ruvazidiv::Input& in : interface.inputs)
        in_names.push_back(in.name());
    std::vector<rovivev::spec::PortSpec> inputs = faust::input_ports(in_names);
    // Relies on input_ports giving one port for each name, in the same order, since the index
    // serves both lists.
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        const ruvazidiv::Input& in = interface.inputs[i];
        inputs[i].hidden = in.hidden();
        // A signal the interface declares wins; otherwise the port keeps what input_ports set.
        if (auto signal = in.signal())
            inputs[i].signal = static_cast<std::uint8_t>(*signal);
    }
    std::vector<rovivev::spec::PortSpec> outputs;
    for (const ruvazidiv::Output& out : interface.outputs) {
        outputs.push_back(faust::output_port(out.name()));
        if (auto signal = out.signal())
            outputs.back().signal = static_cast<std::uint8_t>(*signal);
    }
    std::vector<std::vector<std::string_view>> labels;
    labels.reserve(interface.params.size());
    std::vector<rovivev::spec::ParamSpec> params;
    for (const ruvazidiv::Param& p : interface.params) {
        // These are views of the interface's own strings, so the interface must stay unchanged
        // until keep_forever has run.
        auto& names = labels.emplace_back(p.labels.begin(), p.labels.end());
        rovivev::spec::ParamSpec knob;
        knob.name = p.name;
        knob.unit = p.unit;
        knob.choices = names;
        knob.min = p.min;
        knob.max = p.max;
        knob.default_ = p.default_value;
        // Any scaling other than "exp" or "enum", unknown words included, is treated as linear.
        knob.scaling = p.scaling == "exp"    ? Scaling::exponential
                       : p.scaling == "enum" ? Scaling::stepped
                                             : Scaling::linear;
        params.push_back(knob);
    }
    rovivev::spec::Spec spec;
    spec.kind = interface.module;
    spec.category = interface.category;
    spec.inputs = inputs;
    spec.outputs = outputs;
    spec.params = params;
    return rovivev::spec::keep_forever(spec);
}

Outcome<std::string> add_built_in(const kelvane_built_in_table& table) {
    // A table without an abi function counts as version 0. The version is compared before the
    // table is turned into a Library.
    const std::uint32_t version = table.abi != nullptr ? table.abi() : 0;
    if (version != KELVANE_MODULE_ABI_VERSION)
        return rovivev::fail("it's built for ABI " + std::to_string(version) +
                             "; this program plays " + std::to_string(KELVANE_MODULE_ABI_VERSION));
    auto library = std::make_shared<const Library>(Library::of_table(table));
    // These six are called elsewhere without a null test, so a table lacking one is refused here.
    // Functions such as lights, menu or midi may be missing.
    if (!library->spec || !library->new_instance || !library->free_instance ||
        !library->set_param || !library->reset || !library->tick)
        return rovivev::fail(std::string("it gives no interface"));
    // Passed as signed but with no claimed name, so native_of has nothing to compare the module
    // name with.
    auto made = native_of(std::move(library), std::nullopt, true);
    if (!made)
        return rovivev::fail(made.error());
    std::shared_ptr<Native> kind = std::move(*made);
    std::string name(kind->kind());

    std::lock_guard lock(HOST);
    Host& h = host();
    // Adding a built-in again under the same name replaces the earlier one in the list.
    std::erase_if(h.built_ins, [&](const auto& b) { return b->kind() == name; });
    h.built_ins.push_back(kind);
    // A registered kind from a file keeps its place: the built-in is listed but not added to
    // external, and its name is still returned as a success.
    for (const Entry& e : h.files)
        if (e.native && e.native->kind() == name && registered(*e.native))
            return name;
    rovivev::external::add(kind);
    return name;
}

// Gives the Native now in force for a name. external decides which one that is, and the lists
// supply the matching pointer by address; a kind that neither list holds gives null, even if
// external knows the name.
std::shared_ptr<Native> native(std::string_view kind) {
    std::lock_guard lock(HOST);
    const Host& h = host();
    auto current = rovivev::external::get(kind);
    if (!current)
        return nullptr;
    for (const Entry& e : h.files)
        if (e.native && e.native->kind() == kind && e.native.get() == current.get())
            return e.native;
    for (const auto& b : h.built_ins)
        if (b->kind() == kind && b.get() == current.get())
            return b;
    return nullptr;
}

std::vector<std::string> built_ins() {
    std::lock_guard lock(HOST);
    std::vector<std::string> out;
    for (const auto& b : host().built_ins)
        out.emplace_back(b->kind());
    return out;
}

} // namespace native_host
