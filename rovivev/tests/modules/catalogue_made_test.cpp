#include "rovivev/modules/create.hpp"
#include "rovivev/spec/table.hpp"

#include <gtest/gtest.h>

using namespace rovivev;

// Every kind of the built-in table is made by the factory, with the ports its spec lists.
TEST(Factory, MakesEveryBuiltInKind) {
    Context ctx(48000.0f);
    for (const spec::Spec* s : spec::built_in_table()) {
        module::Box m = modules::create(s->kind, ctx);
        ASSERT_TRUE(m) << s->kind;
        EXPECT_EQ(m->n_in(), s->inputs.size()) << s->kind;
        EXPECT_EQ(m->n_out(), s->outputs.size()) << s->kind;
    }
}
