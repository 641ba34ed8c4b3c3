#include "spec_rows/rows.hpp"

namespace rovivev::spec::rows {

std::span<const Spec> rows_kel_filter() { return {}; }

} // namespace rovivev::spec::rows
