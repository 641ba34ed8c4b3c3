/*
 * Gives drawing code the colours of the look in force on its thread and spreads a newly chosen
 * theme to other looks. Applying a theme swaps it into one shared slot under a lock and raises a
 * generation number. Each look remembers the generation it last took, and sync copies the slot
 * into the calling thread's look when the numbers differ. The colour queries read just that look
 * without locking, so a new choice shows after the next sync.
 */
#include "kelvane_ui/theme/active.hpp"

#include <atomic>
#include <memory>
#include <mutex>
#include <shared_mutex>

namespace kelvane_ui::theme {

struct WindowLookAccess {
    static Colors& active(WindowLook& w) { return w.active_; }
    static std::string& name(WindowLook& w) { return w.name_; }
    static std::optional<Background>& background(WindowLook& w) { return w.background_; }
    static std::uint64_t& taken(WindowLook& w) { return w.taken_; }
};

namespace {

using Access = WindowLookAccess;

struct Chosen {
    std::shared_mutex lock;
    std::shared_ptr<const Theme> look;
};

Chosen& the_chosen() {
    static Chosen c;
    return c;
}

std::atomic<std::uint64_t> generation_count{0};

thread_local WindowLook* current_look = nullptr;

// Outside any Scope, each thread falls back to a look of its own.
WindowLook& here() {
    if (current_look)
        return *current_look;
    thread_local WindowLook own;
    return own;
}

} // namespace

WindowLook::WindowLook()
    : active_(Theme::matrix().colors), name_(Theme::matrix().name), background_(), taken_(0) {}

// Scopes nest by remembering the look before them, so they must end in reverse order on the same
// thread, and the look must outlive its scope.
WindowLook::Scope::Scope(WindowLook& look) : previous_(current_look) {
    current_look = &look;
}

WindowLook::Scope::~Scope() {
    current_look = previous_;
}

void apply(const Theme& theme) {
    auto copy = std::make_shared<const Theme>(theme);
    Chosen& c = the_chosen();
    {
        std::unique_lock lock(c.lock);
        c.look.swap(copy);
    }
    // The previous look is released here, outside the lock, unless a reader
    // still holds it.
    copy.reset();
    // Raised after the swap, so a sync that sees the new number finds this theme or a later one in
    // the slot.
    generation_count.fetch_add(1, std::memory_order_seq_cst);
}

Theme chosen() {
    Chosen& c = the_chosen();
    std::shared_lock lock(c.lock);
    if (c.look)
        return *c.look;
    return Theme::matrix();
}

std::uint64_t generation() {
    return generation_count.load(std::memory_order_seq_cst);
}

bool sync() {
    WindowLook& w = here();
    std::uint64_t g = generation_count.load(std::memory_order_seq_cst);
    if (g == Access::taken(w))
        return false;
    // The number was read before the slot. If another apply lands in between, the next sync copies
    // once more instead of missing a theme.
    Access::taken(w) = g;
    std::shared_ptr<const Theme> look;
    {
        Chosen& c = the_chosen();
        std::shared_lock lock(c.lock);
        look = c.look;
    }
    if (look)
        apply_here(*look);
    return true;
}

// Changes this thread's look alone and leaves its generation as it is, so a later sync may replace
// it.
void apply_here(const Theme& theme) {
    WindowLook& w = here();
    Access::active(w) = theme.colors;
    Access::name(w) = theme.name;
    Access::background(w) = theme.background;
}

Theme current() {
    WindowLook& w = here();
    return Theme{Access::name(w), Access::background(w), Access::active(w)};
}

std::optional<Background> background() {
    return Access::background(here());
}

Bits bits(Role r) {
    return Access::active(here())[index_of(r)];
}

Color32 color(Role r) {
    return gui_color(bits(r));
}

Color32 cable(std::size_t n) {
    // Relies on the seven cable roles being consecutive: n = 8 wraps to 1, which is cable_blue.
    return color(static_cast<Role>(index_of(Role::cable_red) + n % 7));
}

Color32 accent_alpha(std::uint8_t a) {
    Color32 c = color(Role::accent);
    if (a == 0)
        return {};
    if (a == 255)
        return {c.r, c.g, c.b, 255};
    return premultiplied(c.r, c.g, c.b, a);
}

Color32 overlay_dim() {
    return color(Role::dim);
}

} // namespace kelvane_ui::theme
