#pragma once

// A host's call into the plug-in is one piece of work that the process's end
// waits for (rovivev/process_end.hpp): a host may call in on any of its
// threads while another one calls exit. Once the end has begun, a call
// returns at once and touches nothing: the framework's statics and the
// plug-in's may be gone. The framework's VST3 wrapper, patched at configure
// time (juce_wrapper.cmake), opens each of its entry points with
// KEL_HOST_CALL, which returns what follows it (`{}`, kResultFalse, or nothing
// for a call that returns nothing) once the end has begun.

#include "rovivev/process_end.hpp"

#include <cstring>

#define KEL_HOST_CALL(...)                                                                         \
    const ::rovivev::process_end::Pass kelHostCall;                                                \
    if (!kelHostCall)                                                                              \
        return __VA_ARGS__;

namespace kelplugin::vst3 {

// A block the host asks for once the end has begun: every output silent, as
// the plug-in's blocks are from then on.
template <class Data> void silence_outputs(Data& data, bool wide) {
    for (int b = 0; b < data.numOutputs && data.outputs != nullptr; ++b) {
        auto& bus = data.outputs[b];
        for (int c = 0; c < bus.numChannels; ++c) {
            void* channel =
                wide ? static_cast<void*>(bus.channelBuffers64 ? bus.channelBuffers64[c] : nullptr)
                     : static_cast<void*>(bus.channelBuffers32 ? bus.channelBuffers32[c] : nullptr);
            if (channel != nullptr && data.numSamples > 0)
                std::memset(channel, 0,
                            static_cast<std::size_t>(data.numSamples) *
                                (wide ? sizeof(double) : sizeof(float)));
        }
        bus.silenceFlags = ~decltype(bus.silenceFlags){0};
    }
}

// The host's last release of an object of the plug-in deletes it, as one
// piece of work; once the end has begun the object stays.
template <class T> void delete_released(T* object) {
    const rovivev::process_end::Pass pass;
    if (pass)
        delete object;
}

} // namespace kelplugin::vst3

// The reference counting of an object of the VST3 SDK's kind (FObject: the
// edit controller, the editor's view), in place of the SDK's REFCOUNT_METHODS
// (BaseClass), whose last release is FObject::release and deletes the object
// however far the end has gone. The same count, but the last release deletes
// as `delete_released` does.
#define KEL_REFCOUNT_METHODS(BaseClass)                                                            \
    Steinberg::uint32 PLUGIN_API addRef() override {                                               \
        return BaseClass::addRef();                                                                \
    }                                                                                              \
    Steinberg::uint32 PLUGIN_API release() override {                                              \
        if (Steinberg::FUnknownPrivate::atomicAdd(refCount, -1) != 0)                              \
            return static_cast<Steinberg::uint32>(refCount);                                       \
        refCount = -1000;                                                                          \
        ::kelplugin::vst3::delete_released(this);                                                  \
        return 0;                                                                                  \
    }
