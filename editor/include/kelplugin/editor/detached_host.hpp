#pragma once

// A host context without a host: gestures set the parameters directly and
// resize requests are refused. Used where the editor runs without a window.

#include "kelplugin/editor_ui.hpp"

#include <memory>

namespace kelplugin::editor {

class DetachedHost final : public HostContext {
public:
    explicit DetachedHost(std::shared_ptr<KelParams> params) : params_(std::move(params)) {}
    void begin(std::uint32_t) override {}
    void set(std::uint32_t id, double normalized) override {
        params_->set_normalized(id, normalized);
    }
    void end(std::uint32_t) override {}
    bool standalone() const override { return false; }
    double normalized(std::uint32_t id) const override {
        return params_->get_normalized(id).value_or(0.0);
    }
    bool request_resize(std::uint32_t, std::uint32_t) override { return false; }
    KelParams& params() const override { return *params_; }

private:
    std::shared_ptr<KelParams> params_;
};

} // namespace kelplugin::editor
