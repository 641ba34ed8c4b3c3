/*
 * Checks how the store and library addresses are read from the environment and turned into short
 * names, file tags and the editor's label. An address is tidied first, then compared as a whole
 * with the known ones, so what tidying leaves decides which name comes out. The library's address
 * follows the account's store unless its own variable is set.
 */
#include "kelplugin/account.hpp"
#include "kelplugin/servers.hpp"

#include "kel_testing/temp_dir.hpp"

#include <gtest/gtest.h>

namespace kelplugin::servers {
namespace {

using kel_test::ScopedEnv;

TEST(Servers, StoreAddressFromTheEnvironment) {
    struct Case {
        std::optional<std::string> value;
        std::string want;
    };
    // Blank or unreadable values count as unset. White space goes before the trailing slashes,
    // since a space after them would otherwise hide them; slashes inside the address stay.
    const Case cases[] = {
        {std::nullopt, "https://store.kelvane.com"},
        {"   ", "https://store.kelvane.com"},
        {"\xE2\x80\x83\t", "https://store.kelvane.com"}, // Unicode white space only
        {"\xff", "https://store.kelvane.com"},           // not UTF-8
        {"  http://h:1/a// \n", "http://h:1/a"},
        {"\xC2\xA0http://h:1\xE2\x80\x83", "http://h:1"},
        {"///", ""},
    };
    for (const Case& c : cases) {
        ScopedEnv env("KELVANE_STORE_URL", c.value);
        EXPECT_EQ(account::store_url(), c.want) << c.value.value_or("(unset)");
    }
}

TEST(Servers, NamesOfAddresses) {
    struct Case {
        std::string address;
        std::optional<std::string> store;
        std::optional<std::string> library;
    };
    // No name means the usual server. Known addresses match only in full: a single trailing slash
    // turns local back into localhost:3000. Store and library have separate lists, so one address
    // can be known to one and a plain host to the other.
    const Case cases[] = {
        {"https://store.kelvane.com", std::nullopt, "store.kelvane.com"},
        {"https://store.kelvane.com/library/api/v1", "store.kelvane.com", std::nullopt},
        {"http://kelvane-dev.lan:3100", "staging", "kelvane-dev.lan:3100"},
        {"http://kelvane-dev.lan:3200/library/api/v1", "kelvane-dev.lan:3200", "staging"},
        {"http://localhost:3000", "local", "localhost:3000"},
        {"http://localhost:3000/", "localhost:3000", "localhost:3000"},
        {"http://127.0.0.1:3200/library/api/v1", "127.0.0.1:3200", "local"},
        {"http://localhost:3200/library/api/v1", "localhost:3200", "localhost:3200"},
        {"plain", "plain", "plain"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(store_name(c.address), c.store);
        EXPECT_EQ(library_name(c.address), c.library);
    }
    // One dash stands for each replaced character, not each byte: the slash and the two-byte
    // letter give two dashes.
    EXPECT_EQ(file_tag("my host:80/\xC3\xA9x"), "my-host-80--x");
}

TEST(Servers, Labels) {
    const std::string lib = "https://store.kelvane.com/library/api/v1";
    EXPECT_EQ(label_for("https://store.kelvane.com", lib), std::nullopt);
    EXPECT_EQ(label_for("http://kelvane-dev.lan:3100", lib), "STAGING");
    EXPECT_EQ(label_for("https://store.kelvane.com", "http://127.0.0.1:3200/library/api/v1"),
              "LOCAL");
    // Only ASCII letters are raised; the accented one keeps its bytes.
    EXPECT_EQ(label_for("http://h\xC3\xA9:1", lib), "H\xC3\xA9:1");
}

TEST(Servers, LibraryAddressFollowsTheAccountsStore) {
    ScopedEnv env("KELVANE_LIBRARY_URL", std::nullopt);
    // Compared with the account's own store rather than a fixed address, so the check doesn't
    // depend on which store the process uses.
    EXPECT_EQ(library::library_url(), account::Account::global()->store() + "/library/api/v1");
    ScopedEnv set("KELVANE_LIBRARY_URL", " http://127.0.0.1:3200/library/api/v1/ ");
    EXPECT_EQ(library::library_url(), "http://127.0.0.1:3200/library/api/v1");
    // The tag is found only because the trailing slash was removed; with it, the address would
    // match no known library.
    EXPECT_EQ(library_tag(), "local");
}

} // namespace
} // namespace kelplugin::servers
