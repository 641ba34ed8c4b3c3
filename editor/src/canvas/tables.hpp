#pragma once

// The wavetable and sample players' panels: what their pictures show, the
// tips over them, and the choosers their pictures open. The texts and lists
// are plain functions here; the faces, the pictures and the choosers draw
// them.

#include "kelplugin/editor/patch/action.hpp"
#include "kelplugin/editor/patch/view.hpp"

#include "kelvane_ui/gui/context.hpp"
#include "rovivev/modules/kel/samples.hpp"
#include "rovivev/patch/patch.hpp"
#include "rovivev/spec/spec.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kelplugin::editor::canvas {

namespace gui = kelvane_ui::gui;
namespace samples = rovivev::modules::kel::samples;

// The wavetable module's table knob: 0 to 8 pick a built-in table, 9 plays the
// module's own file.
inline constexpr std::uint64_t table_knob = 4;
inline constexpr int file_table = 9;
inline constexpr std::array<std::string_view, 9> built_in_tables = {
    "Basic", "Pulse", "Additive", "Resonant", "Sync", "FM", "Fold", "Vowels", "Bits"};

// The narrowest the choosers' pop-ups get.
inline constexpr float table_chooser_width = 170.0f;
inline constexpr float sample_chooser_width = 190.0f;

// Whether a file name ends in ".wav", in any case.
bool ends_wav(std::string_view name);
// A file name as the panels and lists show it: without a trailing ".wav" and
// with " / " between its folders (Drums/Kick.WAV is Drums / Kick).
std::string file_title(std::string_view name);

// The picture band of a wavetable or sample panel at a zoom (not clipped).
gui::Rect picture_rect(gui::Rect panel, float zoom);

// The value of the knob named `name` in the variation, else its default; 0
// when the kind has no knob of that name.
float named_value(const rovivev::patch::Patch& patch, std::uint64_t variation,
                  const rovivev::patch::ModuleInst& module, const rovivev::spec::Spec& spec,
                  std::string_view name);

// The table a wavetable module plays in the variation: its table knob
// rounded, 0 when negative or not stored.
int current_table(const rovivev::patch::Patch& patch, std::uint64_t variation,
                  std::uint32_t module);

// Which of a bank's `count` samples (at least 1) plays: the light (the sample
// number / 128) when the engine reports it, else the sample knob, wrapped into
// the bank (-1 is the last sample).
std::size_t sample_index(std::optional<float> light, float knob, std::size_t count);

// The caption of a loaded entry playing sample `index` (named `name`) of
// `count`: a lone WAV file's title, else "Kit · 5/12 Snare".
std::string bank_caption(std::string_view file, std::size_t index, std::size_t count,
                         std::string_view name);

// The caption of a sample entry the samples folder lacks: the longest of the
// sentences that `fits`.
std::string missing_caption(std::string_view file,
                            const std::function<bool(std::string_view)>& fits);

// What the samples cache says of a module's file.
struct SampleState {
    bool missing = false;
    std::optional<std::string> failure;
    std::shared_ptr<const samples::Bank> bank; // loaded and holding samples
};
SampleState sample_state(std::string_view file);
// The same from the cache's three answers.
SampleState sample_state(bool missing, std::optional<std::string> failure,
                         std::shared_ptr<const samples::Bank> bank);

// The tip over a sample picture for the module's file (none: no file).
std::string sample_tip(const std::optional<std::string>& file, const SampleState& state);

// One entry of a chooser.
struct Choice {
    std::string label;
    bool enabled = true;
    bool operator==(const Choice&) const = default;
};
// A choice as a pop-up entry: its label, and a hidden number that keeps
// entries of equal labels apart.
std::string entry_label(const Choice& c, std::size_t i);
// The built-in tables; the one playing cannot be chosen again.
std::vector<Choice> built_in_choices(int current);
// The user's tables; the file playing as table 9 cannot be chosen again.
std::vector<Choice> user_table_choices(std::span<const std::string> names, int current,
                                       const std::optional<std::string>& file);
// A samples-folder entry as listed: a file's title, or a folder as
// "Drums / Kit  (12)".
std::string sample_label(const samples::Entry& entry);
// The samples folder's entries; the module's own entry cannot be chosen again.
std::vector<Choice> sample_choices(std::span<const samples::Entry> entries,
                                   const std::optional<std::string>& file);

// The wavetable module's chooser, inside its pop-up: a built-in table is a
// turn of the table knob, a user table a file for table 9.
void table_chooser(gui::Ui& ui, const rovivev::patch::ModuleInst& module,
                   const rovivev::patch::Patch& patch, std::uint64_t variation,
                   std::span<const std::string> user_tables, std::vector<patch::KnobTurn>& turns,
                   std::vector<patch::Action>& actions);

// Opens a folder in the system's file manager.
using ShowFolder = std::function<void(const std::filesystem::path&)>;
// The sample players' chooser, inside its pop-up: an entry of the samples
// folder becomes the module's file.
void sample_chooser(gui::Ui& ui, const rovivev::patch::ModuleInst& module,
                    std::span<const samples::Entry> entries, std::vector<patch::Action>& actions,
                    const ShowFolder& show);

} // namespace kelplugin::editor::canvas
