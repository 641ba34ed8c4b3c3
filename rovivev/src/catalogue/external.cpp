/*
 * Keeps the process-wide registry of module factories added at run time, keyed by the kind in each
 * factory's spec. Adding and removing take the write lock and stamp the kind with a new
 * generation, while lookups share the read lock and can run side by side. A caller that keeps the
 * result of generation() can later ask changed_since() whether a kind was added, replaced or
 * removed after that moment. The renaming lookup sits on top: it joins the registered specs with
 * the native fallbacks to map an old kind to its vendor kind.
 */
#include "rovivev/manifest.hpp"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <shared_mutex>
#include <string>

namespace rovivev::external {

namespace {

// The latest change of one kind. The entry outlives the factory, so that a removal can be noticed
// too.
struct Change {
    std::string kind;
    std::uint64_t generation;
};

struct List {
    std::shared_mutex lock;
    std::vector<std::shared_ptr<const Factory>> factories;
    std::vector<Change> changes;
};

std::atomic<std::uint64_t> generation_counter{0};

List& list() {
    // Never destroyed: modules and specs may be looked up during shutdown.
    static List* l = new List;
    return *l;
}

// Called with the write lock held.
void note_change(List& l, std::string_view kind) {
    // fetch_add returns the value before the addition, so the first change gets 1 and generation 0
    // lies before every change.
    std::uint64_t g = generation_counter.fetch_add(1) + 1;
    for (Change& c : l.changes)
        if (c.kind == kind) {
            c.generation = g;
            return;
        }
    l.changes.push_back({std::string(kind), g});
}

} // namespace

// A null module from create() becomes a failure with an empty text.
Result<module::Box, std::string> Factory::try_create(const Context& ctx) const {
    module::Box m = create(ctx);
    if (!m)
        return fail(std::string());
    return m;
}

void add(std::shared_ptr<const Factory> factory) {
    if (!factory)
        return;
    // The view is still used after the factory has been moved into the list; moving a shared_ptr
    // leaves the factory itself in place.
    std::string_view kind = factory->spec().kind;
    List& l = list();
    std::unique_lock guard(l.lock);
    // Replaces an earlier factory of the same kind, so a kind has at most one entry.
    std::erase_if(l.factories, [&](const auto& f) { return f->spec().kind == kind; });
    l.factories.push_back(std::move(factory));
    note_change(l, kind);
}

// The returned pointer shares ownership, so the factory outlives a removal that follows the
// unlock.
std::shared_ptr<const Factory> get(std::string_view kind) {
    List& l = list();
    std::shared_lock guard(l.lock);
    for (const auto& f : l.factories)
        if (f->spec().kind == kind)
            return f;
    return nullptr;
}

bool remove(std::string_view kind) {
    List& l = list();
    std::unique_lock guard(l.lock);
    std::size_t dropped =
        std::erase_if(l.factories, [&](const auto& f) { return f->spec().kind == kind; });
    // An unknown kind gets no new generation.
    if (dropped == 0)
        return false;
    note_change(l, kind);
    return true;
}

std::vector<const spec::Spec*> specs() {
    List& l = list();
    std::shared_lock guard(l.lock);
    std::vector<const spec::Spec*> out;
    out.reserve(l.factories.size());
    for (const auto& f : l.factories)
        out.push_back(&f->spec());
    return out;
}

bool changed_since(std::string_view kind, std::uint64_t generation) {
    List& l = list();
    std::shared_lock guard(l.lock);
    // The comparison is strict: a change stamped 5 is reported to a caller that noted 4, not to
    // one that noted 5. A kind that never changed gives false.
    for (const Change& c : l.changes)
        if (c.kind == kind)
            return c.generation > generation;
    return false;
}

std::uint64_t generation() {
    return generation_counter.load();
}

namespace {

// "native/" or "faust/" followed by a name without "/"; gives the name.
std::optional<std::string_view> old_form_name(std::string_view kind) {
    for (std::string_view prefix : {std::string_view("native/"), std::string_view("faust/")})
        if (kind.starts_with(prefix)) {
            // "native/Tape" gives "Tape"; "native/A/Tape" already names a vendor and gives
            // nothing.
            std::string_view name = kind.substr(prefix.size());
            if (name.find('/') == std::string_view::npos)
                return name;
        }
    return std::nullopt;
}

// "native/", a vendor without "/", "/" and exactly this name.
bool is_vendor_kind_of(std::string_view kind, std::string_view name) {
    constexpr std::string_view prefix = "native/";
    if (!kind.starts_with(prefix))
        return false;
    std::string_view rest = kind.substr(prefix.size());
    std::size_t slash = rest.find('/');
    return slash != std::string_view::npos && rest.substr(slash + 1) == name;
}

} // namespace

std::optional<std::string_view> renamed(std::string_view kind) {
    std::optional<std::string_view> name = old_form_name(kind);
    // A kind that still has a spec under its old name is not renamed.
    if (!name || manifest::spec(kind) != nullptr)
        return std::nullopt;
    std::vector<std::string_view> candidates;
    for (const spec::Spec* s : specs())
        if (is_vendor_kind_of(s->kind, *name))
            candidates.push_back(s->kind);
    for (const spec::Spec& s : manifest::native_fallbacks())
        if (is_vendor_kind_of(s.kind, *name))
            candidates.push_back(s.kind);
    // A kind can be both registered and a fallback; removing duplicates makes it count once.
    std::sort(candidates.begin(), candidates.end());
    candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
    // Two vendors with the same module name leave the choice open, so neither is taken.
    if (candidates.size() != 1)
        return std::nullopt;
    return candidates.front();
}

} // namespace rovivev::external
