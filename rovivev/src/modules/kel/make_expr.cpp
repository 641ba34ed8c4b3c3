#include "modules/kel/expr.hpp"
#include "modules/make.hpp"

namespace rovivev::modules {

// Makes the kel formula module.
module::Box make_kel_expr(std::size_t index, const Context& /*ctx*/) {
    switch (index) {
    case kind_index("kel/Expr"):
        return module::make<kel::expr::Expr>();
    default:
        return nullptr;
    }
}

} // namespace rovivev::modules
