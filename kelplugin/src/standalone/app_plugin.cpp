/*
 * Holds the synth plugin and its parameters for the standalone program; the parameters are made
 * first because init and reset work on them.
 */
#include "kelplugin/standalone/layers.hpp"

namespace kelplugin::standalone {

AppPlugin::AppPlugin() : params_(std::make_shared<KelParams>()) {
    plugin_ = Kelvane::init(*params_, nullptr);
}

AppPlugin::~AppPlugin() = default;

void AppPlugin::reset(double rate, std::uint32_t block, bool) {
    rate_ = rate;
    params_->set_sample_rate(rate);
    params_->snap_smoothers();
    plugin_->reset(*params_, rate, block);
}

} // namespace kelplugin::standalone
