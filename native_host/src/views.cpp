/*
 * Keeps the table from view numbers to slots and wraps the functions of a module library for one
 * instance. The table's lock covers just the map; a slot has a lock of its own, so working with
 * one instance doesn't hold up the lookup of others. The wrappers test whether the library offers
 * an optional function before calling it, and answer with nothing, false or an empty list when it
 * doesn't. face makes an instance outside this table, which its Face owns and frees.
 */
#include "native_host/views.hpp"

#include "native_host/native.hpp"

#include <cmath>

namespace native_host {

// Never destroyed: engines may be freed while the process ends.
Views& VIEWS = *new Views;
std::atomic<std::uint64_t> NEXT_VIEW{1};

// Hands out a shared reference, so the slot outlives the lock and also a remove on another thread
// while the caller works with it.
std::shared_ptr<Slot> Views::find(std::uint64_t view) {
    std::lock_guard guard(lock_);
    auto it = slots_.find(view);
    return it == slots_.end() ? nullptr : it->second;
}

void Views::insert(std::uint64_t view, std::shared_ptr<Slot> slot) {
    std::lock_guard guard(lock_);
    slots_[view] = std::move(slot);
}

// The reference is moved out to the caller. If it was the last one, the slot is destroyed there,
// after the table's lock is released, and not while other lookups wait.
std::shared_ptr<Slot> Views::remove(std::uint64_t view) {
    std::shared_ptr<Slot> slot;
    std::lock_guard guard(lock_);
    if (auto it = slots_.find(view); it != slots_.end()) {
        slot = std::move(it->second);
        slots_.erase(it);
    }
    return slot;
}

std::size_t Views::size() {
    std::lock_guard guard(lock_);
    return slots_.size();
}

namespace {

// Infinity and NaN become 0, so a module's pointer function doesn't have to cope with them.
float finite_or_zero(float v) {
    return std::isfinite(v) ? v : 0.0f;
}

// second comes separately from the event so that pointer_asking can add its flag without changing
// the event.
std::uint32_t send(const Library& l, void* instance, const PointerEvent& e, std::uint32_t second) {
    return l.pointer(instance, e.kind, e.first, second, finite_or_zero(e.a), finite_or_zero(e.b),
                     finite_or_zero(e.c), finite_or_zero(e.d));
}

} // namespace

std::optional<float> Instance::param(std::uint64_t index) const {
    // The range is checked on the 64-bit index before it is narrowed: 4294967296 would otherwise
    // turn into parameter 0.
    if (index >= param_count_ || library_->get_param == nullptr)
        return std::nullopt;
    const float v = library_->get_param(instance_, static_cast<std::uint32_t>(index));
    // NaN is read as having no value; infinity is passed on.
    if (std::isnan(v))
        return std::nullopt;
    return v;
}

// Positions match the parameter indexes: a value that can't be had leaves an empty place instead
// of moving the later ones up.
std::vector<std::optional<float>> Instance::params() const {
    std::vector<std::optional<float>> out;
    out.reserve(param_count_);
    for (std::uint64_t i = 0; i < param_count_; ++i)
        out.push_back(param(i));
    return out;
}

// An index out of range is ignored. set_param is called without a null test, so the library must
// have been bound with it.
void Instance::set_param(std::uint64_t index, float value) const {
    if (index < param_count_)
        library_->set_param(instance_, static_cast<std::uint32_t>(index), value);
}

std::optional<std::string> Instance::state() const {
    if (library_->get_state == nullptr)
        return std::nullopt;
    return text_of(library_->get_state(instance_));
}

void Instance::set_state(std::string_view text) const {
    // The module gets a C string, which ends at the first zero byte. Text containing one is
    // dropped whole rather than handed over cut short.
    if (library_->set_state == nullptr || text.find('\0') != std::string_view::npos)
        return;
    // A string_view needn't end in a zero byte, so the copy provides one. It lives until set_state
    // returns.
    const std::string copy(text);
    library_->set_state(instance_, copy.c_str());
}

std::vector<MenuEntry> Instance::menu() const {
    if (library_->menu == nullptr)
        return {};
    const char* text = library_->menu(instance_);
    if (text == nullptr)
        return {};
    return read_menu(text);
}

void Instance::choose(std::uint32_t id, float value) const {
    if (library_->menu_choose != nullptr)
        library_->menu_choose(instance_, id, value);
}

std::optional<std::string> Instance::panel_text() const {
    if (library_->panel == nullptr)
        return std::nullopt;
    return text_of(library_->panel(instance_));
}

// Asks the module and parses its text anew at every call; nothing is cached.
std::optional<Panel> Instance::panel() const {
    auto text = panel_text();
    if (!text)
        return std::nullopt;
    return read_panel(*text);
}

bool Instance::pointer(const PointerEvent& event) const {
    return library_->pointer != nullptr && send(*library_, instance_, event, event.second) != 0;
}

// Same call as pointer, with KELVANE_ASKING set in second on top of the event's own bits. The flag
// is the module's only sign that this is the asking form.
bool Instance::pointer_asking(const PointerEvent& event) const {
    return library_->pointer != nullptr &&
           send(*library_, instance_, event, event.second | KELVANE_ASKING) != 0;
}

bool Instance::key(const KeyEvent& event) const {
    return library_->key != nullptr &&
           library_->key(instance_, event.kind, event.first, event.second) != 0;
}

// Marks the call through second, just as pointer_asking does.
bool Instance::key_asking(const KeyEvent& event) const {
    return library_->key != nullptr &&
           library_->key(instance_, event.kind, event.first, event.second | KELVANE_ASKING) != 0;
}

bool Instance::turns_knobs() const {
    return library_->screen_knobs != nullptr && library_->screen_knobs(instance_) != 0;
}

// The body runs before the members are destroyed, so library_ is still there to free the instance
// with.
Face::~Face() {
    if (instance_ != nullptr)
        library_->free_instance(instance_);
}

std::optional<std::vector<float>> draw(std::uint64_t view) {
    std::optional<std::vector<float>> out;
    // out stays empty when the function isn't run for this view, so a missing view and a refused
    // list look the same to the caller.
    with_view(view, Wait::no, [&](const Instance& instance) {
        const Library& l = instance.library();
        if (l.draw == nullptr)
            return;
        std::uint32_t count = 0;
        const float* list = l.draw(instance.handle(), &count);
        // The count comes from the module, so it is checked against both limits before it is used
        // to copy.
        if (list == nullptr || count < KELVANE_MODULE_MIN_LIST_WORDS ||
            count > KELVANE_MODULE_MAX_LIST_WORDS)
            return;
        // Copied inside the callback, because the list belongs to the module and may change once
        // the instance is used again.
        out.emplace(list, list + count);
    });
    return out;
}

bool is_busy(std::uint64_t view) {
    std::shared_ptr<Slot> slot = VIEWS.find(view);
    if (!slot)
        return false;
    // Tries the slot's lock without waiting and gives it back on return. The answer describes that
    // moment only, so it is a hint and no reservation. An unknown view is not busy.
    std::unique_lock lock(slot->lock, std::try_to_lock);
    return !lock.owns_lock();
}

// Looks at the library's function table and not at the instance, so the slot's lock isn't needed
// and a busy view can be asked too.
bool takes_keys(std::uint64_t view) {
    std::shared_ptr<Slot> slot = VIEWS.find(view);
    return slot && slot->library->key != nullptr;
}

bool takes_pointer(std::uint64_t view) {
    std::shared_ptr<Slot> slot = VIEWS.find(view);
    return slot && slot->library->pointer != nullptr;
}

std::optional<Face> face(std::string_view kind, float sample_rate) {
    std::shared_ptr<Native> n = native(kind);
    if (!n)
        return std::nullopt;
    const auto& library = n->library();
    if (!library)
        return std::nullopt;
    const std::shared_ptr<const Library>& l = *library;
    // Checked before an instance is made, so none is created for a module without a menu, state or
    // panel.
    if (l->menu == nullptr && l->get_state == nullptr && l->panel == nullptr)
        return std::nullopt;
    void* instance = l->new_instance(sample_rate);
    if (instance == nullptr)
        return std::nullopt;
    // Built in place inside the optional: there is no temporary Face whose destructor could free
    // the instance.
    return std::optional<Face>(std::in_place, l, instance, n->spec().params.size());
}

} // namespace native_host
