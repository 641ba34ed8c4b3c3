/*
 * Checks how a project's saved state is written, read back and applied to the plug-in. The state
 * comes in two forms: a binary envelope of parameters plus an optional JSON record, and an earlier
 * JSON document that is converted into the same two parts. The envelope and conversion tests call
 * the readers and writers directly; the last two go through apply_host_state, which accepts either
 * form. A state that is refused must change neither the parameters nor the loaded record.
 */
#include "kelplugin/host_state.hpp"

#include "kel_testing/temp_dir.hpp"
#include "kelplugin/kelvane.hpp"
#include "kelplugin/log.hpp"
#include "kelplugin/state.hpp"
#include "support/fake_engine.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>

namespace kelplugin {
namespace {

std::vector<std::uint8_t> bytes(std::string_view s) {
    return {s.begin(), s.end()};
}

TEST(Envelope, RoundTripsParametersAndRecord) {
    KelParams p;
    p.set_plain(1, -6);
    p.set_plain(5, 99);
    auto blob = write_envelope(p, bytes("{\"patch\":null}"));
    // 26 parameters take 12 bytes each, a 4-byte id and an 8-byte value, and the record takes 14.
    // The fixed 36 are 20 bytes up to the end of the parameter count and two 8-byte lengths, one
    // before and one after the record: 362 bytes in all.
    EXPECT_EQ(blob.size(), 36u + 12 * 26 + 14);
    auto r = read_envelope(blob);
    ASSERT_TRUE(r.state);
    ASSERT_EQ(r.state->params.size(), 26u);
    EXPECT_EQ(r.state->params[0], (std::pair<std::uint32_t, double>{1, -6}));
    EXPECT_EQ(r.state->params[4], (std::pair<std::uint32_t, double>{5, 99}));
    // The eleventh entry has id 101, so a position in the list can't be worked out from an id.
    EXPECT_EQ(r.state->params[10].first, 101u);
    EXPECT_EQ(*r.state->extra, bytes("{\"patch\":null}"));
    // An empty record reads back as no record, not as an empty one.
    EXPECT_FALSE(read_envelope(write_envelope(p, {})).state->extra);
}

TEST(Envelope, RefusesDamagedAndForeignBlobs) {
    KelParams p;
    auto good = write_envelope(p, bytes("xyz"));
    EXPECT_EQ(read_envelope({}).fault, EnvelopeFault::empty);
    EXPECT_EQ(read_envelope(bytes("OAS")).fault, EnvelopeFault::not_envelope);
    EXPECT_EQ(read_envelope(bytes("{\"params\":{}}")).fault, EnvelopeFault::not_envelope);

    auto v2 = good;
    // Byte 4 is in the version, which gets its own fault so that it isn't mistaken for damage.
    v2[4] = 2;
    EXPECT_EQ(read_envelope(v2).fault, EnvelopeFault::version);

    auto foreign = good;
    // One flipped bit in the identity, which starts at byte 8, is enough for a refusal.
    foreign[8] ^= 1;
    EXPECT_EQ(read_envelope(foreign).fault, EnvelopeFault::other_identity);

    // Cut anywhere inside the parameters or the extra bytes.
    for (std::size_t cut :
         {std::size_t{12}, std::size_t{19}, std::size_t{25}, good.size() - 12, good.size() - 9}) {
        // The blob is 351 bytes long. The cuts fall in the identity (12), the parameter count
        // (19), the first parameter (25), one byte before the end of the first length (339) and
        // one byte before the end of the record (342).
        std::vector<std::uint8_t> b(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(cut));
        EXPECT_EQ(read_envelope(b).fault, EnvelopeFault::corrupt) << cut;
    }
    // Lengths near the top of the range must not wrap around.
    auto huge_n = good;
    // Bytes 16 to 19 hold the parameter count. At its highest value, the count times 12 no longer
    // fits in 32 bits.
    for (int i = 16; i < 20; ++i)
        huge_n[i] = 0xff;
    EXPECT_EQ(read_envelope(huge_n).fault, EnvelopeFault::corrupt);
    auto huge_l = good;
    // The first length follows the parameters, at byte 332. Adding its highest value to an offset
    // would wrap to a small number and could pass a careless range check.
    std::size_t l_at = 20 + 12 * 26;
    for (std::size_t i = l_at; i < l_at + 8; ++i)
        huge_l[i] = 0xff;
    EXPECT_EQ(read_envelope(huge_l).fault, EnvelopeFault::corrupt);
    auto huge_m = good;
    for (std::size_t i = good.size() - 8; i < good.size(); ++i)
        huge_m[i] = 0xff;
    EXPECT_EQ(read_envelope(huge_m).fault, EnvelopeFault::corrupt);
    // Without the second length the blob still reads.
    std::vector<std::uint8_t> no_m(good.begin(), good.end() - 8);
    EXPECT_TRUE(read_envelope(no_m).state);
}

TEST(EarlierState, ParametersConvert) {
    struct Case {
        const char* doc;
        std::uint32_t id;
        double value;
    };
    // Gain was stored as a factor and becomes decibels: 1.0 gives 0 and 0.5 gives about -6.02,
    // while 0.0, which has no logarithm, gives -120. When several kinds are present, "f32" comes
    // before "i32", so variation reads 2 and not 3; a null "f32" gives way to a "bool" that reads.
    const Case cases[] = {
        {R"({"params": {"gain": {"f32": 1.0}}})", 1, 0.0},
        {R"({"params": {"gain": {"f32": 0.0}}})", 1, -120.0},
        {R"({"params": {"gain": {"f32": 0.5}}})", 1, 20 * std::log10(0.5)},
        {R"({"params": {"run": {"bool": false}}})", 4, 0.0},
        {R"({"params": {"tempo": {"i32": 128}}})", 5, 128.0},
        {R"({"params": {"morph3": {"f32": 0.25}}})", 103, 0.25},
        {R"({"params": {"mpe": {"f32": null, "bool": true}}})", 2, 1.0},
        {R"({"params": {"variation": {"i32": 3, "f32": 2}}})", 3, 2.0},
    };
    for (const Case& c : cases) {
        auto s = from_earlier_state(bytes(c.doc));
        ASSERT_TRUE(s) << c.doc;
        ASSERT_EQ(s->params.size(), 1u) << c.doc;
        EXPECT_EQ(s->params[0].first, c.id) << c.doc;
        EXPECT_NEAR(s->params[0].second, c.value, 1e-9) << c.doc;
        EXPECT_TRUE(s->dropped.empty()) << c.doc;
    }
    // A known value that doesn't read is left out and named with why, after
    // the fields; an unknown name is passed over.
    auto none = from_earlier_state(bytes(
        R"({"params": {"gain": {"f32": null}, "other": {"f32": "x"}, "tempo": {"i32": "fast"},)"
        R"( "run": {}}, "fields": {"play": "broken"}})"));
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->params.empty());
    // The parameters come by name, not in document order, where tempo stood before run. "other" is
    // missing because unknown names are not reported.
    const std::vector<std::pair<std::string, std::string>> dropped = {
        {"gain", R"("f32" holds null, not a number)"},
        {"run", R"(it holds none of "f32", "i32" and "bool")"},
        {"tempo", R"("i32" holds "fast", not a number)"},
    };
    // Asserted because the next lines take the first entry and the range after it.
    ASSERT_EQ(none->dropped.size(), 4u);
    EXPECT_EQ(none->dropped[0].first, "play");
    EXPECT_EQ(std::vector(none->dropped.begin() + 1, none->dropped.end()), dropped);
    auto ordered = from_earlier_state(bytes(
        R"({"params": {"tempo": {"i32": 90}, "gain": {"f32": 1}, "clock_sync": {"bool": true}}})"));
    ASSERT_EQ(ordered->params.size(), 3u);
    // Again sorted by old name: clock_sync (7), gain (1), tempo (5), which is neither document
    // order nor id order.
    EXPECT_EQ(ordered->params[0].first, 7u);
    EXPECT_EQ(ordered->params[1].first, 1u);
    EXPECT_EQ(ordered->params[2].first, 5u);
}

TEST(EarlierState, FieldsBecomeTheRecord) {
    // Even an empty document gives a record, with its parts set to null.
    auto empty = from_earlier_state(bytes("{}"));
    ASSERT_TRUE(empty);
    EXPECT_EQ(std::string(empty->extra->begin(), empty->extra->end()),
              R"({"patch":null,"play":null})");

    // The fields are strings that hold JSON of their own and are read a second time. "broken" is
    // no JSON, so play becomes null, and the size inside editor-state becomes window.
    auto s = from_earlier_state(bytes(R"({"version": "1.0", "fields": {
        "patch": "{\"path\": \"a.json\", \"bytes\": [123, 125]}",
        "play": "broken",
        "editor-state": "{\"size\":[0,0]}"}})"));
    ASSERT_TRUE(s);
    EXPECT_EQ(std::string(s->extra->begin(), s->extra->end()),
              R"({"patch":{"path":"a.json","bytes":[123,125]},"play":null,"window":[0,0]})");
}

TEST(EarlierState, LengthPrefixAndRefusals) {
    std::string doc = R"({"params": {"run": {"bool": true}}})";
    // The length takes 8 bytes, lowest first. Setting the first alone is enough while the document
    // is shorter than 256 bytes.
    std::vector<std::uint8_t> prefixed(8, 0);
    prefixed[0] = static_cast<std::uint8_t>(doc.size());
    prefixed.insert(prefixed.end(), doc.begin(), doc.end());
    prefixed.push_back('!'); // beyond the length: ignored
    auto s = from_earlier_state(prefixed);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->params.size(), 1u);

    // A blob starting with "{" is read whole.
    EXPECT_TRUE(from_earlier_state(bytes(R"({"params":{}}   )")));
    // Space after the document is accepted, other text is not. The next lines refuse a wrong type
    // and a repeated key; a field that isn't a string refuses the whole document, unlike a string
    // that doesn't read.
    EXPECT_FALSE(from_earlier_state(bytes(R"({"params":{}} x)")));
    EXPECT_FALSE(from_earlier_state(bytes(R"({"params": []})")));
    EXPECT_FALSE(from_earlier_state(bytes(R"({"fields": {"patch": 5}})")));
    EXPECT_FALSE(from_earlier_state(bytes(R"({"params": {}, "params": {}})")));
    EXPECT_FALSE(from_earlier_state(bytes("garbage")));
}

TEST(EarlierState, WrittenLayoutImportsBack) {
    KelParams p;
    p.set_plain(1, -6);
    p.set_plain(5, 140);
    p.set_plain(103, 0.25);
    p.set_plain(9, 1); // no old name: not written
    Kept k;
    k.window = WindowSize{1280, 720};
    std::string kept = write_kept(k);
    std::string text = to_earlier_state(p, bytes(kept));
    EXPECT_NE(text.find(R"("tempo":{"i32":140})"), std::string::npos) << text;
    EXPECT_NE(text.find(R"("version":"1.2.0")"), std::string::npos);
    auto back = from_earlier_state(bytes(text));
    ASSERT_TRUE(back);
    // Two of the 26 parameters are not written, id 9 being one of them.
    EXPECT_EQ(back->params.size(), 24u);
    for (auto [id, v] : back->params) {
        if (id == 1) {
            // The gain goes out as a factor and comes back through a logarithm, so it is compared
            // with a tolerance. The tempo is a whole number and 0.25 has an exact binary form, so
            // both must match exactly.
            EXPECT_NEAR(v, -6.0, 1e-5);
        } else if (id == 5) {
            EXPECT_EQ(v, 140.0);
        } else if (id == 103) {
            EXPECT_EQ(v, 0.25);
        }
    }
    EXPECT_EQ(std::string(back->extra->begin(), back->extra->end()), kept);
}

TEST(HostState, AppliesEnvelopesAndImportsAndLeavesStateOnRefusal) {
    testing::FakeKit kit;
    testing::KitScope scope(kit);
    KelParams source;
    source.set_plain(5, 77);
    auto blob = write_envelope(source, bytes("{\"patch\":null,\"play\":null}"));

    KelParams target;
    Kelvane plugin(target.shared());
    EXPECT_TRUE(apply_host_state(target, plugin, blob));
    EXPECT_EQ(target.plain(p_tempo), 77);
    // The record is handed over through the state that target shares with the plug-in.
    ASSERT_TRUE(target.shared()->loaded.value);

    // Cleared so that a record left by the refused state below would be noticed.
    target.shared()->loaded.value.reset();
    auto foreign = blob;
    // Byte 9 lies in the identity. The blob is still an envelope, so it must be refused and not
    // tried as an earlier document.
    foreign[9] ^= 0x10;
    // Differs from the 77 in the blob, so a parameter applied by mistake would show.
    target.set_plain(5, 100);
    EXPECT_FALSE(apply_host_state(target, plugin, foreign));
    EXPECT_EQ(target.plain(p_tempo), 100);
    EXPECT_FALSE(target.shared()->loaded.value);

    EXPECT_TRUE(apply_host_state(target, plugin, bytes(R"({"params":{"tempo":{"i32":64}}})")));
    EXPECT_EQ(target.plain(p_tempo), 64);

    // No extra bytes: the record stays as it was.
    target.shared()->loaded.value.reset();
    EXPECT_TRUE(apply_host_state(target, plugin, write_envelope(source, {})));
    EXPECT_FALSE(target.shared()->loaded.value);
}

TEST(HostState, ARecordThatDoesNotReadRefusesTheWholeStateWithALogLine) {
    testing::FakeKit kit;
    testing::KitScope scope(kit);
    kel_test::TempDir dir;
    const auto log = dir.path() / "log.txt";
    // Sends the log to a file in the temporary folder, where its lines can be counted at the end.
    kel_test::ScopedEnv env(log_file_variable, log.string());
    KelParams source;
    source.set_plain(5, 77);
    KelParams target;
    target.set_plain(5, 100);
    Kelvane plugin(target.shared());
    // The third record is complete JSON, but its window has three numbers instead of two.
    const char* records[] = {
        R"({"patch":{"path":"x","bytes":[256]},"play":null})", // a byte out of range
        R"({"patch":{"path":"x","bytes":[1,2)",                // cut short
        R"({"patch":null,"play":null,"window":[1,2,3]})",
    };
    // The envelope around the record is sound and carries tempo 77. The tempo staying at 100 shows
    // that the record is checked before the parameters are set.
    for (const char* record : records) {
        EXPECT_FALSE(apply_host_state(target, plugin, write_envelope(source, bytes(record))))
            << record;
        EXPECT_EQ(target.plain(p_tempo), 100) << record;
        EXPECT_FALSE(target.shared()->loaded.value) << record;
    }
    std::ifstream in(log);
    std::string line;
    std::size_t lines = 0;
    for (; std::getline(in, line); ++lines)
        EXPECT_EQ(line.rfind("Warning: The project's state didn't read: ", 0), 0u) << line;
    // One line for each refused state, no more and no fewer.
    EXPECT_EQ(lines, std::size(records));
}

} // namespace
} // namespace kelplugin
