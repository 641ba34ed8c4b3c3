// The texts and numbers the wavetable and sample panels share: file titles,
// named knob values, the sample a bank plays and the sample picture's tip.

#include "tables.hpp"

#include "rovivev/numeric.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

namespace kelplugin::editor::canvas {

namespace {

// Changes ASCII letters only and ignores the locale; the bytes of UTF-8 names pass through as they
// are.
char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The search goes on behind each mark in the original text, so a replacement that contains the
// mark, such as "/" by " / ", isn't replaced again. The mark must not be empty, or the search
// would never advance.
std::string replaced(std::string_view text, std::string_view mark, std::string_view by) {
    std::string out;
    std::size_t from = 0;
    for (std::size_t at = text.find(mark); at != std::string_view::npos;
         at = text.find(mark, from)) {
        out.append(text.substr(from, at - from)).append(by);
        from = at + mark.size();
    }
    return out.append(text.substr(from));
}

} // namespace

bool ends_wav(std::string_view name) {
    constexpr std::string_view wav = ".wav";
    // The size test comes first, because name.end() - wav.size() would lie before the start of a
    // shorter name.
    return name.size() >= wav.size() && std::equal(wav.begin(), wav.end(), name.end() - wav.size(),
                                                   [](char a, char b) { return a == lower(b); });
}

std::string file_title(std::string_view name) {
    if (ends_wav(name))
        name.remove_suffix(4);
    return replaced(name, "/", " / ");
}

gui::Rect picture_rect(gui::Rect panel, float zoom) {
    // Both the face and the click area take their band from here, so they stay aligned. For a
    // panel 200 wide at the origin and zoom 2, it spans x 16 to 184 and y 38 to 106.
    const gui::Vec2 min = panel.min + gui::Vec2{8.0f, 19.0f} * zoom;
    return {min, {panel.max.x - 8.0f * zoom, min.y + 34.0f * zoom}};
}

float named_value(const rovivev::patch::Patch& patch, std::uint64_t variation,
                  const rovivev::patch::ModuleInst& module, const rovivev::spec::Spec& spec,
                  std::string_view name) {
    // The place in spec.params is also the index the patch stores the value under, so the name is
    // looked up only to get i.
    for (std::size_t i = 0; i < spec.params.size(); ++i)
        if (spec.params[i].name == name)
            return patch.param(variation, module.id, i).value_or(spec.params[i].default_);
    return 0.0f;
}

// Has no upper limit: a result above file_table matches neither a built-in entry nor the file
// entry in the choosers.
int current_table(const rovivev::patch::Patch& patch, std::uint64_t variation,
                  std::uint32_t module) {
    const float v = patch.param(variation, module, table_knob).value_or(0.0f);
    return std::max(rovivev::numeric::sat_round<int>(v), 0);
}

std::size_t sample_index(std::optional<float> light, float knob, std::size_t count) {
    // Far beyond any bank, and small enough for the remainder below.
    constexpr float reach = 1e9f;
    // Undoes the light's scale: 0.0390625 * 128 is sample 5.
    const float v = light ? *light * 128.0f : knob;
    const auto i = rovivev::numeric::sat_round<std::int64_t>(std::clamp(v, -reach, reach));
    const auto n = static_cast<std::int64_t>(std::max<std::size_t>(count, 1));
    // The remainder of a negative number is negative in C++, hence the second step: for i = -1 and
    // n = 5, (-1 + 5) % 5 = 4.
    return static_cast<std::size_t>(((i % n) + n) % n);
}

std::string bank_caption(std::string_view file, std::size_t index, std::size_t count,
                         std::string_view name) {
    // Both tests are needed: a folder holding one sample keeps the long form, such as "Kit · 1/1
    // Kick".
    if (count == 1 && ends_wav(file))
        return file_title(file);
    return file_title(file) + " \u00b7 " + std::to_string(index + 1) + "/" + std::to_string(count) +
           " " + std::string(name);
}

std::string missing_caption(std::string_view file,
                            const std::function<bool(std::string_view)>& fits) {
    const std::string title = file_title(file);
    // Tried from the longest to the shortest. The sentence after the loop is returned without
    // asking fits, so it may still be too wide.
    for (std::string text :
         {title + ": not among your samples. Click to choose", title + ": not among your samples"})
        if (fits(text))
            return text;
    return "Its samples aren't here. Click to choose";
}

SampleState sample_state(std::string_view file) {
    return sample_state(samples::missing(file), samples::failure(file), samples::loaded(file));
}

// Works on its arguments alone, so the rule for empty banks can be checked without the cache.
SampleState sample_state(bool missing, std::optional<std::string> failure,
                         std::shared_ptr<const samples::Bank> bank) {
    // A bank without samples has nothing to show or play; it counts as not
    // loaded.
    if (bank && bank->samples.empty())
        bank.reset();
    return {missing, std::move(failure), std::move(bank)};
}

std::string sample_tip(const std::optional<std::string>& file, const SampleState& state) {
    std::string tip = "Choose its samples: a folder of yours (a bank: a sample for each file in "
                      "it), or one file";
    if (!file)
        return tip;
    // Missing goes before a failure, so at most one of these two is told.
    if (state.missing)
        tip += "\nThis patch was made with samples named \u201c" + *file +
               "\u201d, which aren't in your samples folder. Choose samples of your own, or put "
               "some there under that name.";
    else if (state.failure)
        tip += "\n" + *state.failure;
    if (!state.bank)
        return tip;
    const samples::Bank& bank = *state.bank;
    // With 16 samples and 4 skipped this reads "Its first 16 files play; 4 more don't."
    if (bank.skipped > 0)
        tip += "\nIts first " + std::to_string(bank.samples.size()) + " files play; " +
               std::to_string(bank.skipped) + " more don't.";
    constexpr std::size_t listed = 3;
    // Names at most three failures and counts the rest: of five, three are listed and "2 more"
    // follow.
    for (std::size_t i = 0; i < std::min(listed, bank.failures.size()); ++i)
        tip += "\n" + bank.failures[i].first + " doesn't play: " + bank.failures[i].second;
    if (bank.failures.size() > listed)
        tip += "\n\u2026 and " + std::to_string(bank.failures.size() - listed) +
               " more that don't play";
    return tip;
}

std::string entry_label(const Choice& c, std::size_t i) {
    return c.label + "##" + std::to_string(i);
}

std::vector<Choice> built_in_choices(int current) {
    std::vector<Choice> out;
    // When the module plays its file, current is 9 and equals no index here, so all built-in
    // tables can be chosen.
    for (std::size_t i = 0; i < built_in_tables.size(); ++i)
        out.push_back({std::string(built_in_tables[i]), static_cast<int>(i) != current});
    return out;
}

std::vector<Choice> user_table_choices(std::span<const std::string> names, int current,
                                       const std::optional<std::string>& file) {
    std::vector<Choice> out;
    // Both conditions matter: while a built-in table plays, the module may still have a file, and
    // choosing it again must be possible to get back to table 9.
    for (const std::string& name : names)
        out.push_back({file_title(name), !(current == file_table && file == name)});
    return out;
}

std::string sample_label(const samples::Entry& entry) {
    // Only files lose a trailing ".wav"; a folder whose name ends that way keeps it.
    if (!entry.is_folder)
        return file_title(entry.name);
    return replaced(entry.name, "/", " / ") + "  (" + std::to_string(entry.count) + ")";
}

std::vector<Choice> sample_choices(std::span<const samples::Entry> entries,
                                   const std::optional<std::string>& file) {
    std::vector<Choice> out;
    // A module without a file compares unequal to each name, so no entry is disabled.
    for (const samples::Entry& e : entries)
        out.push_back({sample_label(e), file != e.name});
    return out;
}

} // namespace kelplugin::editor::canvas
