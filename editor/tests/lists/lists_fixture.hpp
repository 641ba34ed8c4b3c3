#pragma once

// Run-time kinds for the module list tests: fake Faust scripts and compiled
// modules registered in the catalogue, and a compiled-module record naming
// their makers.

#include "kelplugin/editor/patch/sources.hpp"

#include "support/fixtures.hpp"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace kel_lists_test {

class Catalogue {
public:
    // A Faust script kind.
    void faust(std::string kind, std::string category) {
        add(std::move(kind), std::move(category));
    }
    // A compiled module of a maker.
    void native(std::string kind, std::string category, std::string maker) {
        const rovivev::spec::Spec* spec = add(std::move(kind), std::move(category));
        compiled_.push_back({spec, std::move(maker)});
        install();
    }
    Catalogue() { install(); }
    ~Catalogue() { kelplugin::editor::patch::set_module_sources({}); }

private:
    const rovivev::spec::Spec* add(std::string kind, std::string category) {
        rovivev::testkit::FixtureSpec f(std::move(kind), 1, 1);
        f.category = std::move(category);
        registered_.push_back(std::make_unique<rovivev::testkit::Registered>(f));
        return rovivev::manifest::spec(f.kind);
    }
    void install() {
        auto list = compiled_;
        kelplugin::editor::patch::set_module_sources({.compiled = [list] { return list; },
                                                      .built_ins = {},
                                                      .faust_notes = {},
                                                      .native_notes = {}});
    }
    std::vector<std::unique_ptr<rovivev::testkit::Registered>> registered_;
    std::vector<kelplugin::editor::patch::CompiledModule> compiled_;
};

} // namespace kel_lists_test
