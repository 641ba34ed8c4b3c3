#pragma once

// The module kinds known only at run time, as the editor lists them: the
// modules folder's Faust scripts by group, and the compiled modules of other
// makers by maker and group. Both are built anew on every call.

#include "rovivev/spec/spec.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace kelplugin::editor::patch {

struct Entry {
    const rovivev::spec::Spec* spec = nullptr;
    std::string name;
};

struct KindGroup {
    std::string_view key; // one of the group keys
    std::vector<Entry> entries;
};

struct Vendor {
    std::string name;
    std::vector<KindGroup> groups;
};

// The Faust script kinds of the catalogue (not the three built-in ones, not a
// compiled module's), in group order, each group by name.
std::vector<KindGroup> faust_modules();

// The compiled modules by maker ("Other" for none, last), each maker's
// groups in group order, each group by name.
std::vector<Vendor> third_party();

} // namespace kelplugin::editor::patch
