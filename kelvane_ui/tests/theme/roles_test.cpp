/*
 * Pins the mapping between keys and roles: lookup is exact in case and spaces, every role's key
 * leads back to it, and two fixed indices catch shifts in the order.
 */
#include "kelvane_ui/theme/roles.hpp"

#include <gtest/gtest.h>

namespace kelvane_ui::theme {
namespace {

TEST(Roles, KeysNameTheRolesExactly) {
    EXPECT_EQ(role_from_key("button_hover_border"), Role::button_hover_border);
    EXPECT_EQ(index_of(Role::button_hover_border), 11u);
    EXPECT_EQ(role_from_key("Button_hover_border"), std::nullopt);
    EXPECT_EQ(role_from_key(" button_hover_border"), std::nullopt);
    for (Role r : all_roles())
        EXPECT_EQ(role_from_key(key_of(r)), r);
    EXPECT_EQ(key_of(Role::dim), "dim");
    EXPECT_EQ(index_of(Role::dim), 40u);
}

} // namespace
} // namespace kelvane_ui::theme
