/*
 * Builds a table at compile time that maps the index of a built-in kind to the function that makes
 * it. A row of the spec table is resolved by category when its legacy_type is not negative, by
 * full name for kel/ kinds, and by prefix alone for custom/ and faust/ kinds. A static_assert runs
 * the same group lookup and stops the build when a row finds no entry, so a new kel/ kind or
 * legacy category needs one here. At run time maker_of just reads the finished array.
 */
#include "modules/make.hpp"

#include <array>
#include <span>

namespace rovivev::modules {

namespace {

struct Entry {
    std::string_view key;
    Maker make;
};

// The kel kinds by the group that makes them.
constexpr Entry kel_groups[] = {
    {"kel/VCO", make_kel_osc},         {"kel/Wavetable", make_kel_osc},
    {"kel/Expr", make_kel_expr},       {"kel/Sampler", make_kel_sampler},
    {"kel/Grains", make_kel_sampler},  {"kel/Vocoder", make_kel_vocoder},
    {"kel/Delay", make_kel_delay},     {"kel/Plate", make_kel_delay},
    {"kel/Chorus", make_kel_delay},    {"kel/Pluck", make_kel_delay},
    {"kel/Phaser", make_kel_delay},    {"kel/ADSR", make_kel_basic},
    {"kel/LFO", make_kel_basic},       {"kel/Noise", make_kel_basic},
    {"kel/Slew", make_kel_basic},      {"kel/Quantizer", make_kel_basic},
    {"kel/S&H", make_kel_basic},       {"kel/Logic", make_kel_basic},
    {"kel/Bernoulli", make_kel_basic}, {"kel/VCA", make_kel_io},
    {"kel/Mixer", make_kel_io},        {"kel/Atten", make_kel_io},
    {"kel/Out", make_kel_io},          {"kel/Scope", make_kel_io},
    {"kel/Keys", make_kel_io},         {"kel/Controls", make_kel_io},
    {"kel/In", make_kel_io},           {"kel/NoteOut", make_kel_io},
    {"kel/CCOut", make_kel_io},        {"kel/Clock", make_kel_seq},
    {"kel/Euclid", make_kel_seq},      {"kel/Turing", make_kel_seq},
    {"kel/Seq", make_kel_seq},         {"kel/Switch", make_kel_seq},
    {"kel/ShiftReg", make_kel_seq},    {"kel/Arp", make_kel_seq},
    {"kel/SVF", make_kel_filter},      {"kel/Folder", make_kel_filter},
    {"kel/Ring", make_kel_filter},     {"kel/Resonator", make_kel_filter},
    {"kel/Ladder", make_kel_filter},   {"kel/Compressor", make_kel_filter},
};

// Legacy kinds are made by the family their category names.
constexpr Entry legacy_groups[] = {
    {"io", make_io},       {"mixer", make_mixer},   {"switch", make_switch},
    {"env", make_env},     {"lfo", make_lfo},       {"random", make_random},
    {"seq", make_seq},     {"note", make_note},     {"logic", make_logic},
    {"level", make_level}, {"osc", make_osc},       {"filter", make_filter},
    {"fx", make_fx},       {"shaper", make_shaper},
};

// Compares whole keys in order, so the first of two equal keys wins. The linear scan costs nothing
// at run time, since the lookups happen while compiling.
constexpr const Entry* find(std::span<const Entry> entries, std::string_view key) {
    for (const Entry& e : entries)
        if (e.key == key)
            return &e;
    return nullptr;
}

// The group entry that makes a row's kind; none for custom and faust kinds,
// which have one maker each.
constexpr const Entry* group_of(const spec::KindRow& row) {
    // This test comes first, so a legacy row goes by its category even if its name starts with
    // kel/.
    if (row.legacy_type >= 0)
        return find(legacy_groups, row.category);
    if (row.kind.starts_with("kel/"))
        return find(kel_groups, row.kind);
    return nullptr;
}

constexpr Maker row_maker(const spec::KindRow& row) {
    if (const Entry* e = group_of(row))
        return e->make;
    // The legacy_type test matters here: a legacy row whose category has no entry also gets this
    // far, and must not be given a maker by its name.
    if (row.legacy_type < 0 && row.kind.starts_with("custom/"))
        return make_custom;
    if (row.legacy_type < 0 && row.kind.starts_with("faust/"))
        return make_faust;
    return nullptr;
}

constexpr std::array<Maker, spec::built_in_count> build_makers() {
    std::array<Maker, spec::built_in_count> makers{};
    for (std::size_t i = 0; i < spec::built_in_count; ++i)
        makers[i] = row_maker(spec::kind_table[i]);
    return makers;
}

constexpr std::array<Maker, spec::built_in_count> makers = build_makers();

// Checked on the table entries rather than on the function addresses, which
// a sanitizer build does not treat as constants.
constexpr bool every_kind_has_a_maker() {
    for (std::size_t i = 0; i < spec::built_in_count; ++i) {
        const spec::KindRow& row = spec::kind_table[i];
        // Repeats the two prefix tests of row_maker. A further prefix added there has to be added
        // here as well, or the assertion rejects its kinds.
        const bool own_maker = row.legacy_type < 0 &&
                               (row.kind.starts_with("custom/") || row.kind.starts_with("faust/"));
        if (!own_maker && group_of(row) == nullptr)
            return false;
    }
    return true;
}
static_assert(every_kind_has_a_maker());

} // namespace

// An index past the table gives null, so the result has to be tested before it is called.
Maker maker_of(std::size_t index) {
    return index < makers.size() ? makers[index] : nullptr;
}

} // namespace rovivev::modules
