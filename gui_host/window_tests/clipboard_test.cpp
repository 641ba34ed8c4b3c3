// The system clipboard against other programs on the test's X display: xclip
// reads what the window copies, and owns the texts and pictures that a paste
// reads.
#include "gui_host/editor/clipboard.hpp"

#include "xclip.hpp"

#include "kel_testing/silent_owner.hpp"
#include "kel_testing/threads.hpp"
#include "kel_testing/wait.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

using namespace gui_host::editor;
using window_tests::xclip_in;
using window_tests::xclip_out;
using namespace std::chrono_literals;

// Puts `bytes` on the clipboard through xclip, as the target `type`; true
// once xclip serves them.
bool xclip_serves(const std::string& bytes, const std::string& type = "") {
    return xclip_in(bytes, type) &&
           kel_testing::wait_until([&] { return xclip_out("-selection clipboard") == bytes; });
}

std::optional<std::string> result_of(const std::shared_ptr<ClipboardRead>& read) {
    kel_testing::wait_until([&] { return read->result().has_value(); });
    return read->result();
}

std::string long_text(std::size_t at_least) {
    std::string text;
    for (int line = 0; text.size() < at_least; ++line)
        text += "Line " + std::to_string(line) + " of a long note.\n";
    return text;
}

struct Clipboard : ::testing::Test {
    void SetUp() override {
        if (std::getenv("DISPLAY") == nullptr)
            GTEST_SKIP() << "no X display";
        if (std::system("command -v xclip >/dev/null") != 0)
            GTEST_SKIP() << "no xclip";
    }
};

// What the window copies is the clipboard's and the primary selection's text
// for other programs, whatever its size (past 256 KiB it goes piece by
// piece), as UTF-8 and, for a program that asks for it, as Latin-1.
TEST_F(Clipboard, OtherProgramsReadTheWindowsCopy) {
    const struct {
        const char* what;
        std::string text;
        std::string latin1;
    } cases[] = {
        {"a line", "copied", "copied"},
        {"accents and a sign Latin-1 lacks", "\xc3\xa9t\xc3\xa9 \xe2\x82\xac", "\xe9t\xe9 ?"},
        {"more than a million bytes", long_text(1'200'000), long_text(1'200'000)},
    };
    SystemClipboard clipboard;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        clipboard.own(std::make_shared<const std::string>(c.text));
        std::string got;
        EXPECT_TRUE(kel_testing::wait_until([&] {
            return (got = xclip_out("-selection clipboard")) == c.text;
        })) << got.size()
            << " bytes: " << got.substr(0, 80);
        EXPECT_TRUE(xclip_out("-selection primary") == c.text);
        EXPECT_TRUE(xclip_out("-selection clipboard -t STRING") == c.latin1);
    }
    const std::string targets = xclip_out("-selection clipboard -t TARGETS");
    EXPECT_NE(targets.find("UTF8_STRING"), std::string::npos) << targets;
}

// A paste takes only a text answer, UTF-8 or Latin-1 (given as UTF-8): a
// clipboard that holds a picture pastes nothing.
TEST_F(Clipboard, APasteTakesOnlyText) {
    const std::string png("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
    const struct {
        const char* what;
        std::string bytes;
        std::string type;
        std::string want;
    } cases[] = {
        {"UTF-8", "from xclip\n\xc3\xa9", "", "from xclip\n\xc3\xa9"},
        {"Latin-1", "\xe9t\xe9", "STRING", "\xc3\xa9t\xc3\xa9"},
        {"a picture", png, "image/png", ""},
        {"a long text", long_text(1'200'000), "", long_text(1'200'000)},
    };
    SystemClipboard clipboard;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(xclip_serves(c.bytes, c.type));
        const std::optional<std::string> got = result_of(clipboard.read(0, 20s));
        ASSERT_TRUE(got.has_value());
        EXPECT_TRUE(*got == c.want) << got->size() << " bytes: " << got->substr(0, 80);
    }
}

// The window's copy is what a paste reads until another program copies; the
// text still served when the clipboard closes is handed back only while both
// selections are still the window's.
TEST_F(Clipboard, TheCopyIsTheClipboardsTextUntilAnotherProgramCopies) {
    {
        SystemClipboard clipboard;
        clipboard.own(std::make_shared<const std::string>("mine"));
        EXPECT_EQ(result_of(clipboard.read(0, 20s)), "mine");
        ASSERT_TRUE(xclip_serves("theirs"));
        EXPECT_EQ(result_of(clipboard.read(0, 20s)), "theirs");
        EXPECT_EQ(clipboard.close(), nullptr);
    }
    SystemClipboard clipboard;
    clipboard.own(std::make_shared<const std::string>("kept"));
    ASSERT_TRUE(
        kel_testing::wait_until([&] { return xclip_out("-selection clipboard") == "kept"; }));
    const std::shared_ptr<const std::string> kept = clipboard.close();
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(*kept, "kept");
    EXPECT_EQ(clipboard.close(), nullptr);
}

// The clipboard's thread ends when it closes, however long a read of an owner
// that never answers would still wait: the read ends then, with no text. A closed clipboard reads
// nothing and serves nothing.
TEST_F(Clipboard, ItsThreadEndsWithIt) {
    ASSERT_EQ(kel_testing::threads_named(SystemClipboard::thread_name), 0);
    const kel_testing::SilentClipboardOwner silent;
    ASSERT_TRUE(silent.owns());
    auto clipboard = std::make_unique<SystemClipboard>();
    const std::shared_ptr<ClipboardRead> waiting = clipboard->read(0, 600s);
    EXPECT_TRUE(kel_testing::wait_until(
        [] { return kel_testing::threads_named(SystemClipboard::thread_name) == 1; }));
    EXPECT_EQ(clipboard->close(), nullptr);
    EXPECT_EQ(waiting->result(), "");
    EXPECT_EQ(kel_testing::threads_named(SystemClipboard::thread_name), 0);
    EXPECT_EQ(clipboard->read(0, 600s)->result(), "");
    clipboard->own(std::make_shared<const std::string>("after"));
    EXPECT_EQ(kel_testing::threads_named(SystemClipboard::thread_name), 0);

    // Left to its destructor, the same.
    clipboard = std::make_unique<SystemClipboard>();
    const std::shared_ptr<ClipboardRead> dropped = clipboard->read(0, 600s);
    clipboard.reset();
    EXPECT_EQ(dropped->result(), "");
    EXPECT_EQ(kel_testing::threads_named(SystemClipboard::thread_name), 0);
}

} // namespace
