// A module library without a panel, lights or screen of its own: it exports
// the fourteen entry points and no screen entry point.

#include "kelvane_module/abi.hpp"
#include "kelvane_module/module.hpp"

namespace plain {

class Invert : public kelvane_module::Module {
public:
    explicit Invert(float /*sample_rate*/) {}
    static kelvane_module::Spec spec() {
        return kelvane_module::Spec("native/Invert").vendor("Example").input("In").output("Out");
    }
    void tick(std::span<const float> in, std::span<float> out) { out[0] = -in[0]; }
    void set_param(std::uint32_t, float) {}
    void reset() {}
};

} // namespace plain

KELVANE_MODULE_EXPORT(plain::Invert)
