#include "kelplugin/modules.hpp"
#include "kelplugin/servers.hpp"

#include <gtest/gtest.h>

#include <sodium.h>

#include <cstdlib>
#include <optional>
#include <regex>
#include <string>

namespace kelplugin {
namespace {

// Sets an environment variable for one test and puts the old value back.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name))
            old_ = old;
        ::setenv(name, value, 1);
    }
    ~ScopedEnv() {
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

void expect_usable(const ruvazidiv::TrustedKey& k) {
    EXPECT_TRUE(std::regex_match(k.id, std::regex("module-[0-9a-f]{8}"))) << k.id;
    // A key that is no valid point would refuse every module signed with it.
    EXPECT_EQ(crypto_core_ed25519_is_valid_point(k.key.data()), 1) << k.id;
}

TEST(ModuleKeys, ReleaseKeyAlone) {
    ScopedEnv production("KELVANE_LIBRARY_URL", "");
    auto keys = module_keys();
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0].id, "module-a5d666e6");
    expect_usable(keys[0]);
}

TEST(ModuleKeys, StagingKeyFollowsOnTheStagingLibrary) {
    ScopedEnv staging("KELVANE_LIBRARY_URL", "http://kelvane-dev.lan:3200/library/api/v1");
    ASSERT_EQ(servers::library_tag(), "staging");
    auto keys = module_keys();
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[0].id, "module-a5d666e6");
    EXPECT_EQ(keys[1].id, "module-18a41e3e");
    for (const auto& k : keys)
        expect_usable(k);
}

} // namespace
} // namespace kelplugin
