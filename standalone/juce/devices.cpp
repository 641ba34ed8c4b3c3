/*
 * Opens ALSA audio and MIDI through the framework and carries both into the plug-in. Audio's start
 * sets up one device and hangs a Callback on it, which turns each of the device's buffers into one
 * plug-in block. MIDI takes another path: a Listening pushes events into the shared feed, and the
 * Callback pops them at its next block. The feed takes one writer and one reader, so only one
 * Listening and one running Callback may use it at a time. Transport values reach the block as
 * atomics, read anew for each one.
 */
#include "devices.hpp"

#include "midi_event.hpp"

#include <juce_audio_devices/juce_audio_devices.h>

#include <array>
#include <mutex>

namespace kelplugin::standalone::alsa {

namespace {

constexpr const char* type_name = "ALSA";

// The framework's ALSA sequencer client is one object for the process, made
// and dropped without a lock: the settings card's scans and the start-up take
// turns at it.
std::mutex sequencer;

// A device list from a device-type object of its own, never the running one.
DeviceList list(bool inputs) {
    // Null when the framework has no ALSA type to give; the list then comes back empty. Otherwise
    // the scan must come first, as the type has no names to report before it.
    std::unique_ptr<juce::AudioIODeviceType> type(
        juce::AudioIODeviceType::createAudioIODeviceType_ALSA());
    DeviceList out;
    if (!type)
        return out;
    type->scanForDevices();
    const juce::StringArray names = type->getDeviceNames(inputs);
    for (const juce::String& n : names)
        out.names.push_back(n.toStdString());
    // An index outside the names leaves default_name unset, and start then falls back to an empty
    // output name.
    const int at = type->getDefaultDeviceIndex(inputs);
    if (at >= 0 && at < names.size())
        out.default_name = names[at].toStdString();
    return out;
}

juce::String text(const std::string& s) {
    return juce::String::fromUTF8(s.data(), static_cast<int>(s.size()));
}

// What the start found of the input; it never changes afterwards.
struct Input final : InputController {
    bool opened = false;
    std::optional<std::string> name;
    bool is_open() const override { return opened; }
    std::optional<std::string> device_name() const override { return name; }
};

} // namespace

// The device callback: framework buffers into the plug-in's block.
class Callback final : public juce::AudioIODeviceCallback {
public:
    Callback(std::shared_ptr<AppPlugin> plugin, std::shared_ptr<TransportRecord> transport,
             std::shared_ptr<MidiFeed> feed)
        : plugin_(std::move(plugin)), transport_(std::move(transport)), feed_(std::move(feed)) {}

    // Runs before the first block, so the plug-in knows its rate and block size by then. A size
    // below 1 is raised to 1; the recorded rate loses its fraction and is never negative.
    void audioDeviceAboutToStart(juce::AudioIODevice* device) override {
        const double rate = device->getCurrentSampleRate();
        plugin_->reset(
            rate, static_cast<std::uint32_t>(std::max(device->getCurrentBufferSizeSamples(), 1)),
            false);
        transport_->rate.store(static_cast<std::uint64_t>(std::max(rate, 0.0)));
    }
    void audioDeviceStopped() override {}

    void audioDeviceIOCallbackWithContext(const float* const* in, int ins, float* const* out,
                                          int outs, int frames,
                                          const juce::AudioIODeviceCallbackContext&) override {
        std::array<const float*, 4> inputs{};
        std::array<float*, 8> outputs{};
        // The channel pointers live in fixed arrays, so nothing is allocated on the audio thread.
        // With 10 device outputs the plug-in gets 8, and the loop at the end silences channels 8
        // and 9.
        const auto n_in = static_cast<std::size_t>(std::clamp(ins, 0, 4));
        const auto n_out = static_cast<std::size_t>(std::clamp(outs, 0, 8));
        for (std::size_t c = 0; c < n_in; ++c)
            inputs[c] = in[c];
        for (std::size_t c = 0; c < n_out; ++c)
            outputs[c] = out[c];
        std::size_t n_events = 0;
        HostEvent e;
        // At most 256 events go into one block and the rest stay queued: of 300 waiting, 44 are
        // left for the next block. The size is tested before the pop, so no event is taken without
        // a place for it.
        while (n_events < events_.size() && feed_->pop(e)) {
            // Events carry no time within the block; all of them act at its first frame, in the
            // order they were queued.
            e.offset = 0;
            events_[n_events++] = e;
        }
        Block block;
        block.inputs = {inputs.data(), n_in};
        block.outputs = {outputs.data(), n_out};
        block.frames = static_cast<std::size_t>(std::max(frames, 0));
        block.events = {events_.data(), n_events};
        // The record holds whole numbers: 120000 is a tempo of 120.0, and a position of 2500000 is
        // 2.5 beats.
        block.transport.tempo = static_cast<double>(transport_->tempo.load()) / 1000.0;
        block.transport.beats = static_cast<double>(transport_->position.load()) / 1000000.0;
        block.transport.playing = transport_->playing.load();
        plugin_->process(block);
        // Channels beyond the plug-in's are silent.
        for (int c = static_cast<int>(n_out); c < outs; ++c)
            if (out[c] != nullptr)
                std::fill(out[c], out[c] + frames, 0.0f);
    }

private:
    std::shared_ptr<AppPlugin> plugin_;
    std::shared_ptr<TransportRecord> transport_;
    std::shared_ptr<MidiFeed> feed_;
    std::array<HostEvent, 256> events_{};
};

Audio::Audio(std::shared_ptr<MidiFeed> feed) : feed_(std::move(feed)) {}

// callback_ is declared after manager_ and so would be destroyed first, while the manager still
// holds its raw pointer. Stopping here drops the manager before that.
Audio::~Audio() {
    stop();
}

DeviceList Audio::outputs() {
    return list(false);
}

DeviceList Audio::inputs() {
    return list(true);
}

std::variant<AudioStarted, std::string> Audio::start(const AudioOptions& options) {
    manager_ = std::make_unique<juce::AudioDeviceManager>();
    // The only type offered, so the manager adds none of its own.
    manager_->addAudioDeviceType(std::unique_ptr<juce::AudioIODeviceType>(
        juce::AudioIODeviceType::createAudioIODeviceType_ALSA()));
    manager_->setCurrentAudioDeviceType(type_name, false);
    if (manager_->getCurrentDeviceTypeObject() == nullptr)
        return std::string("this computer has no ALSA audio");

    const DeviceList outs = list(false);
    juce::AudioDeviceManager::AudioDeviceSetup setup;
    setup.outputDeviceName = text(options.output.value_or(outs.default_name.value_or("")));
    setup.useDefaultOutputChannels = true;
    setup.useDefaultInputChannels = false;
    // An input is asked for only when it is enabled and named; its first two channels are then
    // requested explicitly, as the default input channels are off.
    if (options.input_enabled && options.input) {
        setup.inputDeviceName = text(*options.input);
        setup.inputChannels.setRange(0, 2, true);
    }
    auto open = [&](const juce::AudioDeviceManager::AudioDeviceSetup& s) -> juce::String {
        juce::String error = manager_->setAudioDeviceSetup(s, true);
        auto* device = manager_->getCurrentAudioDevice();
        // An empty error text alone doesn't prove success, so a missing or closed device counts as
        // a failure too.
        if (error.isEmpty() && (device == nullptr || !device->isOpen()))
            error = "no device opened";
        return error;
    };
    auto input = std::make_shared<Input>();
    juce::String error = open(setup);
    if (error.isNotEmpty() && setup.inputDeviceName.isNotEmpty()) {
        // The framework opens an input and an output together: an input that
        // fails would silence the output, so the output opens on its own.
        juce::AudioDeviceManager::AudioDeviceSetup alone = setup;
        alone.inputDeviceName = {};
        alone.inputChannels.clear();
        error = open(alone);
    } else if (error.isEmpty() && setup.inputDeviceName.isNotEmpty()) {
        auto* device = manager_->getCurrentAudioDevice();
        // The output can open while no input channel is active, so the channels decide whether the
        // input counts as open.
        input->opened = device->getActiveInputChannels().countNumberOfSetBits() > 0;
        juce::AudioDeviceManager::AudioDeviceSetup now;
        manager_->getAudioDeviceSetup(now);
        if (now.inputDeviceName.isNotEmpty())
            input->name = now.inputDeviceName.toStdString();
    }
    if (error.isNotEmpty()) {
        manager_.reset();
        return error.toStdString();
    }

    auto* device = manager_->getCurrentAudioDevice();
    auto plugin = std::make_shared<AppPlugin>();
    auto transport = std::make_shared<TransportRecord>();
    callback_ = std::make_unique<Callback>(plugin, transport, feed_);
    // Resets the plug-in with the stream's rate and block size, then plays.
    manager_->addAudioCallback(callback_.get());
    AudioStarted started;
    started.plugin = std::move(plugin);
    started.transport = std::move(transport);
    started.rate = device->getCurrentSampleRate();
    // An enabled input is reported even when it failed or had no name, with is_open() false; a
    // disabled one leaves the field unset.
    if (options.input_enabled)
        started.input = std::move(input);
    return started;
}

// Closing the device ends the calls into the callback before it is taken off the manager. A second
// call finds no manager and does nothing.
void Audio::stop() {
    if (!manager_)
        return;
    manager_->closeAudioDevice();
    if (callback_)
        manager_->removeAudioCallback(callback_.get());
    manager_.reset();
}

std::vector<std::string> Midi::ports() {
    std::lock_guard guard(sequencer);
    std::vector<std::string> out;
    for (const juce::MidiDeviceInfo& d : juce::MidiInput::getAvailableDevices())
        out.push_back(d.name.toStdString());
    return out;
}

namespace {

// Construction happens under the sequencer lock that Midi::start holds, so the constructor must
// not lock it again. The destructor takes the lock itself, so a Listening must not be destroyed by
// code that holds it.
class Listening final : public MidiThread, private juce::MidiInputCallback {
public:
    Listening(const juce::MidiDeviceInfo& device, std::shared_ptr<MidiFeed> feed)
        : feed_(std::move(feed)) {
        input_ = juce::MidiInput::openDevice(device.identifier, this);
        if (input_)
            input_->start();
    }
    ~Listening() override {
        std::lock_guard guard(sequencer);
        if (input_)
            input_->stop();
        // Released here because the guard ends with this body, before the members are destroyed;
        // left to them, the input would go without the lock.
        input_.reset();
    }

private:
    void handleIncomingMidiMessage(juce::MidiInput*, const juce::MidiMessage& m) override {
        // A full queue drops the event rather than wait.
        feed_->push(vst3::to_event(m, 0));
    }

    std::shared_ptr<MidiFeed> feed_;
    std::unique_ptr<juce::MidiInput> input_;
};

} // namespace

// Only the first name in the list is used, and the first device bearing it is taken. An empty list
// or an unknown name gives null.
std::unique_ptr<MidiThread> Midi::start(const std::vector<std::string>& ports) {
    std::lock_guard guard(sequencer);
    for (const juce::MidiDeviceInfo& d : juce::MidiInput::getAvailableDevices())
        if (!ports.empty() && d.name.toStdString() == ports.front())
            return std::make_unique<Listening>(d, feed_);
    return nullptr;
}

} // namespace kelplugin::standalone::alsa
