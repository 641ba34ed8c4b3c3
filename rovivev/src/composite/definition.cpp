#include "rovivev/composite/composite.hpp"

namespace rovivev::composite {

std::string_view custom() {
    return "custom";
}

const spec::Spec* SpecCell::fill(const spec::Spec* s) const {
    const spec::Spec* expected = nullptr;
    if (spec_.compare_exchange_strong(expected, s, std::memory_order_acq_rel))
        return s;
    return expected;
}

std::string CompositeDef::kind() const {
    std::string k(kind_prefix);
    k += name;
    return k;
}

void CompositeDef::rename(std::string new_name) {
    name = std::move(new_name);
    spec.clear();
}

} // namespace rovivev::composite
