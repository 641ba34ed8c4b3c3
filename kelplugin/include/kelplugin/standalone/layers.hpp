#pragma once

// What the standalone program needs of the computer's audio and MIDI devices.
// The real sides live with the program (ALSA through the plug-in framework);
// tests use fakes.

#include "kelplugin/kelvane.hpp"
#include "kelplugin/params.hpp"
#include "kelplugin/standalone/report.hpp"

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace kelplugin::standalone {

struct DeviceList {
    std::optional<std::string> default_name;
    std::vector<std::string> names;
    bool operator==(const DeviceList&) const = default;
};

struct AudioOptions {
    std::optional<std::string> output; // none: the default output
    std::optional<std::string> input;  // none: no input
    std::optional<std::string> input_channels;
    std::vector<std::string> midi_ports; // none or one
    bool input_enabled = false;
    bool output_enabled = true;
    bool operator==(const AudioOptions&) const = default;
};

// The transport the audio layer keeps: tempo in thousandths of a beat per
// minute, position in millionths of a beat.
struct TransportRecord {
    std::atomic<std::uint64_t> tempo{120000};
    std::atomic<std::uint64_t> position{0};
    std::atomic<std::uint64_t> rate{0};
    std::atomic<bool> playing{false};
};

// The plug-in as the program runs it: the plug-in type, its parameter set and
// the sample rate.
class AppPlugin {
public:
    AppPlugin();
    ~AppPlugin();
    AppPlugin(const AppPlugin&) = delete;
    AppPlugin& operator=(const AppPlugin&) = delete;

    void reset(double rate, std::uint32_t block, bool offline);
    // Audio thread.
    void process(const Block& block) { plugin_->process(*params_, block); }

    const std::shared_ptr<KelParams>& params() const { return params_; }
    double rate() const { return rate_; }

private:
    std::shared_ptr<KelParams> params_;
    std::unique_ptr<Kelvane> plugin_;
    double rate_ = 0.0;
};

struct AudioStarted {
    std::shared_ptr<InputController> input;
    std::shared_ptr<AppPlugin> plugin;
    std::shared_ptr<const TransportRecord> transport;
    double rate = 0.0;
};

class AudioLayer {
public:
    virtual ~AudioLayer() = default;
    virtual DeviceList outputs() = 0;
    virtual DeviceList inputs() = 0;
    // Creates the plug-in, resets it with the stream's rate and block size and
    // starts calling it; or the error's text.
    virtual std::variant<AudioStarted, std::string> start(const AudioOptions& options) = 0;
    // Closes the device; the callback has returned for good afterwards.
    virtual void stop() = 0;
};

// A running MIDI input; dropping it stops the input.
class MidiThread {
public:
    virtual ~MidiThread() = default;
};

class MidiLayer {
public:
    virtual ~MidiLayer() = default;
    virtual std::vector<std::string> ports() = 0;
    // Delivers the port's events to the running plug-in.
    virtual std::unique_ptr<MidiThread> start(const std::vector<std::string>& ports) = 0;
};

// The device choice: the options for the audio layer and the report so far.
struct Choice {
    AudioOptions options;
    Started report;
};

} // namespace kelplugin::standalone
