#include "spec_rows/rows.hpp"

namespace rovivev::spec::rows {

std::span<const Spec> rows_legacy_switch() { return {}; }

} // namespace rovivev::spec::rows
