/*
 * Checks the two stages a module's menu goes through: read_menu turns JSON text into entries, then
 * tidy and offers work on entry lists, submenus included. A text that can't be read gives an empty
 * list and no error, so refused and empty menus look the same to the caller.
 */
#include "native_host/menu.hpp"

#include <gtest/gtest.h>

namespace native_host {
namespace {

MenuEntry item(std::string text) {
    MenuEntry e;
    e.kind = "item";
    e.text = std::move(text);
    return e;
}

TEST(Menu, TextsThatGiveNoEntries) {
    // One bad entry discards the whole list: the fifth text holds a good item after one without a
    // kind and still gives nothing. The id 4294967296 is one more than 32 bits can hold.
    for (const char* text : {
             "",
             "[]",
             "null",
             "{}",
             R"([{"text": "x"}, {"kind": "item", "text": "A"}])",
             R"([{"kind": "item"}] x)",
             R"([{"kind": "item", "id": 4294967296}])",
             R"([{"kind": "item", "id": -1}])",
             R"([{"kind": "item", "id": 1.5}])",
             R"([{"kind": "item", "text": null}])",
             R"([{"kind": "item", "checked": 1}])",
             R"([{"kind": "item", "kind": "label"}])",
             R"([{"kind": "item", "items": {}}])",
         })
        EXPECT_TRUE(read_menu(text).empty()) << text;
}

TEST(Menu, EntriesRead) {
    // The third entry gives its values by position: the third lands in text, the fourth in right,
    // the null leaves items unset and the last sets disabled. The unknown member "other" is
    // skipped.
    auto entries = read_menu(R"([{"kind": "item", "text": "Reverse", "id": 3, "checked": true,
        "other": [1, 2]}, {"kind": "slider", "text": "Mix", "id": 4294967295, "value": 0.25},
        ["item", 7, "Mode", "M", false, 0, null, true],
        {"kind": "item", "text": "Sub", "items": [{"kind": "label", "text": "L"}]}] )");
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0].id, 3u);
    EXPECT_TRUE(entries[0].checked);
    EXPECT_EQ(entries[1].kind, "slider");
    EXPECT_EQ(entries[1].id, 4294967295u);
    EXPECT_EQ(entries[1].value, 0.25f);
    EXPECT_EQ(entries[2].text, "Mode");
    EXPECT_EQ(entries[2].right, "M");
    EXPECT_FALSE(entries[2].items);
    EXPECT_TRUE(entries[2].disabled);
    ASSERT_TRUE(entries[3].items);
    EXPECT_EQ((*entries[3].items)[0].text, "L");
    // Bytes after a NUL are not read.
    EXPECT_EQ(read_menu(std::string_view("[]\0garbage", 10)).size(), 0u);
    // An empty result above could also mean a refusal; the one entry here shows that the text
    // before the NUL was read. The explicit length carries the NUL into the string.
    EXPECT_EQ(read_menu(std::string("[{\"kind\":\"item\"}]\0x", 19)).size(), 1u);
}

TEST(Menu, NestingStopsAtTheReadersDepth) {
    auto nested = [](int levels) {
        std::string text = "[";
        for (int i = 0; i < levels; ++i)
            text += R"({"kind": "item", "items": [)";
        for (int i = 0; i < levels; ++i)
            text += "]}";
        return text + "]";
    };
    // The top list and two per level: 127 arrays and objects read, 129 don't.
    EXPECT_EQ(read_menu(nested(63)).size(), 1u);
    EXPECT_TRUE(read_menu(nested(64)).empty());
}

TEST(Menu, TidyingAndOffers) {
    MenuEntry sep;
    sep.kind = "separator";
    MenuEntry sub = item("Sub");
    sub.items = std::vector<MenuEntry>{sep, item("In"), sep, sep};
    // Separators at either end go and a run shrinks to one, leaving A, separator, Sub. The same
    // happens inside Sub, where just In remains.
    auto tidied = tidy({sep, sep, item("A"), sep, sep, sub, sep});
    ASSERT_EQ(tidied.size(), 3u);
    EXPECT_EQ(tidied[0].text, "A");
    EXPECT_EQ(tidied[1].kind, "separator");
    ASSERT_EQ(tidied[2].items->size(), 1u);

    MenuEntry empty_sub = item("Mode");
    empty_sub.items = std::vector<MenuEntry>{};
    MenuEntry label;
    label.kind = "label";
    MenuEntry toggle;
    toggle.kind = "toggle";
    // An item whose submenu is present but empty offers nothing, whereas the same item without a
    // submenu does. A nested usable item is enough, as deep shows.
    EXPECT_FALSE(offers({empty_sub, label, toggle, sep}));
    EXPECT_TRUE(offers({item("Mode")}));
    MenuEntry slider;
    slider.kind = "slider";
    EXPECT_TRUE(offers({slider}));
    MenuEntry deep = item("Deep");
    deep.items = std::vector<MenuEntry>{empty_sub, item("X")};
    EXPECT_TRUE(offers({deep}));
}

} // namespace
} // namespace native_host
