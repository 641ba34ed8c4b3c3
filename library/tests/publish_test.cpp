/*
 * Checks publishing: the upload of a patch, and the wait until the library has checked a module
 * version. The upload tests take the recorded request apart with parts_of and compare each part's
 * name, type and bytes. The waiting tests register one or more answers for the version's address
 * and count how often the client asks and sleeps. Most of them count sleeps without waiting, and
 * the last one stops a client that really waits.
 */
#include "kel_testing/wait.hpp"
#include "support.hpp"

#include <gtest/gtest.h>

namespace {

using namespace library_test;
using kel_test::Answer;

struct Part {
    std::string name;
    // Empty when the part has no file name, which is how the meta part differs from the file
    // parts.
    std::optional<std::string> file_name;
    std::string type;
    std::string data;
};

// The parts of a recorded multipart body.
std::vector<Part> parts_of(const kel_test::Recorded& r) {
    std::string type = r.header("Content-Type").value_or("");
    // The 9 is the length of "boundary=". In the body each delimiter is the boundary with two
    // dashes in front.
    std::string boundary = "--" + type.substr(type.find("boundary=") + 9);
    std::vector<Part> out;
    std::size_t at = r.body.find(boundary);
    while (at != std::string::npos) {
        at += boundary.size();
        // Two more dashes straight after the delimiter mark the end of the body.
        if (r.body.compare(at, 2, "--") == 0)
            break;
        at += 2; // CRLF
        std::size_t head_end = r.body.find("\r\n\r\n", at);
        std::string head = r.body.substr(at, head_end - at);
        // The CRLF before a delimiter belongs to the delimiter, so it's searched for together with
        // it and stays out of the part's data.
        std::size_t next = r.body.find("\r\n" + boundary, head_end);
        Part p;
        // The blank line between head and data is four bytes long, hence the 4 at both places.
        p.data = r.body.substr(head_end + 4, next - head_end - 4);
        // Takes the first quoted value after key=. The text name=" also occurs inside filename=",
        // so this relies on name coming first in the head.
        auto value = [&](const std::string& key) -> std::optional<std::string> {
            std::size_t k = head.find(key + "=\"");
            if (k == std::string::npos)
                return std::nullopt;
            k += key.size() + 2;
            return head.substr(k, head.find('"', k) - k);
        };
        p.name = value("name").value_or("");
        p.file_name = value("filename");
        std::size_t t = head.find("Content-Type: ");
        // The head was cut before its last CRLF, so a type on the last line has no line end to
        // find. The count is then huge, and substr stops at the end of the head.
        if (t != std::string::npos)
            p.type = head.substr(t + 14, head.find("\r\n", t) - t - 14);
        out.push_back(std::move(p));
        // Steps over the CRLF alone, so the loop starts at the delimiter again.
        at = next + 2;
    }
    return out;
}

const std::string answer = R"({"item":{"id":"i1","name":"Pad"},"version":{"number":3}})";

TEST(Share, NewItemWithTablesAndPicture) {
    Service service;
    service.on("items", Answer::json(201, answer));
    lib::Upload up;
    up.name = "Warm Pad";
    up.type = "Pad";
    up.licence = "cc-by";
    up.changelog = "first";
    up.patch = R"({"name":"Warm Pad"})";
    up.tables = {{"a.wav", "AAA"}, {"b.wav", "BB"}, {"c.wav", "C"}};
    up.requirements = {{"faust/Moog", "00ff"}};
    up.picture = "\x89PNG";
    auto shared = service.client("tok").share(up);
    ASSERT_TRUE(shared) << shared.error().text();
    EXPECT_EQ(shared->version, 3u);
    EXPECT_EQ(shared->item.id, "i1");

    auto seen = service.requests("items");
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].method, "POST");
    EXPECT_EQ(seen[0].header("Authorization"), "Bearer tok");
    auto parts = parts_of(seen[0]);
    // One meta part, one patch, three tables and one picture, in that order.
    ASSERT_EQ(parts.size(), 6u);
    EXPECT_EQ(parts[0].name, "meta");
    EXPECT_FALSE(parts[0].file_name);
    EXPECT_EQ(parts[0].type, "application/json");
    // The meta text is compared byte for byte, so its keys have to come in alphabetical order and
    // fields that aren't set have to be absent.
    EXPECT_EQ(parts[0].data,
              R"({"changelog":"first","kind":"patch","licence":"cc-by","name":"Warm Pad",)"
              R"("requires":[{"module":"faust/Moog","source_hash":"00ff"}],"type":"Pad"})");
    EXPECT_EQ(parts[1].name, "patch");
    // The file name is made from the upload's name, not from the patch's text.
    EXPECT_EQ(parts[1].file_name, "Warm Pad.json");
    EXPECT_EQ(parts[1].data, up.patch);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(parts[2 + i].name, "table");
        EXPECT_EQ(parts[2 + i].file_name, up.tables[i].first);
        EXPECT_EQ(parts[2 + i].type, "audio/wav");
        EXPECT_EQ(parts[2 + i].data, up.tables[i].second);
    }
    EXPECT_EQ(parts[5].file_name, "picture.png");
    EXPECT_EQ(parts[5].type, "image/png");
}

TEST(Share, NewVersionSendsTwoParts) {
    Service service;
    service.on("items/ab-1/versions", Answer::json(200, answer));
    lib::Upload up;
    up.name = "P";
    up.type = "Bass";
    up.changelog = "louder";
    // Setting the item turns the upload into a new version of it, sent to that item's address. The
    // name is set above but doesn't appear in the meta below, and the patch part is sent even
    // though it's empty.
    up.item = "ab-1";
    ASSERT_TRUE(service.client("tok").share(up));
    auto parts = parts_of(service.requests("items/ab-1/versions").at(0));
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[0].data, R"({"changelog":"louder","kind":"patch","type":"Bass"})");
}

TEST(Share, RefusedBeforeSending) {
    Service service;
    lib::Upload up;
    // The token is checked first. After that the id is, because it becomes part of the address: a
    // slash or a length of 65 is refused with nothing sent.
    EXPECT_EQ(service.client().share(up).error().kind, lib::Error::Kind::signed_out);
    up.item = "a/b";
    EXPECT_EQ(service.client("tok").share(up).error().kind, lib::Error::Kind::unreadable);
    up.item = std::string(65, 'a');
    EXPECT_EQ(service.client("tok").share(up).error().kind, lib::Error::Kind::unreadable);
    EXPECT_EQ(service.hits(), 0u);
}

TEST(Share, AnswerWithoutVersion) {
    Log log;
    Service service;
    service.on("items", Answer::json(201, R"({"item":{"id":"i1"}})"));
    // The upload itself goes through with a 201, but without a version number the caller can't
    // tell what was published, so it's an error and one warning is logged.
    EXPECT_EQ(service.client("tok").share({}).error().kind, lib::Error::Kind::unreadable);
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_TRUE(log.lines()[0].starts_with("Warning: The library's answer didn't read: "));
}

// A service and a client whose sleep is replaced by a counter, so hundreds of polls take no real
// time. The sleep captures this, so the object has to outlive its clients.
struct Checked {
    Service service;
    int sleeps = 0;
    lib::Library client() {
        lib::Options options;
        options.sleep = [this](std::chrono::milliseconds d) {
            EXPECT_EQ(d.count(), 500);
            ++sleeps;
        };
        return service.client(std::nullopt, std::move(options));
    }
    std::size_t polls() const { return service.requests("items/ab/versions/2").size(); }
};

TEST(Checked, PollsUntilPublished) {
    Checked c;
    // The answers are given out in the order they were registered. A missing status and an empty
    // one both mean "not yet", so three polls need two sleeps between them.
    c.service.on("items/ab/versions/2", Answer::json(200, R"({"number":2})"));
    c.service.on("items/ab/versions/2", Answer::json(200, R"({"number":2,"status":""})"));
    c.service.on("items/ab/versions/2", Answer::json(200, R"({"number":2,"status":"published"})"));
    EXPECT_TRUE(c.client().checked("ab", 2, "Moog"));
    EXPECT_EQ(c.polls(), 3u);
    EXPECT_EQ(c.sleeps, 2);
}

TEST(Checked, Failed) {
    struct Case {
        const char* report;
        const char* message;
    };
    // The reason is taken from the report when that is an object with a message. A plain string or
    // null gives the same sentence with nothing after the colon.
    for (const Case& k :
         {Case{R"({"message":"too loud"})", "Moog didn't pass the library's check: too loud"},
          Case{R"("plain")", "Moog didn't pass the library's check: "},
          Case{"null", "Moog didn't pass the library's check: "}}) {
        Checked c;
        c.service.on("items/ab/versions/2",
                     Answer::json(200, std::string(R"({"number":2,"status":"failed","report":)") +
                                           k.report + "}"));
        EXPECT_EQ(c.client().checked("ab", 2, "Moog").error(),
                  lib::Error::refused("module_failed", k.message));
    }
}

TEST(Checked, GivesUpAfter120Polls) {
    Checked c;
    // A single registered answer is repeated for each poll. The client sleeps after the last one
    // as well, so giving up takes 120 times 500 ms, about a minute.
    c.service.on("items/ab/versions/2", Answer::json(200, R"({"number":2,"status":"queued"})"));
    EXPECT_EQ(c.client().checked("ab", 2, "Moog").error(),
              lib::Error::refused("module_pending",
                                  "Moog is still being checked. Publish again in a minute."));
    EXPECT_EQ(c.polls(), 120u);
    EXPECT_EQ(c.sleeps, 120);
}

TEST(Checked, EndsOnErrorsAndBadIds) {
    Checked c;
    // The id is checked before the first request, since it goes into the address.
    EXPECT_EQ(c.client().checked("a/b", 2, "Moog").error().kind, lib::Error::Kind::unreadable);
    EXPECT_EQ(c.service.hits(), 0u);
    c.service.on("items/ab/versions/2", Answer::json(401, "{}"));
    // An error answer ends the wait at once, unlike a version that is still queued.
    EXPECT_EQ(c.client().checked("ab", 2, "Moog").error().kind, lib::Error::Kind::signed_out);
    EXPECT_EQ(c.polls(), 1u);
}

TEST(Checked, StopsWhenItsOwnerGoes) {
    Service service;
    service.on("items/ab/versions/2", Answer::json(200, R"({"number":2})"));
    std::stop_source owner;
    lib::Options options;
    // No sleep is set here, so the client's own wait runs, and the token has to end it.
    options.stop = owner.get_token();
    auto client = service.client(std::nullopt, options);
    // The owner goes once the first check has been asked, while the client waits to ask again.
    std::thread gone([&] {
        kel_testing::wait_until([&] { return !service.requests("items/ab/versions/2").empty(); });
        owner.request_stop();
    });
    auto r = client.checked("ab", 2, "Moog");
    // Joined before any check, because the thread uses the service and the stop source, which are
    // locals of this test.
    gone.join();
    EXPECT_EQ(r.error().kind, lib::Error::Kind::unreachable);
    // One more poll may slip out between the first request being recorded and the stop being
    // noticed.
    EXPECT_LE(service.requests("items/ab/versions/2").size(), 2u);
}

} // namespace
