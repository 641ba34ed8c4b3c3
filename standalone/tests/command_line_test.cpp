// The command line: the two options, the four refusals, and the restart wait.
#include "kelplugin/standalone/command_line.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace kelplugin::standalone;
using kelplugin::servers::web_address;

// The refusals that show the hint end with it and a full stop, so both are joined once here.
const std::string hint_dot = std::string(hint) + ".";
// Stands for the store address in use before the options are read. A command line with only
// --library takes it as its store.
constexpr const char* store_now = "https://store.example";

// Addresses and refusal are compared separately because both can be set: options read before an
// unknown argument keep their effect.
struct Case {
    std::vector<std::string> args;
    std::optional<Addresses> addresses;
    std::optional<std::string> refusal;
};

TEST(CommandLine, ReadsOptionsAndRefusesWhatItDoesNotKnow) {
    // The server names are matched without regard to case or outer spaces, so " Staging " and
    // "STAGING" both give this pair.
    const Addresses staging{"http://kelvane-dev.lan:3100",
                            "http://kelvane-dev.lan:3200/library/api/v1"};
    const Addresses local{"http://localhost:3000", "http://127.0.0.1:3200/library/api/v1"};
    // Production has no library address of its own, so that member stays unset.
    const Addresses production{"https://store.kelvane.com", std::nullopt};
    const Case cases[] = {
        {{}, std::nullopt, std::nullopt},
        {{"--server", " Staging "}, staging, std::nullopt},
        {{"--server=STAGING"}, staging, std::nullopt},
        {{"--server=local", "--server", "production"}, production, std::nullopt},
        {{"--server=https://s.example/"},
         Addresses{"https://s.example", std::nullopt},
         std::nullopt},
        {{"--library=http://l.example/api"},
         Addresses{store_now, "http://l.example/api"},
         std::nullopt},
        {{"--server=local", "--library", "https://l.example"},
         Addresses{local.store, "https://l.example"},
         std::nullopt},
        // The next argument is the value, whatever it looks like.
        {{"--server", "--library"},
         std::nullopt,
         "--server --library: not a server it knows. " + hint_dot},
        {{"--server=ftp://s.example"},
         std::nullopt,
         "--server ftp://s.example: not a server it knows. " + hint_dot},
        {{"--server=HTTPS://s.example"},
         std::nullopt,
         "--server HTTPS://s.example: not a server it knows. " + hint_dot},
        {{"--server=https://s. example"},
         std::nullopt,
         "--server https://s. example: not a server it knows. " + hint_dot},
        {{"--server"}, std::nullopt, "--server needs a value: " + hint_dot},
        {{"--library="}, std::nullopt, "--library : not an address. " + hint_dot},
        {{"--verbose"},
         std::nullopt,
         "Kelvane Rivirav doesn't know --verbose: it takes --server and --library."},
        {{"--servers=local"},
         std::nullopt,
         "Kelvane Rivirav doesn't know --servers=local: it takes --server and --library."},
        // The environment is set, then the unknown argument is refused.
        {{"--server=local", "extra"},
         local,
         "Kelvane Rivirav doesn't know extra: it takes --server and --library."},
        {{"a\xff"},
         std::nullopt,
         "Kelvane Rivirav doesn't know a\xEF\xBF\xBD: it takes --server and --library."},
    };
    for (const Case& c : cases) {
        // The brackets keep empty arguments and outer spaces visible in a failure message.
        std::string shown;
        for (const auto& a : c.args)
            shown += "[" + a + "]";
        const CommandLine line = read_command_line(c.args, store_now);
        EXPECT_EQ(line.addresses, c.addresses) << shown;
        EXPECT_EQ(line.refusal, c.refusal) << shown;
    }
}

TEST(CommandLine, WebAddressesAreHttpWithoutSpaces) {
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"  https://a.example//  ", "https://a.example"},
        {"http://a.example:3000/x", "http://a.example:3000/x"},
        {"https://", std::nullopt},
        {"https:///a", std::nullopt},
        {"https://a\u00a0b", std::nullopt},
        {"https://a\tb", std::nullopt},
        {"Http://a.example", std::nullopt},
        {"a.example", std::nullopt},
    };
    for (const auto& [text, want] : cases)
        EXPECT_EQ(web_address(text), want) << text;
}

TEST(CommandLine, AppliesAddressesToTheEnvironment) {
    ::setenv("KELVANE_LIBRARY_URL", "http://old", 1);
    // An unset library address must remove the variable, or the old value set above would go on
    // being used beside the new store.
    apply({"http://s", std::nullopt});
    EXPECT_STREQ(std::getenv("KELVANE_STORE_URL"), "http://s");
    // A null pointer means the variable is gone, not merely empty.
    EXPECT_EQ(std::getenv("KELVANE_LIBRARY_URL"), nullptr);
    apply({"http://s", "http://l"});
    EXPECT_STREQ(std::getenv("KELVANE_LIBRARY_URL"), "http://l");
    ::unsetenv("KELVANE_STORE_URL");
    ::unsetenv("KELVANE_LIBRARY_URL");
}

TEST(CommandLine, RestartWaitIsAnUnsignedDecimal) {
    // The largest 64-bit value is accepted and the next one up gives no value instead of wrapping
    // to 0. One leading plus is allowed, but it needs digits after it. Spaces, a minus and a
    // fraction make the whole text invalid, so no leading part such as the 1 of "1.5" is used.
    const std::pair<std::optional<std::string_view>, std::optional<std::uint64_t>> cases[] = {
        {"600", 600},
        {"+600", 600},
        {"18446744073709551615", 18446744073709551615ull},
        {"18446744073709551616", std::nullopt},
        {" 600", std::nullopt},
        {"-1", std::nullopt},
        {"1.5", std::nullopt},
        {"ten", std::nullopt},
        {"", std::nullopt},
        {"+", std::nullopt},
        {std::nullopt, std::nullopt},
    };
    // An unset variable gives no value, just as an empty one does, so the message tells them
    // apart.
    for (const auto& [text, want] : cases)
        EXPECT_EQ(restart_wait_ms(text), want) << text.value_or("(unset)");
}

} // namespace
