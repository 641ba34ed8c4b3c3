#pragma once

// Re-pointing every reference to a module's knob held by a patch: morphs,
// variation values and ranges, macro knobs, controllers and value labels.

#include "rovivev/patch/patch.hpp"

#include <cstdint>
#include <utility>
#include <variant>
#include <vector>

namespace rovivev::composite {

// Keeps, in order, the elements that `gone` (which may rewrite them) keeps.
template <class T, class F> void rewrite(std::vector<T>& v, F&& gone) {
    std::size_t kept = 0;
    for (std::size_t i = 0; i < v.size(); ++i) {
        if (gone(v[i]))
            continue;
        if (kept != i)
            v[kept] = std::move(v[i]);
        ++kept;
    }
    v.resize(kept);
}

// `gone(module, param)` rewrites one reference in place and answers true when
// the reference is to be removed. Setting targets are left alone.
template <class F> void repoint_knobs(patch::Patch& p, F&& gone) {
    auto gone_ref = [&](patch::ParamRef& r) {
        auto* m = std::get_if<patch::ParamRef::Module>(&r.target);
        return m != nullptr && gone(m->module, m->param);
    };
    rewrite(p.morphs, [&](patch::MorphSpec& m) { return gone(m.module, m.param); });
    for (patch::Variation& v : p.variations) {
        rewrite(v.params, [&](patch::ParamValue& x) { return gone(x.module, x.param); });
        rewrite(v.morphs, [&](patch::MorphRange& r) { return gone(r.module, r.param); });
    }
    rewrite(p.knobs, [&](patch::KnobAssign& a) { return gone_ref(a.target); });
    rewrite(p.controllers, [&](patch::CtrlAssign& a) { return gone_ref(a.target); });
    rewrite(p.labels, [&](patch::ParamLabel& l) { return gone_ref(l.target); });
}

} // namespace rovivev::composite
