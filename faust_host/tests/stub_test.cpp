// libfaust replaced by a small stand-in that counts what it is asked to do.

#include "temp_folder.hpp"

#include "faust_host/libfaust.hpp"
#include "faust_host/script.hpp"
#include "faust_host/source_checks.hpp"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

using namespace faust_host;
using faust_host::testing::TempFolder;
namespace fs = std::filesystem;

libfaust::Environment rooted_at(const fs::path& root) {
    libfaust::Environment env;
    env.var = [](const char*) { return std::nullopt; };
    env.roots = {root};
    return env;
}

struct Stub {
    TempFolder root;
    std::shared_ptr<libfaust::Faust> faust;
    void* handle = nullptr;

    Stub() {
        fs::create_directories(root.path() / "lib");
        fs::copy_file(FAUST_STUB, root.path() / "lib/libfaust.so.2");
        auto loaded = libfaust::Faust::load(rooted_at(root.path()));
        if (loaded)
            faust = loaded.value();
        handle = dlopen((root.path() / "lib/libfaust.so.2").c_str(), RTLD_NOW | RTLD_NOLOAD);
    }
    ~Stub() {
        if (handle)
            dlclose(handle);
    }
    template <class T> T& get(const char* name) { return *static_cast<T*>(dlsym(handle, name)); }
    int& mode() { return get<int>("stub_mode"); }
    std::atomic_int& counter(const char* name) { return get<std::atomic_int>(name); }
};

Stub& stub() {
    static Stub s;
    return s;
}

TEST(Stub, LoadsAndBinds) {
    ASSERT_TRUE(stub().faust);
    ASSERT_TRUE(stub().handle);
    EXPECT_EQ(stub().faust->version(), "0.0-stub");
    EXPECT_EQ(stub().faust->include(), stub().root.path() / "share/faust");
}

TEST(Stub, MissingEntryPointClosesTheLibrary) {
    TempFolder root;
    const fs::path lib = root.path() / "lib/libfaust.so.2";
    fs::create_directories(lib.parent_path());
    fs::copy_file(FAUST_STUB_INCOMPLETE, lib);
    auto r = libfaust::Faust::load(rooted_at(root.path()));
    ASSERT_FALSE(r);
    EXPECT_TRUE(r.error().starts_with(lib.string() + ": ")) << r.error();
    EXPECT_NE(r.error().find("computeCInterpreterDSPInstance"), std::string::npos) << r.error();
    EXPECT_EQ(dlopen(lib.c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr);
}

TEST(Stub, CompileOutcomes) {
    Stub& s = stub();
    ASSERT_TRUE(s.faust && s.handle);
    struct Case {
        int mode;
        std::string error;
    };
    const std::vector<Case> cases = {
        {1, "Faust couldn't compile it"},
        {2, std::string(4096, 'x')},
        {3, "Faust couldn't make an instance of it"},
    };
    for (const Case& c : cases) {
        s.mode() = c.mode;
        auto r = s.faust->compile("S", "process = _;", s.root.path());
        ASSERT_FALSE(r) << c.mode;
        EXPECT_EQ(r.error(), c.error);
    }
    s.mode() = 4;
    auto neg = s.faust->compile("S", "process = _;", s.root.path());
    ASSERT_TRUE(neg);
    EXPECT_EQ(neg->inputs, 0u);
    EXPECT_EQ(neg->outputs, 0u);
    ASSERT_EQ(neg->controls.size(), 1u);
    EXPECT_EQ(neg->controls[0].meta, (libfaust::Meta{{"unit", "x"}}));
    {
        std::lock_guard lock(libfaust::LOCK);
        s.faust->fn().delete_factory(neg->factory);
    }
    s.mode() = 0;
    EXPECT_EQ(s.counter("stub_factories").load(), 0);
    EXPECT_EQ(s.counter("stub_instances").load(), 0);
    EXPECT_EQ(s.counter("stub_bad_deletes").load(), 0);
}

TEST(Stub, WhatTheCompilerBuiltDecides) {
    Stub& s = stub();
    ASSERT_TRUE(s.faust && s.handle);
    struct Case {
        int mode;
        std::string error; // of the compile, or of making the kind
    };
    const std::vector<Case> cases = {
        {5, "soundfiles aren't supported"}, // reported by the C++ walk only
        {8, "soundfiles aren't supported"}, // reported by the description only
        {6, std::string(faust_host::outside_folders)},
        {7, "Faust didn't say which files it read"},
    };
    for (const Case& c : cases) {
        s.mode() = c.mode;
        auto program = s.faust->compile("S", "process = _;", s.root.path());
        if (!program) {
            EXPECT_EQ(program.error(), c.error) << c.mode;
            continue;
        }
        auto kind = script::Script::make(s.faust, std::move(*program), "S");
        ASSERT_FALSE(kind) << c.mode;
        EXPECT_EQ(kind.error(), c.error) << c.mode;
    }
    s.mode() = 0;
    auto plain = s.faust->compile("S", "process = _;", s.root.path());
    ASSERT_TRUE(plain) << plain.error();
    EXPECT_EQ(plain->soundfiles, 0u);
    {
        std::lock_guard lock(libfaust::LOCK);
        s.faust->fn().delete_factory(plain->factory);
    }
    EXPECT_EQ(s.counter("stub_factories").load(), 0);
    EXPECT_EQ(s.counter("stub_instances").load(), 0);
    EXPECT_EQ(s.counter("stub_bad_deletes").load(), 0);
}

TEST(Stub, ThreadsNeverOverlapInsideTheLibraryAndDeleteEverythingOnce) {
    Stub& s = stub();
    ASSERT_TRUE(s.faust && s.handle);
    s.mode() = 0;
    auto first = s.faust->compile("S", "process = _;", s.root.path());
    ASSERT_TRUE(first);
    auto kind = script::Script::make(s.faust, std::move(*first), "S");
    ASSERT_TRUE(kind) << kind.error();
    std::shared_ptr<const script::Script> shared = kind.value();

    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&s, shared] {
            for (int i = 0; i < 20; ++i) {
                auto p = s.faust->compile("S", "process = _;", s.root.path());
                if (p)
                    auto dropped = script::Script::make(s.faust, std::move(*p), "S");
                auto a = shared->create(rovivev::Context(48000.0f));
                auto b = shared->create(rovivev::Context(48000.0f));
            }
        });
    for (auto& t : threads)
        t.join();
    {
        auto m = shared->create(rovivev::Context(48000.0f));
        ASSERT_TRUE(m);
        shared.reset();
        kind = rovivev::fail(std::string()); // the kind's last share is the module's now
        std::array<float, 1> in{0.5f}, out{};
        m->set_param(0, 3.0f);
        m->tick(in, out, rovivev::Context(48000.0f));
        EXPECT_FLOAT_EQ(out[0], 1.5f);
        EXPECT_EQ(s.counter("stub_factories").load(), 1);
    }
    EXPECT_EQ(s.counter("stub_most_inside").load(), 1);
    EXPECT_EQ(s.counter("stub_factories").load(), 0);
    EXPECT_EQ(s.counter("stub_instances").load(), 0);
    EXPECT_EQ(s.counter("stub_bad_deletes").load(), 0);
}

} // namespace
