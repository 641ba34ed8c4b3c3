// The compile program's answer as the host reads it: every length it gives
// is checked against the bytes there.

#include "faust_host/compile_process.hpp"

#include <gtest/gtest.h>

namespace {

using namespace faust_host::compiler;

TEST(CompileReply, AnswersReadBack) {
    const Answer compiled{Reply{"bit\ncode 7\n", "{\"x\": 1}"},
                          std::vector<std::string>{"/a/b.lib", "c d.lib"}};
    auto back = decode(encode(compiled));
    ASSERT_TRUE(back && back->outcome);
    EXPECT_EQ(back->outcome->bitcode, "bit\ncode 7\n");
    EXPECT_EQ(back->outcome->description, "{\"x\": 1}");
    EXPECT_EQ(back->reached, compiled.reached);

    const Answer refused{rovivev::fail(std::string("line 2: no")), std::nullopt};
    back = decode(encode(refused));
    ASSERT_TRUE(back);
    ASSERT_FALSE(back->outcome);
    EXPECT_EQ(back->outcome.error(), "line 2: no");
    EXPECT_FALSE(back->reached);
}

TEST(CompileReply, WhatIsntAnAnswerIsNone) {
    const std::string head = "kel_faust_compile 1\n";
    for (const std::string& text : {
             std::string(),
             std::string("kel_faust_compile 2\nbitcode 0\n"),
             head,                                     // no bitcode
             head + "bitcode 5\nabcd",                 // cut short
             head + "bitcode 18446744073709551616\nx", // past the widest length
             head + "bitcode +1\nx",
             head + "bitcode 1x\nx",
             head + "bitcode \nx",
             head + "bitcode 1",
             head + "other 1\nx",
             head + "description 2\n{}",
         })
        EXPECT_FALSE(decode(text)) << ::testing::PrintToString(text);
    EXPECT_TRUE(decode(head + "bitcode 0\n"));
}

} // namespace
