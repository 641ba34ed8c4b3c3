/*
 * Pins the text that values::text gives for one set of arguments.
 */
#include "kelplugin/editor/values.hpp"
#include <gtest/gtest.h>
TEST(legacy_panels_smoke, builds) { EXPECT_EQ(kelplugin::editor::values::text(32, 127, {}), "385:1"); }
