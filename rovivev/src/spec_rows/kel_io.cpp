#include "spec_rows/rows.hpp"

namespace rovivev::spec::rows {

std::span<const Spec> rows_kel_io() { return {}; }

} // namespace rovivev::spec::rows
