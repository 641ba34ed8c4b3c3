#pragma once

// Making a module out of selected modules: the dialog's record between frames
// and the checks of the make step.

#include "kelplugin/editor/patch/library.hpp"
#include "rovivev/composite/composite.hpp"
#include "rovivev/composite/editing.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelplugin::editor::patch {

// One jack, knob or mode of the chosen modules.
struct MakeItem {
    rovivev::composite::Endpoint key;
    bool shown = false;
    // "cabled" or "morphed": the item must show.
    std::optional<std::string_view> note;
    bool operator==(const MakeItem&) const = default;
};

// The make-module dialog's content.
struct Making {
    std::vector<std::uint32_t> ids; // left to right
    std::string name;
    std::vector<MakeItem> items;
    std::vector<std::string> labels; // one per item; empty: the default name
    std::optional<std::string> problem;
    std::size_t category = 14; // index into the module groups; 14 is "custom"
    bool save_module = false;
    bool scroll_to_top = true;

    // The shown items with their labels, for Patch::define_named.
    std::vector<rovivev::composite::Pick> shown() const;
};

// "Two of its {} are named {}. …" for the first group of exported names
// (inputs, outputs, controls) with a name twice; none when all differ.
std::optional<std::string> named_twice(const rovivev::composite::CompositeDef& def);

// The first of "Module", "Module 2", "Module 3" … that neither the patch nor
// the folder's readable definitions use.
std::string default_module_name(std::span<const rovivev::composite::CompositeDef> patch_defs,
                                std::span<const LibraryFile> folder);

// Why the typed name cannot be saved, or none: empty, a forbidden character,
// taken in the folder (file name in any ASCII case, or a definition's name),
// or taken in the patch. `n` is the trimmed name.
std::optional<std::string>
save_name_problem(std::string_view n, std::span<const rovivev::composite::CompositeDef> patch_defs,
                  std::span<const LibraryFile> folder);

// Writes a new module file into the folder (made when missing) without ever
// replacing a file: a file that appeared meanwhile gives the "has a module
// named" problem. The error text, or none when written.
std::optional<std::string> write_new_module(const std::filesystem::path& folder,
                                            std::string_view name, std::string_view text,
                                            bool& clash);

} // namespace kelplugin::editor::patch
