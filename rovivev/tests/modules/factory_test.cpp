/*
 * Checks how a kind name becomes a module: an unknown name gives an empty box without touching the
 * heap, a made module has the port counts of its manifest spec, and a kind's table index leads to
 * the maker of its family. The last check compares function pointers and builds no module.
 */
#include "rovivev/manifest.hpp"
#include "rovivev/modules/create.hpp"
#include "rovivev/spec/table.hpp"

#include "modules/make.hpp"

#include "kel_testing/alloc_trap.hpp"

#include <gtest/gtest.h>

using namespace rovivev;

TEST(Factory, UnknownKindsMakeNothingWithoutAllocating) {
    Context ctx(48000.0f);
    // The names include near misses in case, a trailing space and known prefixes with unknown
    // endings, so matching must be exact.
    for (const char* kind : {"mix41b", "Mix41B ", "", "VCO", "composite/Thing", "native/Kelvane/EQ",
                             "faust/Other", "kel/VCO2"}) {
        // Starts empty in each round, so the trapped assignment has no earlier module to free.
        module::Box m;
        EXPECT_NO_HEAP(m = modules::create(kind, ctx)) << kind;
        EXPECT_EQ(m, nullptr) << kind;
    }
}

TEST(Factory, EveryMadeModuleMatchesItsSpec) {
    Context ctx(48000.0f);
    for (const spec::KindRow& row : spec::kind_table) {
        module::Box m = modules::create(row.kind, ctx);
        if (!m)
            continue; // not built yet
        // A kind that can be made must also have a built-in spec. The assertion stops the test
        // before a null spec is read.
        const spec::Spec* s = manifest::built_in(row.kind);
        ASSERT_NE(s, nullptr) << row.kind;
        EXPECT_EQ(m->n_in(), s->inputs.size()) << row.kind;
        EXPECT_EQ(m->n_out(), s->outputs.size()) << row.kind;
    }
}

TEST(Factory, KindsGoToTheirFamily) {
    using namespace rovivev::modules;
    // Indices are looked up by name, so reordering the kind table does not break these cases.
    struct Case {
        std::size_t index;
        Maker maker;
    } cases[] = {
        {kind_index("custom/Constant"), make_custom},
        {kind_index("FltLP"), make_filter},
        {kind_index("Keyboard"), make_io},
        {kind_index("Delay"), make_logic},
        {kind_index("Overdrive"), make_shaper},
        {kind_index("Reverb"), make_fx},
        {kind_index("OscA"), make_osc},
        {kind_index("Mix41C"), make_mixer},
        {kind_index("sw12M"), make_switch},
        {kind_index("sH"), make_level},
        {kind_index("LfoShpA"), make_lfo},
        {kind_index("RndClkA"), make_random},
        {kind_index("seqLev"), make_seq},
        {kind_index("ZeroCnt"), make_note},
        {kind_index("EnvD"), make_env},
        {kind_index("faust/Notch"), make_faust},
        {kind_index("kel/VCO"), make_kel_osc},
        {kind_index("kel/Expr"), make_kel_expr},
        {kind_index("kel/Grains"), make_kel_sampler},
        {kind_index("kel/Vocoder"), make_kel_vocoder},
        {kind_index("kel/Phaser"), make_kel_delay},
        {kind_index("kel/S&H"), make_kel_basic},
        {kind_index("kel/CCOut"), make_kel_io},
        {kind_index("kel/Arp"), make_kel_seq},
        {kind_index("kel/Compressor"), make_kel_filter},
    };
    for (const Case& c : cases)
        EXPECT_EQ(maker_of(c.index), c.maker) << spec::kind_table[c.index].kind;
    // Valid indices end below the count, so the count itself must yield no maker.
    EXPECT_EQ(maker_of(spec::built_in_count), nullptr);
}
