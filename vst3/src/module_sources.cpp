/*
 * Gives the editor's module lists their contents by translating the Faust and native hosts' notes
 * into the editor's own types. The editor receives functions, not finished lists, so each call
 * builds a new list from what the hosts report at that moment. Each note's status is a variant,
 * and visiting it picks the outcome or state that the editor shows.
 */
#include "module_sources.hpp"

#include "faust_host/scanner.hpp"
#include "kelplugin/editor/patch/sources.hpp"
#include "native_host/native.hpp"
#include "native_host/scan.hpp"

#include <variant>

namespace kelplugin::vst3 {

namespace {

namespace lists = kelplugin::editor::patch;

// Joins several lambdas into one overloaded visitor. A status alternative that none of them
// accepts fails to compile, so a new one cannot be forgotten.
template <class... F> struct Visit : F... { using F::operator()...; };
template <class... F> Visit(F...) -> Visit<F...>;

std::vector<lists::CompiledModule> compiled() {
    std::vector<lists::CompiledModule> out;
    for (auto& [spec, maker] : native_host::playing())
        out.push_back({spec, std::move(maker)});
    return out;
}

// Read in the editor's frames: the notes as last published, never waiting for
// a scan.
std::vector<lists::FaustNote> faust_notes() {
    std::vector<lists::FaustNote> out;
    for (faust_host::Note& n : faust_host::finished_notes()) {
        lists::FaustNote note;
        note.file = std::move(n.file);
        // The kind carries the prefix exactly once: "echo" becomes "faust/echo", and "faust/echo"
        // stays as it is. A note without a name keeps the default kind.
        if (n.name)
            note.kind = n.name->starts_with("faust/") ? *n.name : "faust/" + *n.name;
        std::visit(Visit{
                       [&](const faust_host::Registered&) {
                           note.outcome = lists::FaustNote::Outcome::made;
                       },
                       [&](const faust_host::CompiledIn&) {
                           note.outcome = lists::FaustNote::Outcome::built_in;
                       },
                       [&](const faust_host::Compiling&) {
                           note.outcome = lists::FaustNote::Outcome::compiling;
                       },
                       [&](const std::string& why) {
                           // Only a failure carries a message; here the alternative is the error
                           // text itself.
                           note.outcome = lists::FaustNote::Outcome::failed;
                           note.message = why;
                       },
                   },
                   n.status);
        out.push_back(std::move(note));
    }
    return out;
}

// Label and kind are moved out of the host's note, while the status stays in place for the visit
// after them.
std::vector<lists::NativeNote> native_notes() {
    std::vector<lists::NativeNote> out;
    for (native_host::Note& n : native_host::notes()) {
        lists::NativeNote note;
        note.path = std::move(n.label);
        note.kind = std::move(n.kind);
        std::visit(Visit{
                       [&](const native_host::Problem& p) {
                           note.state = lists::NativeNote::State::failed;
                           note.problem = p.text;
                       },
                       [&](const native_host::Loaded& l) {
                           // A loaded module without a signature gets a state of its own, so the
                           // list can tell the two apart.
                           note.state = l.is_signed ? lists::NativeNote::State::loaded
                                                    : lists::NativeNote::State::loaded_unsigned;
                       },
                       [&](const native_host::ScriptPlays&) {
                           note.state = lists::NativeNote::State::superseded;
                       },
                   },
                   n.status);
        out.push_back(std::move(note));
    }
    return out;
}

} // namespace

void install_module_sources() {
    // The built-ins' function is handed over directly, as its result needs no translation.
    lists::set_module_sources({.compiled = compiled,
                               .built_ins = native_host::built_ins,
                               .faust_notes = faust_notes,
                               .native_notes = native_notes});
}

} // namespace kelplugin::vst3
