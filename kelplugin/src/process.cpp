// One audio block: adopting a new engine, draining the editor's queues,
// rendering with events at their own samples, sending MIDI out, meters.
#include "kelplugin/kelvane.hpp"

#include "kelplugin/modules.hpp"
#include "kelplugin/standalone/report.hpp"
#include "rovivev/block_scope.hpp"
#include "rovivev/numeric.hpp"
#include "rovivev/process_end.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <numbers>

namespace kelplugin {

namespace num = rovivev::numeric;

namespace {

void clear_history(rovivev::resample::Decimator& d) {
    d.history = {};
    d.pos = 0;
}

void clear_history(rovivev::resample::Interpolator& i) {
    i.history = {};
    i.pos = 0;
}

} // namespace

// Passes the engine's messages on to the host and records in held which notes are sounding, so
// that release_all can end them. Without a sink nothing is recorded either.
void MidiOut::send(std::span<const rovivev::module::Sent> sent, std::size_t start,
                   std::size_t factor, std::size_t frames, EventSink* sink) {
    if (sink == nullptr || frames == 0)
        return;
    for (const auto& s : sent) {
        auto m = s.message();
        if (m.empty())
            continue;
        // Engine time counts samples at the engine's rate: with start 64, time 33 and factor 2 the
        // offset is 64 + 16 = 80. The clamp keeps it inside the block.
        auto offset = static_cast<std::uint32_t>(
            std::min<std::size_t>(start + s.time / std::max<std::size_t>(factor, 1), frames - 1));
        std::uint8_t status = m[0] & 0xf0;
        std::uint8_t ch = m[0] & 0x0f;
        // A missing data byte reads as 0, so a two-byte note-off goes out with velocity 0.
        auto d = [&](std::size_t i) -> std::uint8_t { return i < m.size() ? m[i] % 128 : 0; };
        switch (status) {
        case 0x80:
            if (m.size() >= 2) {
                sink->send(offset, 0x80 | ch, d(1), d(2));
                held[ch].reset(d(1));
            }
            break;
        case 0x90:
            if (m.size() >= 3) {
                // A note-on with velocity 0 means note-off in MIDI; it is sent as one and clears
                // the held bit.
                if (d(2) > 0) {
                    sink->send(offset, 0x90 | ch, d(1), d(2));
                    held[ch].set(d(1));
                } else {
                    sink->send(offset, 0x80 | ch, d(1), 0);
                    held[ch].reset(d(1));
                }
            }
            break;
        case 0xB0:
        case 0xE0:
            if (m.size() >= 3)
                sink->send(offset, status | ch, d(1), d(2));
            break;
        case 0xC0:
            if (m.size() >= 2)
                sink->send(offset, 0xC0 | ch, d(1), 0);
            break;
        // Other kinds, such as poly pressure, channel pressure and system messages, are dropped.
        default:
            break;
        }
    }
}

// Sends a note-off at the block's first sample for each held note. Without a sink the bits are
// cleared all the same.
void MidiOut::release_all(EventSink* sink) {
    for (std::uint8_t ch = 0; ch < 16; ++ch) {
        if (held[ch].none())
            continue;
        for (std::uint8_t note = 0; note < 128; ++note)
            if (held[ch].test(note) && sink != nullptr)
                sink->send(0, 0x80 | ch, note, 0);
        held[ch].reset();
    }
}

// Sends nothing: it marks the notes that these note-offs would end as held, so the next
// release_all sends their note-offs.
void MidiOut::hold_note_offs(std::span<const rovivev::module::Sent> offs) {
    for (const auto& s : offs) {
        auto m = s.message();
        const bool off = m.size() >= 2 && ((m[0] & 0xf0) == 0x80 ||
                                           ((m[0] & 0xf0) == 0x90 && m.size() >= 3 && m[2] == 0));
        if (off)
            held[m[0] & 0x0f].set(m[1] % 128);
    }
}

// At factor 2 the engine renders twice the frames into wide, which must hold 2 * n samples per
// channel, and the decimators bring them back to n. Any other factor renders straight into out.
void render(Engine& engine, std::size_t factor, std::span<const std::span<const float>> inputs,
            Buffers8& wide, Decimators8& decimators, std::span<const std::span<float>> out,
            bool separate, workers::Pool* pool) {
    if (factor != 2) {
        engine.process_on(inputs, out, separate, pool);
        return;
    }
    std::size_t n = out.empty() ? 0 : out[0].size();
    std::array<std::span<float>, 8> w;
    for (std::size_t c = 0; c < 8; ++c)
        w[c] = std::span(wide[c]).first(2 * n);
    engine.process_on(inputs, w, separate, pool);
    for (std::size_t c = 0; c < out.size() && c < 8; ++c) {
        // Unless outputs are separate, only the first pair is decimated and the other channels are
        // zeroed.
        if (c < 2 || separate)
            decimators[c].process(w[c], out[c]);
        else
            std::fill(out[c].begin(), out[c].end(), 0.0f);
    }
}

void Kelvane::to_holding(std::unique_ptr<Engine> engine) {
    // The holding slot keeps one engine; one already there is freed here, the
    // only place where the audio thread frees an engine.
    holding_ = std::move(engine);
}

// An engine fits at the host's rate or twice it, within half a hertz: at 48000 a rate of 96000
// gives factor 2, while 44100 is refused. It must also take a full chunk at that factor, since
// render_chunk may ask for that many frames at once.
bool Kelvane::fits(const Engine& engine) const {
    const double rate = engine.rate();
    const double host = host_rate_;
    std::size_t factor = 0;
    if (std::fabs(rate - host) <= 0.5)
        factor = 1;
    else if (std::fabs(rate - 2.0 * host) <= 0.5)
        factor = 2;
    return factor != 0 && engine.max_frames() >= factor * out_[0].size();
}

// Swaps in an engine left in the pending slot. The lock is only tried, so the audio thread doesn't
// wait for its holder; the engine then stays in the slot for a later block.
void Kelvane::adopt(KelParams& params) {
    std::unique_lock lock(shared_->pending.lock, std::try_to_lock);
    if (!lock.owns_lock() || !shared_->pending.value)
        return;
    Shared::Pending pending = std::move(*shared_->pending.value);
    // Moving the value out leaves the slot occupied. Without the reset the next block would try to
    // adopt an engine that is already gone.
    shared_->pending.value.reset();
    std::unique_ptr<Engine> incoming = std::move(pending.engine);
    if (!fits(*incoming)) {
        // Built for the rate or block before the last reset, which built an
        // engine of its own: the worker builds the kept patch again, so that a
        // patch this engine brought (state the host loaded meanwhile) plays.
        to_holding(std::move(incoming));
        shared_->request(request_rebuild);
        rebuild_asked_ = true;
        return;
    }

    shared_->play.adopted(pending.stamp);
    // Done while synth_ still holds the outgoing engine, which is moved away below.
    if (synth_)
        incoming->carry_from(*synth_, pending.carry_modules);
    double ratio = host_rate_ > 0.0f ? static_cast<double>(incoming->rate()) / host_rate_ : 1.0;
    // Buffers are sized for two-times oversampling: no other factor can play.
    auto r = std::clamp<std::size_t>(num::sat_round<std::size_t>(ratio), 1, 2);
    // A fade needs both engines at the same factor, because they share the chunk's inputs and are
    // both rendered with factor_. It is also left out when modules are carried over, or when
    // nothing was playing.
    bool cross = !pending.carry_modules && r == factor_ && last_run_ && !stopped_;
    if (!cross && r != factor_) {
        factor_ = r;
        for (auto& i : interpolators_)
            clear_history(i);
        for (auto& d : decimators_)
            clear_history(d);
    }
    rebuild_asked_ = false;
    stopped_ = false;
    // The current variation and macros count as already applied, so process passes on only later
    // changes.
    last_variation_ = static_cast<std::int64_t>(params.plain(p_variation));
    last_voice_mode_ = {3, 0};
    for (std::size_t k = 0; k < macro_count; ++k)
        last_macros_[k] = params.macro(k);

    std::unique_ptr<Engine> before = std::move(synth_);
    synth_ = std::move(incoming);
    adopted_ = true;
    // Taken out first, as fade_.old may be filled again below. An adoption during a fade therefore
    // cuts that fade short.
    std::unique_ptr<Engine> faded_out = std::move(fade_.old);
    if (before && cross) {
        fade_.old = std::move(before);
        fade_.pos = 0;
        // The outgoing engine keeps the filters with its own past samples, and the new one starts
        // with cleared ones. Sharing them would mix the two signals.
        std::swap(decimators_, fade_.decimators);
        for (auto& d : decimators_)
            clear_history(d);
    } else if (before) {
        to_holding(std::move(before));
    }
    if (faded_out)
        to_holding(std::move(faded_out));
}

// The low byte holds the controller and the bits above it a running count, so a repeated
// controller still changes the value: 0x307 followed by controller 7 gives 0x407.
void Kelvane::learn(std::uint8_t controller) {
    std::uint32_t old = shared_->learned_cc.load(std::memory_order_relaxed);
    shared_->learned_cc.store(((old & ~0xffu) + 0x100u) | controller, std::memory_order_relaxed);
}

// Scales a host event and hands it to midi_in_, or straight to the engine for note_pitch. It needs
// an engine in synth_; process calls render_chunk only when there is one.
void Kelvane::apply(const HostEvent& e) {
    MidiMessage m;
    m.channel = e.channel;
    m.data = e.data;
    switch (e.kind) {
    case HostEvent::note_on:
        m.kind = MidiMessage::note_on;
        m.value = e.value / 127.0f;
        break;
    case HostEvent::note_off:
        m.kind = MidiMessage::note_off;
        m.value = e.value / 127.0f;
        break;
    case HostEvent::poly_pressure:
        m.kind = MidiMessage::poly_pressure;
        m.value = e.value / 127.0f;
        break;
    case HostEvent::channel_pressure:
        m.kind = MidiMessage::channel_pressure;
        m.value = e.value / 127.0f;
        break;
    case HostEvent::control_change:
        m.kind = MidiMessage::control_change;
        m.value = e.value / 127.0f;
        learn(e.data);
        break;
    case HostEvent::pitch_bend:
        m.kind = MidiMessage::pitch_bend;
        // The 14-bit value is centred on 8192: 0 gives -1, 8192 gives 0, and 16383 falls just
        // short of 1.
        m.value = (static_cast<float>(e.value) - 8192.0f) / 8192.0f;
        break;
    case HostEvent::program_change:
        m.kind = MidiMessage::program_change;
        break;
    case HostEvent::note_pitch:
        // The 32-bit value is centred on 2147483648 and spans -48 to just under 48; 3221225472
        // gives 24. Doubles are used because a float can't hold every 32-bit value.
        synth_->note_expression(
            e.data, 0,
            static_cast<float>((static_cast<double>(e.raw) - 2147483648.0) / 2147483648.0 * 48.0));
        return;
    default:
        return;
    }
    midi_in_->handle(*synth_, m);
}

void Kelvane::silence(const Block& block) {
    for (float* ch : block.outputs)
        if (ch != nullptr)
            std::fill(ch, ch + block.frames, 0.0f);
}

// Renders n frames starting at frame p of the block, where n must not exceed the chunk buffers.
// next_event belongs to the caller and runs on from chunk to chunk, so each event is applied once.
void Kelvane::render_chunk(KelParams& params, const Block& block, std::size_t p, std::size_t n,
                           bool last, std::size_t& next_event, bool separate, workers::Pool* pool) {
    // Inputs of the chunk.
    for (std::size_t i = 0; i < 4; ++i) {
        float* dst = inputs_[i].data();
        // An input that is absent or null is rendered as silence.
        const float* src = i < block.inputs.size() ? block.inputs[i] : nullptr;
        if (src != nullptr)
            std::copy(src + p, src + p + n, dst);
        else
            std::fill(dst, dst + n, 0.0f);
        // The whole chunk is interpolated once, before events split it, so the filter's history
        // advances once per sample and both engines of a fade read the same input.
        if (factor_ == 2)
            interpolators_[i].process(std::span(inputs_[i]).first(n),
                                      std::span(inputs_2x_[i]).first(2 * n));
    }
    // Gives frames a to b of the inputs at the engine's rate: at factor 2, frames 10 to 20 are
    // samples 20 to 40.
    auto span_inputs = [&](std::size_t a, std::size_t b) {
        std::array<std::span<const float>, 4> in;
        for (std::size_t i = 0; i < 4; ++i)
            in[i] = factor_ == 2 ? std::span<const float>(inputs_2x_[i]).subspan(2 * a, 2 * (b - a))
                                 : std::span<const float>(inputs_[i]).subspan(a, b - a);
        return in;
    };
    // Times in sent() count from the start of the span, so p + a is added to place the messages in
    // the block.
    auto render_span = [&](std::size_t a, std::size_t b) {
        auto in = span_inputs(a, b);
        std::array<std::span<float>, 8> out;
        for (std::size_t c = 0; c < 8; ++c)
            out[c] = std::span(out_[c]).subspan(a, b - a);
        render(*synth_, factor_, in, wide_, decimators_, out, separate, pool);
        midi_out_.send(synth_->sent(), p + a, factor_, block.frames, block.out);
    };

    // Events at their own samples.
    std::size_t rendered = 0;
    // Relies on events sorted by offset: the loop stops at the first one that belongs to a later
    // chunk.
    while (next_event < block.events.size()) {
        const HostEvent& e = block.events[next_event];
        if (e.offset >= p + n && !last)
            break;
        // With p = 256 and n = 256, an event at 300 gives s = 44, so frames 0 to 43 are rendered
        // before it is applied. In the last chunk an offset past the end is held to n, so the
        // event takes effect after the audio and isn't lost.
        std::size_t s = e.offset <= p ? 0 : std::min<std::size_t>(e.offset - p, n);
        if (s > rendered) {
            render_span(rendered, s);
            rendered = s;
        }
        apply(e);
        ++next_event;
    }
    if (rendered < n)
        render_span(rendered, n);

    // The outgoing engine of a cross-fade.
    if (fade_.old) {
        // The old engine gets none of the chunk's events; it only plays on beneath the new one.
        std::size_t m = std::min(n, fade_.out[0].size());
        auto in = span_inputs(0, m);
        std::array<std::span<float>, 8> out;
        for (std::size_t c = 0; c < 8; ++c)
            out[c] = std::span(fade_.out[c]).first(m);
        render(*fade_.old, factor_, in, fade_.wide, fade_.decimators, out, separate, pool);
        double len = static_cast<double>(std::max<std::size_t>(fade_.len, 1));
        for (std::size_t i = 0; i < m; ++i) {
            // An equal-power fade: the squares of the two gains add up to 1, and halfway both are
            // about 0.707. len is at least 1, which avoids a division by zero.
            double t =
                std::min(static_cast<double>(fade_.pos + i) / len, 1.0) * std::numbers::pi / 2.0;
            auto a = static_cast<float>(std::sin(t));
            auto b = static_cast<float>(std::cos(t));
            for (std::size_t c = 0; c < 8; ++c)
                out_[c][i] = out_[c][i] * a + fade_.out[c][i] * b;
        }
        fade_.pos += m;
        // While holding_ is occupied the finished engine stays here, as moving it would free the
        // other one on this thread. Until then t stays at its end, where the old engine's gain is
        // practically zero.
        if (fade_.pos >= fade_.len && !holding_)
            holding_ = std::move(fade_.old);
    }

    // The same latency at both factors.
    if (factor_ == 1) {
        // Each swap stores the new sample and takes out the one stored 31 samples earlier:
        // starting at slot 0, sample 31 gets sample 0. This holds for chunks longer than 31 as
        // well, because samples go in order.
        for (std::size_t c = 0; c < 8; ++c)
            for (std::size_t i = 0; i < n; ++i)
                std::swap(out_[c][i], delays_[c][(delay_pos_ + i) % 31]);
        // Moved once, after all channels, since they share the position.
        delay_pos_ = (delay_pos_ + n) % 31;
    }

    // Output gain and peaks.
    float peak_l = 0.0f;
    float peak_r = 0.0f;
    for (std::size_t i = 0; i < n; ++i) {
        // Asked once per frame, outside the channel loop, so that all eight channels get the same
        // gain.
        auto db = static_cast<float>(params.next_output_db());
        // The factor is ln(10) / 20, which turns decibels into a linear gain: -6 dB gives about
        // 0.5.
        float gain = std::exp(db * 0.115129254758358f);
        for (std::size_t c = 0; c < 8; ++c) {
            float v = out_[c][i] * gain;
            out_[c][i] = v;
            float a = std::abs(v);
            // Even channels count towards the left peak and odd ones towards the right.
            float& peak = c % 2 == 0 ? peak_l : peak_r;
            if (a > peak)
                peak = a;
        }
    }
    raise(shared_->peak[0], peak_l);
    raise(shared_->peak[1], peak_r);

    for (std::size_t c = 0; c < std::min<std::size_t>(block.outputs.size(), 8); ++c)
        if (float* dst = block.outputs[c])
            std::copy(out_[c].begin(), out_[c].begin() + static_cast<std::ptrdiff_t>(n), dst + p);
}

// The order matters: an engine is adopted before the parameters are compared, the editor's queues
// are drained before the chunks are rendered, and the values shown to the editor are read from the
// engine afterwards.
void Kelvane::process(KelParams& params, const Block& block) {
    // The block is one piece of work, the voice threads' jobs in it included,
    // that the process's end waits for; once the process ends, blocks are silent.
    const rovivev::process_end::Pass pass;
    if (!pass) {
        silence(block);
        return;
    }
    // When before_block returns true, the block ends here and nothing below touches its outputs.
    if (STANDALONE.load(std::memory_order_relaxed) && standalone::before_block(block))
        return;
    // The order of the tests means that a real-time block neither clears unsettled_ nor calls
    // settle.
    if (block.offline && unsettled_.exchange(false) && !settle(params)) {
        // The host stopped the render: this block ends silent, and the next
        // offline one waits for the session again.
        unsettled_.store(true);
        silence(block);
        return;
    }
    // The whole block, its notes' resets of modules included, in one scope.
    const rovivev::BlockScope block_scope;
    Shared& sh = *shared_;
    sh.blocks.fetch_add(1, std::memory_order_relaxed);
    auto started = std::chrono::steady_clock::now();

    adopt(params);

    // Comes after adopt, so that an engine replaced in this block can leave in the same block. If
    // the lock is taken or the slot full, it stays in holding_ for a later try.
    if (holding_) {
        std::unique_lock lock(sh.retired.lock, std::try_to_lock);
        if (lock.owns_lock() && !sh.retired.value)
            sh.retired.value = std::move(holding_);
    }

    sh.want_96k.store(params.on(p_engine_96k), std::memory_order_relaxed);
    auto variation = static_cast<std::int64_t>(params.plain(p_variation));
    sh.variation.store(static_cast<std::uint32_t>(std::max<std::int64_t>(variation, 1)),
                       std::memory_order_relaxed);
    for (std::size_t k = 0; k < macro_count; ++k)
        sh.macros[k].store(params.macro(k), std::memory_order_relaxed);

    // Notes the previous engine sent out would otherwise hang at the receiver, since the new
    // engine doesn't know of them.
    if (adopted_) {
        adopted_ = false;
        midi_out_.release_all(block.out);
    }

    bool run = params.on(p_run);
    bool stopped_path = false;
    if (run != last_run_) {
        last_run_ = run;
        if (!run) {
            if (synth_)
                synth_->all_notes_off();
            adopted_ = false;
            midi_out_.release_all(block.out);
            // rebuild_asked_ allows one request at a time; adopt clears it when it takes an engine
            // that fits.
            if (!rebuild_asked_) {
                sh.request(request_rebuild);
                rebuild_asked_ = true;
            }
            stopped_ = true;
            stopped_path = true;
        }
    } else if (!run) {
        stopped_path = true;
    }
    // Switching run back on isn't enough: the output stays silent until adopt takes the rebuilt
    // engine and clears stopped_.
    if (run && stopped_)
        stopped_path = true;

    if (stopped_path) {
        // The queue is emptied so that notes played while stopped don't sound on restart.
        keyboards::Event dropped;
        while (sh.notes.pop(dropped)) {
        }
        silence(block);
        sh.clock_running.store(false, std::memory_order_relaxed);
    } else {
        // Oversampling applies only below 80000 Hz: a host at 48000 wants factor 2, one at 96000
        // wants 1. factor_ itself changes in adopt, so the present engine plays on at its old
        // factor until the rebuilt one arrives.
        std::size_t want = params.on(p_engine_96k) && host_rate_ < 80000.0f ? 2 : 1;
        if (want != factor_ && !rebuild_asked_) {
            sh.request(request_rebuild);
            rebuild_asked_ = true;
        }
        if (midi_in_)
            midi_in_->set_mpe(params.on(p_mpe));
        if (!synth_) {
            silence(block);
        } else {
            Engine& e = *synth_;
            auto mode = e.patch_voice_mode();
            if (mode != last_voice_mode_) {
                e.set_voice_mode(mode.first, mode.second);
                last_voice_mode_ = mode;
            }
            keyboards::Event ev;
            while (sh.notes.pop(ev)) {
                // The top bit keeps ids from this queue apart from any below 0x80000000: id 5
                // becomes 0x80000005.
                std::uint32_t id = ev.id | 0x80000000u;
                switch (ev.kind) {
                case keyboards::Event::note_on:
                    e.note_on_id(id, ev.key, ev.value);
                    break;
                case keyboards::Event::note_off:
                    e.note_off_id(id, 0.0f);
                    break;
                case keyboards::Event::pitch:
                case keyboards::Event::pressure:
                case keyboards::Event::timbre:
                    // The expression index is the kind less 2, so it depends on the order of the
                    // kinds in keyboards::Event.
                    e.note_expression_id(id, static_cast<std::uint8_t>(ev.kind - 2), ev.value);
                    break;
                case keyboards::Event::control:
                    learn(ev.controller);
                    if (midi_in_)
                        midi_in_->handle(
                            e, {MidiMessage::control_change, ev.channel, ev.controller, ev.value});
                    break;
                default:
                    break;
                }
            }
            ParamEdit pe;
            while (sh.params.pop(pe))
                e.set_param(pe.module, pe.param, pe.value);
            AmountEdit ae;
            while (sh.amounts.pop(ae)) {
                if (ae.kind == AmountEdit::input)
                    e.set_input_amount(ae.from, ae.from_port, ae.to, ae.to_port, ae.amount);
                else if (ae.kind == AmountEdit::knob)
                    e.set_amount(ae.from, ae.from_port, ae.to, ae.to_port, ae.amount);
            }
            // With sync on in a plugin the clock follows the host's transport, and a tempo of zero
            // or less is replaced by 120. Otherwise it runs freely at the tempo parameter.
            if (params.on(p_sync) && plugin_) {
                const Transport& t = block.transport;
                e.set_master_clock(t.playing, true, t.tempo > 0.0 ? t.tempo : 120.0, t.beats);
            } else {
                e.set_master_clock(true, false, params.plain(p_tempo), 0.0);
            }
            e.set_clocks_on_master(params.on(p_all_clocks));
            if (variation != last_variation_) {
                // The parameter counts from 1 and the engine from 0; a parameter of 0 also selects
                // the first variation.
                e.set_variation(static_cast<std::size_t>(std::max<std::int64_t>(variation - 1, 0)));
                last_variation_ = variation;
            }
            for (std::size_t k = 0; k < macro_count; ++k) {
                float v = params.macro(k);
                if (!(v == last_macros_[k])) {
                    e.set_morph(k, v);
                    sh.play.moved(e, k, v);
                    last_macros_[k] = v;
                }
            }

            std::size_t max_chunk = out_[0].size();
            if (max_chunk > 0 && block.frames > 0) {
                // Separate outputs need a host that offers at least eight channels; otherwise only
                // the first pair carries sound.
                bool separate = params.on(p_separate) && block.outputs.size() >= 8;
                workers::Pool* pool = params.on(p_several_cores) && pool_ && pool_->threads() > 0
                                          ? pool_.get()
                                          : nullptr;
                std::size_t next_event = 0;
                // A block longer than the buffers is cut up: 1200 frames with buffers of 512
                // become 512, 512 and 176. Only the final chunk is rendered as the last.
                for (std::size_t p = 0; p < block.frames; p += max_chunk) {
                    std::size_t n = std::min(max_chunk, block.frames - p);
                    render_chunk(params, block, p, n, p + n >= block.frames, next_event, separate,
                                 pool);
                }
            } else {
                silence(block);
            }

            sh.play.follow(e);

            std::size_t moved = e.take_moved(moves_);
            for (std::size_t i = 0; i < moved; ++i) {
                const EngineMove& m = moves_[i];
                if (!m.setting) {
                    // Block 1 fills dials 0 to 7 and block 8 dials 8 to 15, so index 3 of block 8
                    // is dial 11. Other settings that moved are not reported.
                    sh.knob_moves.push(KnobMove{m.module, m.knob, m.value});
                } else if ((m.block == 1 || m.block == 8) && m.index < 8) {
                    std::uint64_t dial = m.index + (m.block == 8 ? 8u : 0u);
                    sh.dial_moves.push(DialMove{dial, m.value});
                }
            }
            sh.tempo.store(static_cast<float>(e.clock_tempo()), std::memory_order_relaxed);
            sh.clock_beats.store(e.clock_beats(), std::memory_order_relaxed);
            sh.clock_running.store(e.clock_running(), std::memory_order_relaxed);
        }
    }

    auto elapsed = std::chrono::duration_cast<std::chrono::nanoseconds>(
                       std::chrono::steady_clock::now() - started)
                       .count();
    float host_rate = sh.host_rate.load(std::memory_order_relaxed);
    if (block.frames > 0 && host_rate > 0.0f) {
        // The length of the block in nanoseconds: 512 frames at 48000 Hz last about 10.67 ms, so 2
        // ms of work is a load of about 0.19. Stopped blocks count too.
        double audio = static_cast<double>(block.frames) * 1e9 / host_rate;
        sh.busy_ns.fetch_add(static_cast<std::uint64_t>(elapsed), std::memory_order_relaxed);
        sh.audio_ns.fetch_add(num::sat_cast<std::uint64_t>(audio), std::memory_order_relaxed);
        raise(sh.peak_load, static_cast<float>(static_cast<double>(elapsed) / audio));
    }
}

} // namespace kelplugin
