#include "processor.hpp"

#include "gui_host/editor/gui_editor.hpp"
#include "hooks.hpp"
#include "host_param.hpp"
#include "kelplugin/editor/create.hpp"
#include "kelplugin/host_state.hpp"
#include "kelplugin/modules.hpp"
#include "midi_event.hpp"
#include "rovivev/process_end.hpp"
#include "state_trailer.hpp"

#include <algorithm>

namespace kelplugin::vst3 {

juce::AudioProcessor::BusesProperties Processor::buses() {
    auto stereo = juce::AudioChannelSet::stereo();
    auto name = [](const kelplugin::Bus& bus) {
        return juce::String(bus.name.data(), bus.name.size());
    };
    BusesProperties b;
    const BusLayout full = Kelvane::bus_layouts().front();
    // "Input" and "Main" are active by default, as VST3 hosts expect of the
    // main buses; the others play once the host turns them on.
    for (std::size_t i = 0; i < full.inputs.size(); ++i)
        b = b.withInput(name(full.inputs[i]), stereo, i == 0);
    for (std::size_t i = 0; i < full.outputs.size(); ++i)
        b = b.withOutput(name(full.outputs[i]), stereo, i == 0);
    return b;
}

namespace {

// What a host's preset menu shows for the one program: the playing patch's
// name, "Init" until the first patch is made, never empty.
std::string program_name(Shared& shared) {
    if (shared.publish_count.load(std::memory_order_relaxed) == 0)
        return "Init";
    std::lock_guard guard(shared.info.lock);
    return shared.info.value.name.empty() ? std::string("Untitled") : shared.info.value.name;
}

// Writes the plug-in's MIDI into the framework's buffer.
struct MidiSink final : EventSink {
    juce::MidiBuffer* buffer = nullptr;
    void send(std::uint32_t offset, std::uint8_t status, std::uint8_t d1,
              std::uint8_t d2) override {
        const std::uint8_t bytes[3] = {status, d1, d2};
        int len = (status & 0xf0) == 0xC0 ? 2 : 3;
        buffer->addEvent(bytes, len, static_cast<int>(offset));
    }
};

} // namespace

// Tells the host that the state to save changed, and that the program's name
// did when another patch plays; the bytes themselves are made when the host
// saves.
class Processor::Publisher final : public StatePublisher,
                                   public std::enable_shared_from_this<Publisher> {
public:
    explicit Publisher(Processor& p) : processor_(&p) {}
    // The worker calls this; the host hears of it on the message thread, where
    // the framework's listeners live.
    void publish(std::vector<std::uint8_t>) override {
        juce::MessageManager::callAsync([weak = weak_from_this()] {
            if (auto self = weak.lock())
                self->announce();
        });
    }
    void detach() {
        std::lock_guard guard(lock_);
        processor_ = nullptr;
    }

private:
    void announce() {
        // On the framework's message thread; once the process ends, the host
        // hears nothing more.
        const rovivev::process_end::Pass pass;
        if (!pass)
            return;
        std::lock_guard guard(lock_);
        if (processor_ == nullptr)
            return;
        auto details =
            juce::AudioProcessorListener::ChangeDetails{}.withNonParameterStateChanged(true);
        std::string name = program_name(*processor_->params_.shared());
        if (name != announced_) {
            announced_ = std::move(name);
            details = details.withProgramChanged(true);
        }
        processor_->updateHostDisplay(details);
    }

    std::mutex lock_;
    Processor* processor_;
    std::string announced_;
};

Processor::Processor() : juce::AudioProcessor(buses()) {
    for (std::size_t i = 0; i < param_count; ++i)
        addParameter(new HostParam(params_, i));
    publisher_ = std::make_shared<Publisher>(*this);
    plugin_ = Kelvane::init(params_, publisher_);
    events_.reserve(max_events);
    setLatencySamples(static_cast<int>(Kelvane::latency));
}

Processor::~Processor() {
    plugin_->halt();
    publisher_->detach();
    plugin_.reset(); // stops and joins the worker thread
}

const juce::String Processor::getProgramName(int) {
    return juce::String::fromUTF8(program_name(*params_.shared()).c_str());
}

bool Processor::isBusesLayoutSupported(const BusesLayout& layout) const {
    // Any bus may be off, as a host turns them on and off one by one; "Main"
    // plays, and a bus that is on is stereo.
    auto stereo = juce::AudioChannelSet::stereo();
    auto disabled = juce::AudioChannelSet::disabled();
    if (layout.inputBuses.size() != 2 || layout.outputBuses.size() != 4)
        return false;
    if (layout.outputBuses[0] != stereo)
        return false;
    const auto stereo_or_off = [&](const juce::AudioChannelSet& set) {
        return set == stereo || set == disabled;
    };
    return std::all_of(layout.inputBuses.begin(), layout.inputBuses.end(), stereo_or_off) &&
           std::all_of(layout.outputBuses.begin(), layout.outputBuses.end(), stereo_or_off);
}

void Processor::prepareToPlay(double rate, int block) {
    params_.set_sample_rate(rate);
    params_.snap_smoothers();
    plugin_->reset(params_, rate, static_cast<std::uint32_t>(std::max(block, 1)));
    setLatencySamples(static_cast<int>(Kelvane::latency));
}

// Each of these may come on a host's thread while the audio thread waits in
// an offline block for the session's scripts: the wait ends with them.
void Processor::releaseResources() {
    plugin_->halt();
}

void Processor::set_processing(bool on) {
    if (on)
        plugin_->resume();
    else
        plugin_->halt();
}

void Processor::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) {
    juce::ScopedNoDenormals no_denormals;
    events_.clear();
    for (const auto meta : midi) {
        if (events_.size() == events_.capacity())
            break;
        events_.push_back(to_event(meta.getMessage(), meta.samplePosition));
    }
    midi.clear();

    // The buffer holds the channels of the buses that are on, one after the
    // other; a bus that is off gives no input and takes no output.
    std::array<const float*, 4> in{};
    std::array<float*, 8> out{};
    bool further = false; // the host took an output besides "Main"
    for (int b = 0; b < 2; ++b)
        for (int c = 0; c < bus_width(true, b); ++c)
            in[static_cast<std::size_t>(2 * b + c)] =
                buffer.getReadPointer(getChannelIndexInProcessBlockBuffer(true, b, c));
    for (int b = 0; b < 4; ++b)
        for (int c = 0; c < bus_width(false, b); ++c) {
            out[static_cast<std::size_t>(2 * b + c)] =
                buffer.getWritePointer(getChannelIndexInProcessBlockBuffer(false, b, c));
            further = further || b > 0;
        }

    Block block;
    block.inputs = in;
    // With outputs besides "Main", "Separate outputs" sends each pair to its
    // own; a pair whose bus is off is dropped then.
    block.outputs = std::span<float* const>(out.data(), further ? 8 : 2);
    block.frames = static_cast<std::size_t>(buffer.getNumSamples());
    block.events = events_;
    if (auto* head = getPlayHead()) {
        if (auto pos = head->getPosition()) {
            block.transport.playing = pos->getIsPlaying();
            if (auto bpm = pos->getBpm())
                block.transport.tempo = *bpm;
            if (auto beats = pos->getPpqPosition())
                block.transport.beats = *beats;
        }
    }
    MidiSink sink;
    sink.buffer = &midi;
    block.out = &sink;
    block.offline = isNonRealtime();
    plugin_->process(params_, block);
}

int Processor::bus_width(bool input, int index) const {
    const Bus* bus = getBus(input, index);
    return bus != nullptr && bus->isEnabled() ? std::min(bus->getNumberOfChannels(), 2) : 0;
}

void Processor::getStateInformation(juce::MemoryBlock& dest) {
    // The record is made now, so a save right after an edit keeps the edit.
    const std::vector<std::uint8_t> extra = params_.shared()->bytes_to_save();
    auto blob = write_envelope(params_, extra);
    dest.append(blob.data(), blob.size());
}

void Processor::setStateInformation(const void* data, int size) {
    load_state(state_bytes(data, size));
}

bool Processor::load_state(std::span<const std::uint8_t> bytes) {
    if (!apply_host_state(params_, *plugin_, bytes))
        return false;
    if (juce::MessageManager::existsAndIsCurrentThread()) {
        if (auto* editor = dynamic_cast<gui_host::editor::GuiEditor*>(getActiveEditor()))
            editor->state_changed();
    }
    return true;
}

juce::AudioProcessorEditor* Processor::createEditor() {
    editor::Created created = editor::create(shared_params_);
    auto ui = std::make_shared<gui_host::editor::SharedUi>();
    ui->ui = std::move(created.ui);
    const editor::SizeRules& r = created.rules;
    return new gui_host::editor::GuiEditor(
        *this, params_, std::move(ui), {r.size.width, r.size.height}, {r.min.width, r.min.height});
}

} // namespace kelplugin::vst3

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter() {
    kelplugin::vst3::install_hooks();
    return new kelplugin::vst3::Processor();
}
