/*
 * Implements the two VST3 interfaces through which a plug-in reads parameter automation, on plain
 * containers a test can fill directly. Changes owns the queues and hands out pointers into its
 * deque; each ValueQueue owns its points and copies them out one at a time. Releasing either
 * object frees nothing, so a pointer to a queue is good only while the Changes that holds it
 * lives.
 */
#pragma once

// The parameter changes of one block as a host hands them to a VST3 plug-in:
// one queue of (sample offset, normalised value) points per parameter.

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wall"
#pragma GCC diagnostic ignored "-Wextra"
#include <pluginterfaces/vst/ivstparameterchanges.h>
#pragma GCC diagnostic pop

#include <deque>
#include <utility>
#include <vector>

namespace kel_vst3_testing {

using Steinberg::int32;
using Steinberg::tresult;
using Steinberg::uint32;
using Steinberg::Vst::ParamID;
using Steinberg::Vst::ParamValue;

// Lives on the test's stack: reference counts are not kept.
struct ValueQueue final : Steinberg::Vst::IParamValueQueue {
    ValueQueue(ParamID id, std::vector<std::pair<int32, ParamValue>> points)
        : id(id), points(std::move(points)) {}

    tresult PLUGIN_API queryInterface(const Steinberg::TUID, void** obj) override {
        *obj = nullptr;
        return Steinberg::kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }
    ParamID PLUGIN_API getParameterId() override { return id; }
    int32 PLUGIN_API getPointCount() override { return static_cast<int32>(points.size()); }
    tresult PLUGIN_API getPoint(int32 index, int32& offset, ParamValue& value) override {
        // A refused index leaves offset and value as the caller had them.
        if (index < 0 || index >= getPointCount())
            return Steinberg::kResultFalse;
        offset = points[static_cast<std::size_t>(index)].first;
        value = points[static_cast<std::size_t>(index)].second;
        return Steinberg::kResultTrue;
    }
    // The index is taken before the append, so a third point gets 2. Points stay in the order they
    // were added, with no sorting by offset.
    tresult PLUGIN_API addPoint(int32 offset, ParamValue value, int32& index) override {
        index = getPointCount();
        points.emplace_back(offset, value);
        return Steinberg::kResultTrue;
    }

    ParamID id;
    std::vector<std::pair<int32, ParamValue>> points;
};

struct Changes final : Steinberg::Vst::IParameterChanges {
    tresult PLUGIN_API queryInterface(const Steinberg::TUID, void** obj) override {
        *obj = nullptr;
        return Steinberg::kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }
    int32 PLUGIN_API getParameterCount() override { return static_cast<int32>(queues.size()); }
    Steinberg::Vst::IParamValueQueue* PLUGIN_API getParameterData(int32 index) override {
        if (index < 0 || index >= getParameterCount())
            return nullptr;
        return &queues[static_cast<std::size_t>(index)];
    }
    Steinberg::Vst::IParamValueQueue* PLUGIN_API addParameterData(const ParamID& id,
                                                                  int32& index) override {
        index = getParameterCount();
        return &queues.emplace_back(id, std::vector<std::pair<int32, ParamValue>>{});
    }

    // A deque, because appending to it leaves existing elements in place: pointers from
    // getParameterData and addParameterData stay valid while more queues are added, which a
    // vector's reallocation would break.
    std::deque<ValueQueue> queues;
};

} // namespace kel_vst3_testing
