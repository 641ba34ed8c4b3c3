/*
 * Stands in for the engine, the MIDI decoder and the kit that builds them, and keeps what it is
 * asked to do in public fields that a test reads or fills in. The kit makes engines and decoders
 * and keeps a raw pointer to the latest of each, while their owners decide how long they live. The
 * decoder writes notes straight into the engine's log, stamped with the frame count that rendering
 * moves on. Scripted messages go the other way: a test queues them and the next span reports them.
 */
#pragma once

// A scripted engine: renders a constant level on every output, counts the
// frames it rendered and records when notes arrived. Nothing it does on the
// audio path allocates.

#include "kelplugin/engine.hpp"

#include <array>
#include <atomic>
#include <limits>
#include <memory>
#include <mutex>
#include <vector>

namespace kelplugin::testing {

struct NoteRecord {
    std::uint32_t id = 0;
    std::uint8_t key = 0;
    std::size_t at = 0; // frames rendered before the note arrived
    bool on = true;
};

struct FakeEngine final : Engine {
    explicit FakeEngine(float rate, float level = 0.0f) : rate_(rate), level(level) {}
    ~FakeEngine() override {
        if (freed)
            freed->fetch_add(1);
    }

    // The first output's size sets the length for all of them, so the others must be at least as
    // long. Without `separate` only outputs 0 and 1 get the level: with four outputs at 0.25,
    // outputs 2 and 3 are filled with zeros.
    void process_on(std::span<const std::span<const float>>,
                    std::span<const std::span<float>> outputs, bool separate,
                    workers::Pool* pool) override {
        std::size_t n = outputs.empty() ? 0 : outputs[0].size();
        for (std::size_t c = 0; c < outputs.size(); ++c)
            for (std::size_t i = 0; i < n; ++i)
                outputs[c][i] = (c < 2 || separate) ? level : 0.0f;
        frames += n;
        last_separate = separate;
        last_pool = pool;
        spans += 1;
        // Queued messages belong to one span. After a send of two, the next call makes sent() show
        // two, and the call after that shows none, because the queue's count was cleared here.
        sent_count = pending_sent;
        pending_sent = 0;
    }
    // Takes nothing over from the old engine. `carried` tells that the call came,
    // `carried_modules` what it asked for.
    void carry_from(Engine& old, bool carry) override {
        carried = true;
        carried_modules = carry;
        (void)old;
    }
    void follow_states(std::vector<std::uint32_t> ids) override { followed = std::move(ids); }
    void note_on_id(std::uint32_t id, std::uint8_t key, float) override { note(id, key, true); }
    // A release by id has no key, so it is logged with key 0 and has to be matched to its start by
    // id.
    void note_off_id(std::uint32_t id, float) override { note(id, 0, false); }
    void note_expression_id(std::uint32_t, std::uint8_t, float) override {}
    void note_expression(std::uint8_t, std::uint8_t, float) override {}
    void all_notes_off() override { ++notes_off_all; }
    void set_param(std::uint32_t module, std::uint64_t knob, float value) override {
        last_param = {module, knob, value};
        ++params_set;
    }
    // Shares last_amount with set_input_amount, so only the two counters tell which of them wrote
    // it.
    void set_amount(std::uint32_t, std::uint64_t, std::uint32_t, std::uint64_t, float a) override {
        last_amount = a;
        ++amounts_knob;
    }
    void set_input_amount(std::uint32_t, std::uint64_t, std::uint32_t, std::uint64_t,
                          float a) override {
        last_amount = a;
        ++amounts_input;
    }
    std::pair<std::uint8_t, std::size_t> patch_voice_mode() const override { return {0, 4}; }
    void set_voice_mode(std::uint8_t mode, std::size_t count) override {
        voice_mode = {mode, count};
        ++voice_mode_set;
    }
    // The beat is taken only when synced; otherwise the last one stays. Rendering doesn't move it
    // on, so clock_beats() changes only through this call or a test's own write.
    void set_master_clock(bool running, bool synced, double t, double beats) override {
        clock_run = running;
        clock_synced = synced;
        tempo = t;
        if (synced)
            beat = beats;
    }
    void set_clocks_on_master(bool on) override { clocks_on_master = on; }
    double clock_tempo() const override { return tempo; }
    double clock_beats() const override { return beat; }
    bool clock_running() const override { return clock_run; }
    std::size_t variation() const override { return active; }
    // With three rows, 0 to 2 are taken and 3 leaves the active one as it was, but the call is
    // counted either way. set_morph indexes the rows by `active` unchecked, so a test that writes
    // the field itself must stay below 3.
    void set_variation(std::size_t v) override {
        if (v < dial_rows.size())
            active = v;
        ++variation_set;
    }
    void set_morph(std::size_t dial, float value) override {
        if (dial < dial_count)
            dial_rows[active][dial] = value;
        ++morphs_set;
    }
    // A view of the engine's own row, not a copy: later set_dials and set_morph calls show through
    // it. dial_count must be at most 16, the length of a row.
    std::span<const float> dials(std::size_t v) const override {
        if (v >= dial_rows.size())
            return {};
        return std::span<const float>(dial_rows[v]).first(dial_count);
    }
    // Copies as many values as both sides have. With dial_count 4, six values fill four dials, and
    // two values leave dials 2 and 3 as they were.
    void set_dials(std::size_t v, std::span<const float> values) override {
        if (v < dial_rows.size())
            for (std::size_t i = 0; i < dial_count && i < values.size(); ++i)
                dial_rows[v][i] = values[i];
        ++dials_set;
    }
    float rate() const override { return rate_; }
    std::size_t max_frames() const override { return longest; }
    std::span<const rovivev::module::Sent> sent() const override {
        return {sends.data(), sent_count};
    }
    // Only the count is cleared, so the returned view still reads the messages, while a second
    // call gives an empty one.
    std::span<const rovivev::module::Sent> release_midi() override {
        std::span<const rovivev::module::Sent> offs(releases.data(), release_count);
        release_count = 0;
        return offs;
    }
    // Hands over the moves a test put in and forgets them, so each is reported once. moves_count
    // must not exceed what Moves holds.
    std::size_t take_moved(Moves& out) override {
        std::size_t n = moves_count;
        for (std::size_t i = 0; i < n; ++i)
            out[i] = moves[i];
        moves_count = 0;
        return n;
    }
    std::shared_ptr<const rovivev::Lights> lights() const override { return nullptr; }

    // Once 64 notes are logged, further ones are dropped, which keeps the log free of allocation.
    void note(std::uint32_t id, std::uint8_t key, bool on) {
        if (notes_count < notes.size())
            notes[notes_count++] = {id, key, frames, on};
    }
    // The next rendered span reports these messages.
    void send(std::vector<rovivev::module::Sent> messages) {
        // Writes from the start of the array, so a second send before a span replaces the first.
        // At most 16 messages are kept. sent() views the same array, so a send also changes what
        // the last span reports.
        for (std::size_t i = 0; i < messages.size() && i < sends.size(); ++i)
            sends[i] = messages[i];
        pending_sent = std::min(messages.size(), sends.size());
    }

    float rate_;
    float level;
    std::size_t longest = std::numeric_limits<std::size_t>::max();
    // The kit's count of destroyed engines, null for an engine made without a kit. The counter
    // must outlive the engine, whose destructor adds to it.
    std::atomic<int>* freed = nullptr;
    std::size_t frames = 0;
    std::size_t spans = 0;
    bool last_separate = false;
    workers::Pool* last_pool = nullptr;
    bool carried = false;
    bool carried_modules = false;
    std::vector<std::uint32_t> followed;
    std::array<NoteRecord, 64> notes{};
    std::size_t notes_count = 0;
    int notes_off_all = 0;
    struct P {
        std::uint32_t module = 0;
        std::uint64_t knob = 0;
        float value = 0;
    } last_param;
    int params_set = 0;
    float last_amount = 0;
    int amounts_knob = 0;
    int amounts_input = 0;
    // Differs from the {0, 4} of patch_voice_mode until set_voice_mode is called.
    std::pair<std::uint8_t, std::size_t> voice_mode{9, 0};
    int voice_mode_set = 0;
    bool clock_run = true;
    bool clock_synced = false;
    double tempo = 120;
    double beat = 0;
    bool clocks_on_master = false;
    std::size_t active = 0;
    // The dials it has (those whose morphs move a module that plays), at most 16.
    std::size_t dial_count = 16;
    std::array<std::array<float, 16>, 3> dial_rows{};
    int variation_set = 0;
    int morphs_set = 0;
    int dials_set = 0;
    std::array<rovivev::module::Sent, 16> sends{};
    std::size_t pending_sent = 0;
    std::size_t sent_count = 0;
    std::array<rovivev::module::Sent, 4> releases{}; // what release_midi hands over
    std::size_t release_count = 0;
    Moves moves{};
    std::size_t moves_count = 0;
};

struct FakeDecoder final : MidiDecoder {
    void set_mpe(bool on) override { mpe = on; }
    void handle(Engine& e, const MidiMessage& m) override {
        // Unchecked cast: this decoder works only with a FakeEngine. m.data serves as both id and
        // key, so releases logged here carry their key, unlike those from note_off_id.
        auto& f = static_cast<FakeEngine&>(e);
        if (m.kind == MidiMessage::note_on)
            f.note(m.data, m.data, true);
        else if (m.kind == MidiMessage::note_off)
            f.note(m.data, m.data, false);
        if (count < log.size())
            log[count++] = m;
    }
    bool mpe = false;
    std::array<MidiMessage, 64> log{};
    std::size_t count = 0;
};

// A kit of fake engines; tests reach the last built engine and the decoder.
struct FakeKit final : EngineKit {
    Built build(rovivev::patch::Patch patch, std::size_t voices, std::size_t max_frames,
                float rate) const override {
        // The host's prepare and the worker may build at once, as with the real kit.
        std::lock_guard hold(building);
        auto e = std::make_unique<FakeEngine>(rate, level);
        e->dial_count = dial_count.load();
        e->freed = &freed;
        e->longest = max_frames;
        // Valid only while whoever received the engine keeps it; the next build points it
        // elsewhere.
        last = e.get();
        built.fetch_add(1);
        last_patch_name = patch.name;
        last_voices = voices;
        last_frames = max_frames;
        return {std::move(e), warnings};
    }
    std::unique_ptr<MidiDecoder> midi_in() const override {
        auto d = std::make_unique<FakeDecoder>();
        decoder = d.get();
        return d;
    }
    float level = 0.25f;
    std::atomic<std::size_t> dial_count{16}; // of the engines it builds
    std::vector<std::string> warnings;
    mutable std::mutex building; // around what a build records below
    mutable FakeEngine* last = nullptr;
    mutable FakeDecoder* decoder = nullptr;
    mutable std::atomic<int> built{0};
    // `built` less `freed` is the number of this kit's engines still alive: 3 built and 2 freed
    // leave one.
    mutable std::atomic<int> freed{0};
    mutable std::string last_patch_name;
    mutable std::size_t last_voices = 0;
    mutable std::size_t last_frames = 0;
};

// Installs a kit for the life of a test.
struct KitScope {
    // Holds the kit by address, so declare the kit before the scope. The end sets null rather than
    // the kit installed before, so scopes don't nest.
    explicit KitScope(const EngineKit& kit) { set_engine_kit(&kit); }
    ~KitScope() { set_engine_kit(nullptr); }
};

} // namespace kelplugin::testing
