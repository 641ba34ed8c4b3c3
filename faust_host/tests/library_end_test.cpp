// The end of a process that has libfaust open, as a host that quits ends it
// (exit, with the library still loaded): a compile thread may be inside the
// library making a script's instance, and calls may come after the end.

#include "stub_fixture.hpp"

#include "faust_host/libfaust.hpp"
#include "faust_host/script.hpp"

#include "kel_testing/wait.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

namespace {

using namespace faust_host;
using faust_host::testing::in_mode;
using faust_host::testing::stub;
using faust_host::testing::Stub;

// A compile whose instance (mode 22) holds its thread inside the stand-in
// until the exit handlers have begun and the main thread waits; should the
// library be torn down with the thread inside, the stand-in ends the process
// with status 86.
void exit_while_a_thread_makes_an_instance() {
    const auto faust = stub().faust;
    if (!faust)
        std::_Exit(2);
    const auto folder = stub().root.path();
    std::thread([faust, folder] { (void)faust->compile("Held", in_mode(22), folder); }).detach();
    if (!kel_testing::wait_until([] { return stub().counter("stub_held").load() == 1; }))
        std::_Exit(3);
    std::exit(0);
}

TEST(LibraryEnd, AnExitWaitsForTheThreadInsideTheLibrary) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(exit_while_a_thread_makes_an_instance(), ::testing::ExitedWithCode(0), "");
}

// Once closed, the library is asked for nothing: no instance is made, and
// what a kind and its modules would delete goes with the process.
void calls_after_the_end() {
    Stub& s = stub();
    if (!s.faust)
        std::_Exit(2);
    auto program = s.faust->compile("S", in_mode(0), s.root.path());
    if (!program)
        std::_Exit(3);
    auto made = script::Script::make(s.faust, std::move(*program), "S");
    if (!made)
        std::_Exit(4);
    std::shared_ptr<script::Script> kind = std::move(made.value());
    rovivev::module::Box module = kind->create(rovivev::Context(48000.0f));
    if (!module || !libfaust::close())
        std::_Exit(5);
    auto late = kind->try_create(rovivev::Context(48000.0f));
    if (late || late.error() != libfaust::ending)
        std::_Exit(6);
    const int factories = s.counter("stub_factories").load();
    const int instances = s.counter("stub_instances").load();
    module = nullptr;
    kind = nullptr;
    const bool untouched = s.counter("stub_factories").load() == factories &&
                           s.counter("stub_instances").load() == instances &&
                           s.counter("stub_bad_deletes").load() == 0;
    std::_Exit(untouched ? 0 : 7);
}

TEST(LibraryEnd, CallsAfterTheEndAskNothingOfIt) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(calls_after_the_end(), ::testing::ExitedWithCode(0), "");
}

} // namespace
