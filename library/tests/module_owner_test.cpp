// Asking which item publishes a module: the kind's name is one path segment
// whatever it holds, and the answer's status decides the outcome.

#include "support.hpp"

#include <gtest/gtest.h>

namespace {

using namespace library_test;
using kel_test::Answer;
using Kind = lib::Error::Kind;

const std::string owner = R"({"item":{"id":"f1","kind":"faust","slug":"grain","name":"Grain",)"
                          R"("author":{"id":"u1","artist":"Ann"},"tags":[],"licence":"cc-by",)"
                          R"("downloads":3,"page":"/library/items/grain"}})";

// Everything after the first slash is encoded as one segment. The slash in "50%/x" becomes %2F,
// the letters, digits and -._~ stay as they are, and ü is written as its two UTF-8 bytes, %C3%BC.
TEST(ModuleOwner, NameIsOneEncodedSegment) {
    struct Case {
        std::string kind;
        std::string path;
    };
    const Case cases[] = {
        {"faust/Grain", "modules/faust/Grain"},
        {"faust/a b?c#d", "modules/faust/a%20b%3Fc%23d"},
        {"faust/50%/x", "modules/faust/50%25%2Fx"},
        {"faust/k-1.2_~", "modules/faust/k-1.2_~"},
        {"faust/\xC3\xBC+&=", "modules/faust/%C3%BC%2B%26%3D"},
    };
    for (const Case& c : cases) {
        Service service;
        service.on(c.path, Answer::json(200, owner));
        auto found = service.client("tok").module_owner(c.kind);
        ASSERT_TRUE(found) << c.kind << ": " << found.error().text();
        // There are two layers: the outer result says whether the question was answered, the inner
        // optional whether an item publishes the module.
        ASSERT_TRUE(found->has_value()) << c.kind;
        EXPECT_EQ((*found)->name, "Grain");
        auto asked = service.requests(c.path);
        ASSERT_EQ(asked.size(), 1u) << c.kind;
        EXPECT_EQ(asked[0].path, "/library/api/v1/" + c.path);
        EXPECT_EQ(asked[0].header("Authorization"), "Bearer tok");
    }
}

// A 404 is a proper answer, "nobody publishes it", so it succeeds with an empty optional. A 401
// means signed out, a 503 passes on the service's own error code, and a 200 whose body has the
// wrong shape is unreadable.
TEST(ModuleOwner, StatusesAndSignedOut) {
    Service service;
    service.on("modules/faust/Gone", Answer::json(404, R"({"error":"not_found","message":"No"})"));
    service.on("modules/faust/Late", Answer::json(401, "{}"));
    service.on("modules/faust/Busy", Answer::json(503, R"({"error":"busy","message":"Later"})"));
    service.on("modules/faust/Odd", Answer::json(200, R"({"item":3})"));

    auto gone = service.client("tok").module_owner("faust/Gone");
    ASSERT_TRUE(gone);
    EXPECT_FALSE(gone->has_value());
    EXPECT_EQ(service.client("tok").module_owner("faust/Late").error().kind, Kind::signed_out);
    auto busy = service.client("tok").module_owner("faust/Busy");
    ASSERT_FALSE(busy);
    EXPECT_TRUE(busy.error().refused_with("busy"));
    EXPECT_EQ(service.client("tok").module_owner("faust/Odd").error().kind, Kind::unreadable);

    const std::size_t before = service.hits();
    // This path has an answer registered, so the signed-out error can come only from the missing
    // token.
    EXPECT_EQ(service.client().module_owner("faust/Gone").error().kind, Kind::signed_out);
    EXPECT_EQ(service.hits(), before) << "nothing is asked without a sign-in";
}

} // namespace
