// The compile program's answer as the host reads it: every length it gives
// is checked against the bytes there.

#include "faust_host/compile_process.hpp"

#include <gtest/gtest.h>

namespace {

using namespace faust_host::compiler;

TEST(CompileReply, AnswersReadBack) {
    // The fourth number is negative and the fifth is the largest 64-bit value, so both the sign
    // and the full width have to survive the text form.
    const Instance instance{2, 1, 12, -2147483647, UINT64_MAX};
    // The bitcode holds line breaks and ends in "code 7" and a newline, much like the head of a
    // record. It comes back whole only if the reader goes by the byte count and not by line ends.
    const Answer compiled{Reply{"bit\ncode 7\n", "{\"x\": 1}", instance},
                          std::vector<std::string>{"/a/b.lib", "c d.lib"}};
    auto back = decode(encode(compiled));
    ASSERT_TRUE(back && back->outcome);
    EXPECT_EQ(back->outcome->bitcode, "bit\ncode 7\n");
    EXPECT_EQ(back->outcome->description, "{\"x\": 1}");
    EXPECT_EQ(back->outcome->instance, instance);
    EXPECT_EQ(back->reached, compiled.reached);

    // A refusal is still a readable answer: decode succeeds and the error sits inside outcome. The
    // absent list of files has to come back absent, not as an empty list.
    const Answer refused{rovivev::fail(std::string("line 2: no")), std::nullopt};
    back = decode(encode(refused));
    ASSERT_TRUE(back);
    ASSERT_FALSE(back->outcome);
    EXPECT_EQ(back->outcome.error(), "line 2: no");
    EXPECT_FALSE(back->reached);
}

TEST(CompileReply, WhatIsntAnAnswerIsNone) {
    const std::string head = "kel_faust_compile 1\n";
    const std::string instance = "inputs 1 outputs 2 int_heap 3 real_heap 4 memory 5";
    // Writes the true byte count, here "instance 50" for the 50 bytes of the text above, with
    // nothing after the bytes. The records below built with it are therefore refused for what they
    // say, not for their length.
    const auto record = [](const std::string& word, const std::string& bytes) {
        return word + " " + std::to_string(bytes.size()) + "\n" + bytes;
    };
    // Each of these must give no answer at all, which is different from an answer that carries a
    // refusal. In the one cut short, the count promises 5 bytes and 4 are there.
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
             head + "bitcode 0\n", // what one instance needs isn't said
             head + record("instance", instance),
             // The instance's record: five words, each with a whole number.
             head + record("instance", "inputs 1 outputs 2 int_heap 3 real_heap 4") + "bitcode 0\n",
             head + record("instance", instance + " ") + "bitcode 0\n",
             head + record("instance", instance + " more 6") + "bitcode 0\n",
             head + record("instance", "outputs 2 inputs 1 int_heap 3 real_heap 4 memory 5") +
                 "bitcode 0\n",
             head + record("instance", "inputs -1 outputs 2 int_heap 3 real_heap 4 memory 5") +
                 "bitcode 0\n",
             head + record("instance", "inputs 1 outputs 2 int_heap 3 real_heap 4x memory 5") +
                 "bitcode 0\n",
             head + record("instance", "inputs 1  outputs 2 int_heap 3 real_heap 4 memory 5") +
                 "bitcode 0\n",
         })
        EXPECT_FALSE(decode(text)) << ::testing::PrintToString(text);
    // The same head and records in their accepted form, where a length of 0 is valid. The five
    // numbers differ, so two members swapped while reading would show.
    auto read = decode(head + record("instance", instance) + "bitcode 0\n");
    ASSERT_TRUE(read && read->outcome);
    EXPECT_EQ(read->outcome->instance, (Instance{1, 2, 3, 4, 5}));
}

} // namespace
