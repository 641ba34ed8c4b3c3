# JUCE 7.0.5's VST3 wrapper, copied and patched for this plug-in at configure
# time. Sets `patched_dir` (headers that shadow JUCE's) and `client_copy` (the
# wrapper's sources to compile). Each patch names the exact text it replaces;
# a JUCE whose text differs stops the configuration.
if(NOT JUCE_MODULES_DIR)
  get_target_property(kel_juce_core_inc juce::juce_core INTERFACE_INCLUDE_DIRECTORIES)
  list(GET kel_juce_core_inc 0 JUCE_MODULES_DIR)
endif()
set(wrapper_dir ${JUCE_MODULES_DIR}/juce_audio_plugin_client)

# JUCE 7.0.5's wrapper copies each input bus's channel map (a vector) in every
# block, which allocates on the audio thread. The wrapper compiles against a
# copy of that header which takes the map by reference; nothing else differs.
set(vst3_common format_types/juce_VST3Common.h)
set(patched_dir ${CMAKE_CURRENT_BINARY_DIR}/juce_patched)
file(READ ${JUCE_MODULES_DIR}/juce_audio_processors/${vst3_common} common_text)
string(REPLACE "const auto mapping = map[busIndex];" "const auto& mapping = map[busIndex];"
  common_text "${common_text}")
# The host's last release of an object of the plug-in deletes it as a piece of
# work that the process's end waits for; once the end has begun it stays
# (host_call.hpp).
set(kel_release_from "if (r == 0) delete this;")
string(FIND "${common_text}" "${kel_release_from}" kel_release_at)
if(kel_release_at EQUAL -1)
  message(FATAL_ERROR "The VST3 wrapper changed; a patch of it no longer applies: ${kel_release_from}")
endif()
string(REPLACE "${kel_release_from}" "if (r == 0) kelplugin::vst3::delete_released (this);"
  common_text "${common_text}")
set(common_text "#include \"host_call.hpp\"\n${common_text}")
file(WRITE ${patched_dir}/tmp.h "${common_text}")
file(MAKE_DIRECTORY ${patched_dir}/juce_audio_processors/format_types)
file(COPY_FILE ${patched_dir}/tmp.h ${patched_dir}/juce_audio_processors/${vst3_common}
  ONLY_IF_DIFFERENT)

set(client_copy ${patched_dir}/juce_audio_plugin_client)
file(COPY ${wrapper_dir}/VST3 ${wrapper_dir}/utility
  ${wrapper_dir}/juce_audio_plugin_client_VST3.cpp ${wrapper_dir}/juce_audio_plugin_client_utils.cpp
  DESTINATION ${client_copy})
file(READ ${wrapper_dir}/VST3/juce_VST3_Wrapper.cpp wrapper_text)

# Replaces the one place where `from` stands with `to`; with ALL, every place.
function(kel_patch_wrapper from to)
  string(FIND "${wrapper_text}" "${from}" at)
  string(FIND "${wrapper_text}" "${from}" last REVERSE)
  if(at EQUAL -1)
    message(FATAL_ERROR "The VST3 wrapper changed; a patch of it no longer applies: ${from}")
  endif()
  if(NOT at EQUAL last AND NOT "ALL" IN_LIST ARGN)
    message(FATAL_ERROR "A patch of the VST3 wrapper matches more than one place: ${from}")
  endif()
  string(REPLACE "${from}" "${to}" patched "${wrapper_text}")
  set(wrapper_text "${patched}" PARENT_SCOPE)
endfunction()

# The wrapper never tells the host that a program's name changed; the copy
# compiled here calls the unit handler's program-list notice when the plug-in
# reports a program change, so hosts show the playing patch's new name. On Linux
# the wrapper dispatches on a thread of its own until a host run loop drives it
# (an open editor); hosts answer that notice at once on the calling thread, so
# it is sent only while the host's run loop dispatches.
kel_patch_wrapper(
  "        if (details.nonParameterStateChanged)\n"
  "        if (details.programChanged)\n            flags |= programListChangedFlag;\n\n        if (details.nonParameterStateChanged)\n")
kel_patch_wrapper(
  "        flags &= ~pluginShouldBeMarkedDirtyFlag;\n"
  "        flags &= ~pluginShouldBeMarkedDirtyFlag;\n\n        if ((flags & programListChangedFlag) != 0 && audioProcessor != nullptr && hostRunsMessageLoop())\n            if (Steinberg::FUnknownPtr<Vst::IUnitHandler> units { componentHandler })\n                units->notifyProgramListChange (static_cast<Vst::ProgramListID> (audioProcessor->getProgramParamID()), 0);\n\n        flags &= ~programListChangedFlag;\n")
kel_patch_wrapper(
  "    static constexpr auto pluginShouldBeMarkedDirtyFlag = 1 << 16;"
  "    static constexpr auto pluginShouldBeMarkedDirtyFlag = 1 << 16;\n    static constexpr auto programListChangedFlag = 1 << 17;\n\n   #if JUCE_LINUX || JUCE_BSD\n    static bool hostRunsMessageLoop() { return EventHandler::hostDrivesMessages(); }\n   #else\n    static bool hostRunsMessageLoop() { return true; }\n   #endif")
kel_patch_wrapper(
  "    void assertHostMessageThread()\n"
  "    bool attached()\n    {\n        const std::lock_guard<std::mutex> lock { m };\n        return state == HostMessageThreadAttached::yes;\n    }\n\n    void assertHostMessageThread()\n")
kel_patch_wrapper(
  "    static void assertHostMessageThread()\n    {\n        hostMessageThreadState.assertHostMessageThread();\n    }\n"
  "    static void assertHostMessageThread()\n    {\n        hostMessageThreadState.assertHostMessageThread();\n    }\n\n    static bool hostDrivesMessages() { return hostMessageThreadState.attached(); }\n")
# The host's MIDI controller question is answered from a 16 × 130 table
# without checking the channel and controller number it names; out-of-range
# numbers are refused instead of read past the table.
kel_patch_wrapper(
  "        resultID = midiControllerToParameter[channel][midiControllerNumber];\n"
  "        if (channel < 0 || channel >= numMIDIChannels || midiControllerNumber < 0\n            || midiControllerNumber >= Vst::kCountCtrlNumber)\n            return kResultFalse;\n\n        resultID = midiControllerToParameter[channel][midiControllerNumber];\n")

# A host sets up the main bus of each direction and leaves the auxiliary ones
# for routing: "Out 2" to "Out 4" are auxiliary outputs, which a host turns on
# when it routes them, as it does the side-chain input. (The wrapper called
# every output of an instrument a main bus: a host that takes the main buses
# handed the four over as one, which the wrapper refused with silence.)
kel_patch_wrapper([==[
                   #if JucePlugin_IsSynth
                    return Vst::kMain;
                   #else
                    return isFirstBus ? Vst::kMain : Vst::kAux;
                   #endif
]==] [==[
                    return isFirstBus ? Vst::kMain : Vst::kAux;
]==])

# The plug-in hears when the host starts and stops processing: an offline
# block that waits for the session's scripts ends when the host stops.
kel_patch_wrapper([==[
    tresult PLUGIN_API setProcessing (TBool state) override
    {
]==] [==[
    tresult PLUGIN_API setProcessing (TBool state) override
    {
        if (auto* processor = dynamic_cast<kelplugin::vst3::Processor*> (pluginInstance))
            processor->set_processing (state != 0);

]==])

# The parameters the host sees are the plug-in's 26 in the root unit "Root"
# and the 2080 through which hosts pass MIDI controllers: hidden, ids from
# 0x2000000 on (channel × 130 + controller), in a unit "MIDI", pitch bend
# resting in the middle. The wrapper adds no bypass switch of its own.
kel_patch_wrapper([==[toString128 (info.name, TRANS ("Root Unit"));]==]
  [==[toString128 (info.name, "Root");]==] ALL)
kel_patch_wrapper([==[
        paramMidiControllerOffset = 0x6d636d00, // 'mdm*'
        paramBypass               = 0x62797073  // 'byps'
    };
]==] [==[
        paramMidiControllerOffset = 0x02000000, // + channel × 130 + controller
        paramBypass               = 0x62797073  // 'byps'
    };

    // The unit of the MIDI controller parameters.
    static constexpr Vst::UnitID midiUnitID = 1;
]==])
kel_patch_wrapper([==[
        return parameterGroups.size() + 1;
]==] [==[
        return parameterGroups.size() + 2;
]==])
kel_patch_wrapper([==[
        if (auto* group = parameterGroups[unitIndex - 1])
]==] [==[
        if (unitIndex == parameterGroups.size() + 1)
        {
            info.id             = midiUnitID;
            info.parentUnitId   = Vst::kRootUnitId;
            info.programListId  = Vst::kNoProgramListId;

            toString128 (info.name, "MIDI");

            return kResultTrue;
        }

        if (auto* group = parameterGroups[unitIndex - 1])
]==])
kel_patch_wrapper([==[
                parameters.addParameter (new Vst::Parameter (toString ("MIDI CC " + String (c) + "|" + String (i)),
                                         static_cast<Vst::ParamID> (p) + parameterToMidiControllerOffset, nullptr, 0, 0,
                                         0, Vst::kRootUnitId));
]==] [==[
                const auto title = "MIDI Ch " + String (c + 1) + " "
                                 + (i == Vst::kAfterTouch  ? String ("Pressure")
                                    : i == Vst::kPitchBend ? String ("Pitch Bend")
                                                           : "CC " + String (i));
                Vst::ParameterInfo info {};
                info.id = static_cast<Vst::ParamID> (p) + parameterToMidiControllerOffset;
                toString128 (info.title, title);
                toString128 (info.shortTitle, title);
                info.defaultNormalizedValue = i == Vst::kPitchBend ? 0.5 : 0.0;
                info.flags = Vst::ParameterInfo::kIsHidden;
                info.unitId = JuceAudioProcessor::midiUnitID;
                parameters.addParameter (info);
]==])
kel_patch_wrapper([==[
        if (bypassParameter == nullptr)
        {
            vst3WrapperProvidedBypassParam = true;
            ownedBypassParameter.reset (new AudioParameterBool ("byps", "Bypass", false));
            bypassParameter = ownedBypassParameter.get();
        }
]==] "")
kel_patch_wrapper([==[
        if (! bypassIsRegularParameter)
            juceParameters.addNonOwning (bypassParameter);
]==] [==[
        if (bypassParameter == nullptr)
            bypassIsRegularParameter = true; // no bypass switch to listen to
        else if (! bypassIsRegularParameter)
            juceParameters.addNonOwning (bypassParameter);
]==])

# Parameter changes are sample-accurate: the block renders in parts that begin
# where changes fall, each part with its own MIDI events and transport
# (block_split.hpp). MIDI controller parameters stay MIDI events at their own
# samples, as the wrapper makes them.
kel_patch_wrapper([==[
#include <juce_audio_processors/format_types/juce_VST3Common.h>
]==] [==[
#include <juce_audio_processors/format_types/juce_VST3Common.h>
#include "block_split.hpp"
]==])
kel_patch_wrapper([==[
                if (const auto change = getPointFromQueue (paramQueue, numPoints - 1))
                {
                    if (auto* param = comPluginInstance->getParamForVSTParamID (vstParamID))
                        setValueAndNotifyIfChanged (*param, (float) change->value);
                }
]==] [==[
                if (auto* param = comPluginInstance->getParamForVSTParamID (vstParamID))
                    parameterSplits.add (*paramQueue, *param, setValueAndNotifyIfChanged);
]==])
kel_patch_wrapper([==[
        midiBuffer.clear();

        if (data.inputParameterChanges != nullptr)
            processParameterChanges (*data.inputParameterChanges);
]==] [==[
        midiBuffer.clear();
        parameterSplits.clear();

        if (data.inputParameterChanges != nullptr)
            processParameterChanges (*data.inputParameterChanges);
]==])
kel_patch_wrapper([==[
        if (auto* changes = data.outputParameterChanges)
]==] [==[
        // The changes of a call that rendered nothing (a flush without audio).
        parameterSplits.finish (setValueAndNotifyIfChanged);

        if (auto* changes = data.outputParameterChanges)
]==])
kel_patch_wrapper([==[
                if (pluginInstance->getBypassParameter() == nullptr && comPluginInstance->getBypassParameter()->getValue() >= 0.5f)
                    pluginInstance->processBlockBypassed (buffer, midiBuffer);
                else
                    pluginInstance->processBlock (buffer, midiBuffer);
]==] [==[
                if (pluginInstance->getBypassParameter() == nullptr && comPluginInstance->getBypassParameter() != nullptr
                    && comPluginInstance->getBypassParameter()->getValue() >= 0.5f)
                    pluginInstance->processBlockBypassed (buffer, midiBuffer);
                else
                    renderInParts (buffer);
]==])
kel_patch_wrapper([==[
    //==============================================================================
    template <typename FloatType>
    void processAudio (Vst::ProcessData& data)
]==] [==[
    //==============================================================================
    template <typename FloatType>
    void renderInParts (AudioBuffer<FloatType>& buffer)
    {
        const auto context = processContext;
        parameterSplits.process (buffer, midiBuffer, setValueAndNotifyIfChanged,
                                 [this, &context] (AudioBuffer<FloatType>& part, MidiBuffer& midi, int start)
                                 {
                                     processContext = kelplugin::vst3::context_at (context, start);
                                     pluginInstance->processBlock (part, midi);
                                 });
        processContext = context;
    }

    template <typename FloatType>
    void processAudio (Vst::ProcessData& data)
]==])
kel_patch_wrapper([==[
        midiBuffer.ensureSize (2048);
        midiBuffer.clear();
]==] [==[
        midiBuffer.ensureSize (2048);
        midiBuffer.clear();
        parameterSplits.prepare (2048);
]==])
kel_patch_wrapper([==[
    std::atomic<int> refCount { 1 };
    AudioProcessor* pluginInstance = nullptr;
]==] [==[
    std::atomic<int> refCount { 1 };
    AudioProcessor* pluginInstance = nullptr;
    kelplugin::vst3::BlockSplitter parameterSplits;
    bool stateRefused = false; // the blob of the last setState was refused
]==])

# A blob the host hands back is outside input. The wrapper's reader took the
# size in the framework's trailer on trust and cut the blob by it, so a crafted
# size handed the plug-in a length far past the blob's end. The blob is split by
# split_state (state_trailer.hpp), which checks that size against the bytes
# there; the plug-in's part goes to the processor as a span of the real bytes.
# A refused blob changes nothing, is logged and answered kResultFalse.
kel_patch_wrapper([==[
#include "block_split.hpp"
]==] [==[
#include "block_split.hpp"
#include "kelplugin/host_state.hpp"
#include "processor.hpp"
#include "state_trailer.hpp"
]==])
kel_patch_wrapper([==[
        auto size = (uint64) sizeAsInt;

        // Check if this data was written with a newer JUCE version
        // and if it has the JUCE private data magic code at the end
        auto jucePrivDataIdentifierSize = std::strlen (kJucePrivateDataIdentifier);

        if ((size_t) size >= jucePrivDataIdentifierSize + sizeof (int64))
        {
            auto buffer = static_cast<const char*> (data);

            String magic (CharPointer_UTF8 (buffer + size - jucePrivDataIdentifierSize),
                          CharPointer_UTF8 (buffer + size));

            if (magic == kJucePrivateDataIdentifier)
            {
                // found a JUCE private data section
                uint64 privateDataSize;

                std::memcpy (&privateDataSize,
                             buffer + ((size_t) size - jucePrivDataIdentifierSize - sizeof (uint64)),
                             sizeof (uint64));

                privateDataSize = ByteOrder::swapIfBigEndian (privateDataSize);
                size -= privateDataSize + jucePrivDataIdentifierSize + sizeof (uint64);

                if (privateDataSize > 0)
                    setJucePrivateStateInformation (buffer + size, static_cast<int> (privateDataSize));

                size -= sizeof (uint64);
            }
        }

        if (size > 0)
            pluginInstance->setStateInformation (data, static_cast<int> (size));
    }
]==] [==[
        const auto parts = kelplugin::vst3::split_state (kelplugin::vst3::state_bytes (data, sizeAsInt));

        if (! parts)
        {
            kelplugin::log_unread_state (parts.error());
            stateRefused = true;
            return;
        }

        auto* processor = dynamic_cast<kelplugin::vst3::Processor*> (pluginInstance);
        stateRefused = processor == nullptr || ! processor->load_state (parts->plugin);

        if (! stateRefused && ! parts->framework.empty())
            setJucePrivateStateInformation (parts->framework.data(), static_cast<int> (parts->framework.size()));
    }
]==])
kel_patch_wrapper([==[
            if (! getHostType().isFruityLoops() && readFromMemoryStream (state))
                return kResultTrue;

            if (readFromUnknownStream (state))
                return kResultTrue;
]==] [==[
            stateRefused = false;

            if (! getHostType().isFruityLoops() && readFromMemoryStream (state))
                return stateRefused ? kResultFalse : kResultTrue;

            if (readFromUnknownStream (state))
                return stateRefused ? kResultFalse : kResultTrue;
]==])

# A host's stream may give its bytes in pieces (a read returns fewer than asked).
# The wrapper read every piece to the start of its buffer, so such a state came
# out garbled and was refused, or longer than the stream with bytes never read.
# Each piece now goes after the last, and never past the stream's size.
kel_patch_wrapper([==[
            for (len = 0; bytesRead > 0 && len < static_cast<int> (block.getSize()); len += bytesRead)
                if (state->read (block.getData(), static_cast<int32> (block.getSize()), &bytesRead) != kResultOk)
                    break;
]==] [==[
            for (len = 0; bytesRead > 0 && len < static_cast<int> (block.getSize()); len += bytesRead)
            {
                const auto wanted = static_cast<int32> (block.getSize()) - len;

                if (state->read (addBytesToPointer (block.getData(), len), wanted, &bytesRead) != kResultOk
                     || bytesRead > wanted)
                    break;
            }
]==])

# A host's onSize is held to the editor's size limits, as checkSizeConstraint
# answers them: a host that sized the view without asking, or past the answer,
# made the editor as large as it said (65535 × 65535 ended the host in the GL
# thread).
kel_patch_wrapper([==[
            if (newSize != nullptr)
            {
                rect = convertFromHostBounds (*newSize);
]==] [==[
            if (newSize != nullptr)
            {
                ViewRect bounded = *newSize;
                checkSizeConstraint (&bounded);
                rect = convertFromHostBounds (bounded);
]==])

# The editor's window is held to the editor's size limits whatever size the X
# server gives it: a host that resizes the window it embeds the editor in,
# and the editor's window with it, past what it was answered (with no onSize
# at all), or any other X client, made the editor, its GL surface and its
# repaint as large as it said, and 16384 × 16350 ended the host. The
# wrapper's window gets the editor's limits, in its own terms (the host may
# draw the editor scaled), worked out whenever the window is given a size.
kel_patch_wrapper([==[
#include "block_split.hpp"
]==] [==[
#include "block_split.hpp"
#include "gui_host/editor/live_limits.hpp"
]==])
kel_patch_wrapper([==[
            void paint (Graphics& g) override
            {
                g.fillAll (Colours::black);
            }
]==] [==[
            void paint (Graphics& g) override
            {
                g.fillAll (Colours::black);
            }

            void addToDesktop (int styleFlags, void* nativeWindowToAttachTo) override
            {
                Component::addToDesktop (styleFlags, nativeWindowToAttachTo);

                if (auto* peer = getPeer())
                    peer->setConstrainer (&windowLimits);
            }

            struct WindowLimits final : ComponentBoundsConstrainer, gui_host::editor::LiveLimits
            {
                explicit WindowLimits (ContentWrapperComponent& w) : wrapper (w) {}

                void refresh_limits() override
                {
                    auto* editor = wrapper.pluginEditor.get();
                    auto* limits = editor != nullptr ? editor->getConstrainer() : nullptr;

                    if (limits == nullptr)
                    {
                        setSizeLimits (1, 1, 0x3fffffff, 0x3fffffff);
                        return;
                    }

                    const auto least = wrapper.getLocalArea (editor, Rectangle<int> (limits->getMinimumWidth(), limits->getMinimumHeight()));
                    const auto most  = wrapper.getLocalArea (editor, Rectangle<int> (limits->getMaximumWidth(), limits->getMaximumHeight()));
                    setSizeLimits (least.getWidth(), least.getHeight(), most.getWidth(), most.getHeight());
                }

                ContentWrapperComponent& wrapper;
            };

            WindowLimits windowLimits { *this };
]==])
kel_patch_wrapper([==[
            ~ContentWrapperComponent() override
            {
]==] [==[
            ~ContentWrapperComponent() override
            {
                if (auto* peer = getPeer())
                    peer->setConstrainer (nullptr);

]==])

# Every call a host makes into the plug-in is a piece of work that the
# process's end waits for (host_call.hpp): each entry point of the wrapper
# opens with KEL_HOST_CALL, so a call that comes once the end has begun returns
# at once, kResultFalse, an empty answer or nothing, and a block is silent.
# That is every method of the VST3 interfaces the wrapper implements but
# queryInterface, and the parameters' conversions and changes, which reach the
# plug-in's parameters.
kel_patch_wrapper([==[
#include "block_split.hpp"
]==] [==[
#include "block_split.hpp"
#include "host_call.hpp"
]==])
kel_patch_wrapper([==[
    tresult PLUGIN_API process (Vst::ProcessData& data) override
    {
]==] [==[
    tresult PLUGIN_API process (Vst::ProcessData& data) override
    {
        const rovivev::process_end::Pass kelHostCall;

        if (! kelHostCall)
        {
            kelplugin::vst3::silence_outputs (data, data.symbolicSampleSize == Vst::kSample64);
            return kResultTrue;
        }

]==])
kel_patch_wrapper("PLUGIN_API queryInterface" "PLUGIN_API_UNGATED queryInterface" ALL)
kel_patch_wrapper("PLUGIN_API process (" "PLUGIN_API_UNGATED process (")
set(kel_entry "PLUGIN_API [A-Za-z0-9_]+ ?\\([^;{]*(override|SMTG_OVERRIDE)[ \n]*{")
string(REGEX MATCHALL "${kel_entry}" kel_entries "${wrapper_text}")
list(LENGTH kel_entries kel_entry_count)
string(REGEX REPLACE "(tresult ${kel_entry})" "\\1 KEL_HOST_CALL (kResultFalse)"
  wrapper_text "${wrapper_text}")
string(REGEX REPLACE "((int32|TBool|UnitID|IPlugView\\*|ARA::[A-Za-z]+\\*) ${kel_entry})"
  "\\1 KEL_HOST_CALL ({})" wrapper_text "${wrapper_text}")
string(REGEX REPLACE "(void ${kel_entry})" "\\1 KEL_HOST_CALL ()" wrapper_text "${wrapper_text}")
string(REGEX MATCHALL "${kel_entry} KEL_HOST_CALL" kel_gated "${wrapper_text}")
list(LENGTH kel_gated kel_gated_count)
if(NOT kel_gated_count EQUAL kel_entry_count OR kel_entry_count LESS 80)
  message(FATAL_ERROR "The VST3 wrapper changed: ${kel_gated_count} of its ${kel_entry_count} entry points are gated")
endif()
string(REPLACE "PLUGIN_API_UNGATED" "PLUGIN_API" wrapper_text "${wrapper_text}")
# The host's last release of an object is a piece of work too, whatever the
# object's kind (host_call.hpp): the framework's own objects count their
# references with a macro of its header, patched above; the edit controller
# and the editor's view with the SDK's REFCOUNT_METHODS, whose last release
# (FObject::release) deleted them however far the end had gone. They get
# KEL_REFCOUNT_METHODS instead, and no object of the wrapper may count its
# references any other way.
string(REGEX MATCHALL "[^_A-Za-z0-9]REFCOUNT_METHODS \\(" kel_sdk_counts "${wrapper_text}")
list(LENGTH kel_sdk_counts kel_sdk_count)
string(REGEX REPLACE "([^_A-Za-z0-9])REFCOUNT_METHODS \\(" "\\1KEL_REFCOUNT_METHODS ("
  wrapper_text "${wrapper_text}")
string(REGEX MATCHALL "KEL_REFCOUNT_METHODS \\((Vst::EditorView|ComponentBase)\\)" kel_counted
  "${wrapper_text}")
list(LENGTH kel_counted kel_counted_count)
string(REGEX MATCHALL "(addRef|release) ?\\(\\)[^;{]*(override|SMTG_OVERRIDE)" kel_own_counts
  "${wrapper_text}")
if(NOT kel_sdk_count EQUAL 2 OR NOT kel_counted_count EQUAL 2 OR kel_own_counts)
  message(FATAL_ERROR "The VST3 wrapper changed: its objects count their references otherwise "
    "(${kel_sdk_count} with the SDK's macro, ${kel_counted_count} of them the edit controller and "
    "the editor's view; their own: ${kel_own_counts})")
endif()
kel_patch_wrapper([==[
        bool setNormalized (Vst::ParamValue v) override
        {
]==] [==[
        bool setNormalized (Vst::ParamValue v) override
        {
            KEL_HOST_CALL (false)
]==] ALL)
kel_patch_wrapper([==[
        void toString (Vst::ParamValue value, Vst::String128 result) const override
        {
]==] [==[
        void toString (Vst::ParamValue value, Vst::String128 result) const override
        {
            KEL_HOST_CALL ((void) (result[0] = 0))
]==] ALL)
kel_patch_wrapper([==[
        bool fromString (const Vst::TChar* text, Vst::ParamValue& outValueNormalized) const override
        {
]==] [==[
        bool fromString (const Vst::TChar* text, Vst::ParamValue& outValueNormalized) const override
        {
            KEL_HOST_CALL (false)
]==] ALL)

file(WRITE ${patched_dir}/wrapper.tmp "${wrapper_text}")
file(COPY_FILE ${patched_dir}/wrapper.tmp ${client_copy}/VST3/juce_VST3_Wrapper.cpp ONLY_IF_DIFFERENT)
