#include "spec_rows/rows.hpp"

namespace rovivev::spec::rows {

std::span<const Spec> rows_faust() { return {}; }

} // namespace rovivev::spec::rows
