#pragma once

// Cuts a host block at the changes of the plug-in's parameters, so that each
// change takes effect at its own sample: the block renders in parts, each part
// beginning where a change falls, with the MIDI events of its stretch and the
// transport as it stands at its first sample. The VST3 wrapper drives it on the
// audio thread; nothing here allocates once `prepare` has run.

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_audio_processors/juce_audio_processors.h>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wall"
#pragma GCC diagnostic ignored "-Wextra"
#include <pluginterfaces/vst/ivstparameterchanges.h>
#include <pluginterfaces/vst/ivstprocesscontext.h>
#pragma GCC diagnostic pop

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>

namespace kelplugin::vst3 {

// The host's process context moved on by `frames` samples.
inline Steinberg::Vst::ProcessContext context_at(Steinberg::Vst::ProcessContext c, int frames) {
    using Context = Steinberg::Vst::ProcessContext;
    if (frames == 0)
        return c;
    c.projectTimeSamples += frames;
    if ((c.state & Context::kContTimeValid) != 0)
        c.continousTimeSamples += frames;
    if (c.sampleRate > 0.0) {
        const double seconds = frames / c.sampleRate;
        if ((c.state & Context::kSystemTimeValid) != 0)
            c.systemTime += static_cast<Steinberg::int64>(seconds * 1e9);
        if ((c.state & Context::kProjectTimeMusicValid) != 0 &&
            (c.state & Context::kTempoValid) != 0)
            c.projectTimeMusic += seconds * c.tempo / 60.0;
    }
    return c;
}

class BlockSplitter {
public:
    // More queues than this in one block (a host sends one per parameter that
    // changed) take effect with their last value at the block's start.
    static constexpr std::size_t max_queues = 64;

    // Room for the MIDI bytes of one block (not on the audio thread).
    void prepare(int midi_bytes) {
        part_in_.ensureSize(static_cast<std::size_t>(midi_bytes));
        part_out_.ensureSize(static_cast<std::size_t>(midi_bytes));
    }

    // Forgets the previous block's changes.
    void clear() { count_ = 0; }

    // One parameter's changes in this block; `apply` (parameter, normalised
    // value) sets a value.
    template <class Apply>
    void add(Steinberg::Vst::IParamValueQueue& queue, juce::AudioProcessorParameter& param,
             Apply&& apply) {
        Queue q{&queue, &param, 0, std::max<Steinberg::int32>(queue.getPointCount(), 0)};
        if (count_ < queues_.size()) {
            queues_[count_++] = q;
            return;
        }
        apply_due(q, std::numeric_limits<Steinberg::int32>::max(), apply);
    }

    // Renders the block: `render` (part of the buffer, its MIDI, its first
    // sample) runs once per stretch between changes; the changes due by a
    // stretch's start are applied before it. Changes at or after the block's
    // end take effect after its last sample. What `render` leaves in a part's
    // MIDI buffer comes back in `midi` at its place in the block.
    template <class Float, class Apply, class Render>
    void process(juce::AudioBuffer<Float>& buffer, juce::MidiBuffer& midi, Apply&& apply,
                 Render&& render) {
        const int n = buffer.getNumSamples();
        int start = 0;
        int end = apply_until(0, n, apply);
        if (end >= n) {
            // No change inside the block: one part, nothing copied.
            render(buffer, midi, 0);
            finish(apply);
            return;
        }
        part_out_.clear();
        while (start < n) {
            juce::AudioBuffer<Float> part(buffer.getArrayOfWritePointers(), buffer.getNumChannels(),
                                          start, end - start);
            part_in_.clear();
            auto it = start == 0 ? midi.cbegin() : midi.findNextSamplePosition(start);
            for (; it != midi.cend(); ++it) {
                const auto event = *it;
                if (event.samplePosition >= end && end < n)
                    break;
                part_in_.addEvent(event.data, event.numBytes,
                                  std::max(event.samplePosition, start) - start);
            }
            render(part, part_in_, start);
            for (const auto event : part_in_)
                part_out_.addEvent(event.data, event.numBytes, event.samplePosition + start);
            start = end;
            if (start < n)
                end = apply_until(start, n, apply);
        }
        midi.swapWith(part_out_);
        finish(apply);
    }

    // Applies every change not applied yet, in order (a block that did not
    // render, or the changes after its end).
    template <class Apply> void finish(Apply&& apply) {
        for (std::size_t i = 0; i < count_; ++i)
            apply_due(queues_[i], std::numeric_limits<Steinberg::int32>::max(), apply);
        count_ = 0;
    }

private:
    struct Queue {
        Steinberg::Vst::IParamValueQueue* queue = nullptr;
        juce::AudioProcessorParameter* param = nullptr;
        Steinberg::int32 next = 0;
        Steinberg::int32 count = 0;
    };

    // Applies the queue's changes due at or before `at`; answers the offset of
    // the next one, or none.
    template <class Apply>
    static std::optional<Steinberg::int32> apply_due(Queue& q, Steinberg::int32 at, Apply& apply) {
        for (; q.next < q.count; ++q.next) {
            Steinberg::int32 offset = 0;
            Steinberg::Vst::ParamValue value = 0.0;
            if (q.queue->getPoint(q.next, offset, value) != Steinberg::kResultTrue)
                continue;
            if (offset > at)
                return offset;
            apply(*q.param, static_cast<float>(value));
        }
        return std::nullopt;
    }

    // Applies every change due by `start`; answers where the stretch from
    // `start` ends: at the next change, or at `n`.
    template <class Apply> int apply_until(int start, int n, Apply& apply) {
        int end = n;
        for (std::size_t i = 0; i < count_; ++i)
            if (auto next = apply_due(queues_[i], start, apply))
                end = std::min(end, static_cast<int>(*next));
        return end;
    }

    std::array<Queue, max_queues> queues_{};
    std::size_t count_ = 0;
    juce::MidiBuffer part_in_;
    juce::MidiBuffer part_out_;
};

} // namespace kelplugin::vst3
