// The publish job against the fake library service: each refusal it makes
// itself, in its order, and a clean publication recorded in the index.

#include "kelplugin/editor/share_card.hpp"
#include "kelplugin/library/index.hpp"
#include "rovivev/patch/patch.hpp"
#include "support.hpp"

#include <gtest/gtest.h>

#include <fstream>

namespace {

namespace fs = std::filesystem;
namespace lib = kelplugin::library;
namespace share = kelplugin::editor::share_card;
using kel_test::Answer;
using library_test::Service;

// The origin given in the clavia case. The table in the fixture's constructor lists the same
// digest, and that match is what gets the patch refused.
const std::string digest(64, 'a');
// The account is "u1". Whether a module belongs to it depends on the author id that owner()
// writes.
const std::string me_ok = R"({"id":"u1","can_share":true})";

std::string owner(std::string_view author) {
    return R"({"item":{"id":"f1","kind":"faust","name":"Grain","author":{"id":")" +
           std::string(author) + R"(","artist":"Bo"},"page":"/library/items/grain"}})";
}
// One version, always number 2, so a poll for it goes to items/f1/versions/2. The hash is compared
// with that of the local source.
std::string item_with(std::string_view hash, std::string_view status) {
    return R"({"id":"f1","name":"Grain","versions":[{"number":2,"changelog":"","status":")" +
           std::string(status) + R"(","created_at":"","source_hash":")" + std::string(hash) +
           R"("}]})";
}

class Publish : public testing::Test {
protected:
    Publish() : data_env("KELVANE_DATA_DIR", dir.path().string()) {
        // The client is made when publish() asks for it, and `current` is read at that moment. A
        // test can therefore point it at another service after the fixture is built.
        options.make_client = [this](lib::Options o) {
            // The wait between two polls only counts, so the tests take no real time and can tell
            // that a wait took place.
            o.sleep = [this](std::chrono::milliseconds) { ++sleeps; };
            return lib::Library::make(current->base(), "tok", std::move(o));
        };
        // Static, so that the table is still there after the constructor if `options.clavias` only
        // refers to it.
        static constexpr std::string_view table[] = {
            "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"};
        options.clavias = table;
    }
    // A saved patch; with a Faust module when `faust` is given.
    lib::Result<lib::SharedItem> run(std::optional<std::string> origin = std::nullopt,
                                     bool faust = true) {
        // The patch goes into the job as text, and nothing is written at its path. The file name
        // is the one place where run() gives the name "Warm Pad".
        rovivev::patch::Patch patch;
        patch.type = "Pad";
        if (faust) {
            rovivev::patch::ModuleInst m;
            // The same name appears in the request modules/faust/Grain and in the file Grain.dsp
            // that source() writes, so the three must change together.
            m.kind = "faust/Grain";
            patch.modules.push_back(m);
        }
        lib::ShareJob job;
        job.path = dir.path() / "Warm Pad.json";
        job.text = patch.to_json();
        job.origin = std::move(origin);
        job.choice.licence = "CC-BY-4.0";
        return share::publish(std::nullopt, job, progress, options);
    }
    // The folder follows from the data directory that the fixture sets, so sources land in the
    // temporary folder.
    fs::path modules() const { return lib::Places::current()->module_folder; }
    void source(std::string_view text) {
        fs::create_directories(modules());
        std::ofstream(modules() / "Grain.dsp") << text;
    }

    kel_test::TempDir dir;
    kel_test::ScopedEnv data_env;
    Service service;
    Service* current = &service;
    share::PublishOptions options;
    lib::Progress progress;
    int sleeps = 0;
};

TEST_F(Publish, RefusalsOfItsOwn) {
    const std::string src = "process = _;";
    struct Case {
        const char* what;
        // Called inside the loop, not while the table is built, so that the answers go to the
        // service `current` points to by then.
        std::function<void()> serve;
        bool with_source;
        std::optional<std::string> origin;
        std::string code;
    };
    const std::vector<Case> cases = {
        {"clavia", [] {}, true, digest, "clavia"},
        {"no source",
         [&] { current->on("me", Answer::json(200, me_ok)); },
         false,
         {},
         "missing_source"},
        {"unpublished",
         [&] {
             current->on("me", Answer::json(200, me_ok));
             current->on("modules/faust/Grain", Answer::json(404, "{}"));
         },
         true,
         {},
         "module_unpublished"},
        {"taken",
         [&] {
             // The author is "u9" while the account is "u1". The hash differs as well, and the
             // code expected is still `module_taken`: who owns the module is decided before its
             // source is compared.
             current->on("me", Answer::json(200, me_ok));
             current->on("modules/faust/Grain", Answer::json(200, owner("u9")));
             current->on("items/f1", Answer::json(200, item_with("0000000000000000", "published")));
         },
         true,
         {},
         "module_taken"},
        {"changed",
         [&] {
             // Only the author differs from the case above. Now the module is the user's own, so
             // the differing hash is what gets it refused.
             current->on("me", Answer::json(200, me_ok));
             current->on("modules/faust/Grain", Answer::json(200, owner("u1")));
             current->on("items/f1", Answer::json(200, item_with("0000000000000000", "published")));
         },
         true,
         {},
         "module_changed"},
        {"cannot share",
         [&] {
             // Here the code comes from the service's answer and is passed on as it is, not chosen
             // by the publish job.
             current->on(
                 "me",
                 Answer::json(200,
                              R"({"id":"u1","can_share":false,)"
                              R"("reason":{"code":"no_artist_name","message":"Name yourself"}})"));
         },
         true,
         {},
         "no_artist_name"},
    };
    for (const Case& c : cases) {
        // A new service for each case, so that neither answers nor the count of requests carry
        // over.
        Service fresh;
        current = &fresh;
        if (c.with_source) {
            source(src);
        } else {
            // The folder is shared by all cases, and the one before left its source there.
            // Removing a file that doesn't exist is no error.
            fs::remove(modules() / "Grain.dsp");
        }
        c.serve();
        auto r = run(c.origin);
        ASSERT_FALSE(r) << c.what;
        EXPECT_TRUE(r.error().refused_with(c.code)) << c.what << ": " << r.error().text();
        if (c.code == "clavia") {
            // The digest alone decides, so the refusal must come before even the account is asked
            // for.
            EXPECT_EQ(current->hits(), 0u) << "nothing is asked for a clavia patch";
        }
        if (c.code == "module_unpublished") {
            EXPECT_NE(r.error().text().find("Grain.dsp"), std::string::npos);
        }
    }
}

TEST_F(Publish, WaitsForTheChecksThenUploadsAndRecords) {
    const std::string src = "process = _;";
    source(src);
    current->on("me", Answer::json(200, me_ok));
    current->on("modules/faust/Grain", Answer::json(200, owner("u1")));
    // The hash is computed from the very source on disk, so the module counts as unchanged. Its
    // pending status is what makes the job wait instead of refusing.
    current->on("items/f1", Answer::json(200, item_with(lib::faust_hash(src), "pending")));
    // Two answers for one path, pending and then published, so the job has to ask again after a
    // wait before it may upload.
    current->on(
        "items/f1/versions/2",
        Answer::json(200, R"({"number":2,"changelog":"","status":"pending","created_at":""})"));
    current->on(
        "items/f1/versions/2",
        Answer::json(200, R"({"number":2,"changelog":"","status":"published","created_at":""})"));
    current->on("items",
                Answer::json(201, R"({"item":{"id":"p1","name":"Warm Pad","page":"/p/p1"},)"
                                  R"("version":{"number":1}})"));
    auto r = run();
    ASSERT_TRUE(r) << r.error().text();
    EXPECT_EQ(r->item.page, "/p/p1");
    EXPECT_GE(sleeps, 1) << "the check is polled";
    // The polling must not repeat the upload: the patch is sent once.
    EXPECT_EQ(current->requests("items").size(), 1u);
    // The index is read back from disk, so this checks what was written and not what the job holds
    // in memory.
    const auto index = lib::Index::read(lib::Places::current()->index_file);
    ASSERT_EQ(index.items.size(), 1u);
    EXPECT_TRUE(index.items[0].shared);
    EXPECT_EQ(progress.text, "Publishing “Warm Pad”…");
}

} // namespace
