/*
 * Records which textures exist and what has to be uploaded or freed, without calling any graphics
 * API. The store keeps the name, size and options of a live texture; its pixels only pass through,
 * moved into a delta that is later taken out as a whole. The live list and the delta change under
 * one lock, so they agree. A handle owns one id and frees it when reset or assigned over.
 */
#include "kelvane_ui/gui/texture.hpp"

#include <algorithm>

namespace kelvane_ui::gui {

void TexturesDelta::append(TexturesDelta&& later) {
    // Order is kept within each list, so a patch still follows the image it changes.
    for (auto& s : later.set)
        set.push_back(std::move(s));
    for (auto id : later.free)
        free.push_back(id);
}

// Takes no lock: callers hold mutex_, and the pointer is good only until live_ changes.
TextureStore::Meta* TextureStore::find(TextureId id) {
    auto it =
        std::find_if(live_.begin(), live_.end(), [&](const auto& p) { return p.first == id; });
    return it == live_.end() ? nullptr : &it->second;
}

const TextureStore::Meta* TextureStore::find(TextureId id) const {
    return const_cast<TextureStore*>(this)->find(id);
}

TextureId TextureStore::alloc(std::string name, ColorImage image, TextureOptions options) {
    std::lock_guard lock(mutex_);
    TextureId id{next_++};
    // The size is read here, before the image is moved into the delta below.
    live_.push_back({id, Meta{std::move(name), image.width, image.height, options}});
    delta_.set.push_back({id, ImageDelta{std::move(image), options, std::nullopt}});
    return id;
}

void TextureStore::set(TextureId id, ImageDelta delta) {
    std::lock_guard lock(mutex_);
    Meta* meta = find(id);
    if (meta == nullptr || delta.image.pixels.size() != delta.image.width * delta.image.height)
        return;
    if (delta.pos) {
        auto [x, y] = *delta.pos;
        // Comparing x and y first keeps the unsigned subtractions from wrapping. With width 64 and
        // x 60, 4 columns remain, so a patch 8 wide is dropped.
        if (x > meta->width || y > meta->height || delta.image.width > meta->width - x ||
            delta.image.height > meta->height - y) {
            return;
        }
        // A patch keeps the texture's own options; those passed with it are ignored.
        delta.options = meta->options;
    } else {
        meta->width = delta.image.width;
        meta->height = delta.image.height;
        meta->options = delta.options;
    }
    delta_.set.push_back({id, std::move(delta)});
}

void TextureStore::free(TextureId id) {
    std::lock_guard lock(mutex_);
    auto it =
        std::find_if(live_.begin(), live_.end(), [&](const auto& p) { return p.first == id; });
    if (it == live_.end())
        return;
    live_.erase(it);
    // Reached only for a live id, so freeing twice queues one free.
    delta_.free.push_back(id);
}

std::optional<std::array<std::size_t, 2>> TextureStore::size(TextureId id) const {
    std::lock_guard lock(mutex_);
    const Meta* meta = find(id);
    if (meta == nullptr)
        return std::nullopt;
    return std::array{meta->width, meta->height};
}

std::optional<TextureOptions> TextureStore::options(TextureId id) const {
    std::lock_guard lock(mutex_);
    const Meta* meta = find(id);
    if (meta == nullptr)
        return std::nullopt;
    return meta->options;
}

std::optional<std::string> TextureStore::name(TextureId id) const {
    std::lock_guard lock(mutex_);
    const Meta* meta = find(id);
    if (meta == nullptr)
        return std::nullopt;
    return meta->name;
}

std::size_t TextureStore::live_count() const {
    std::lock_guard lock(mutex_);
    return live_.size();
}

TexturesDelta TextureStore::take_delta() {
    std::lock_guard lock(mutex_);
    // Leaves an empty delta behind, so a change is handed out once.
    return std::exchange(delta_, {});
}

void TextureStore::set_font_atlas(ColorImage image) {
    std::lock_guard lock(mutex_);
    TextureId id = TextureId::font_atlas();
    TextureOptions options{TextureFilter::linear, TextureFilter::linear, TextureWrap::clamp};
    // The atlas has a fixed id, so a rebuilt one updates its entry rather than adding a second.
    if (Meta* meta = find(id)) {
        meta->width = image.width;
        meta->height = image.height;
    } else {
        live_.push_back({id, Meta{"font atlas", image.width, image.height, options}});
    }
    delta_.set.push_back({id, ImageDelta{std::move(image), options, std::nullopt}});
}

TextureHandle& TextureHandle::operator=(TextureHandle&& o) noexcept {
    if (this != &o) {
        // Frees the texture held so far; without the self check, a self-move would free its own.
        reset();
        store_ = std::move(o.store_);
        id_ = o.id_;
        o.store_ = nullptr;
    }
    return *this;
}

std::array<std::size_t, 2> TextureHandle::size() const {
    if (!store_)
        return {0, 0};
    return store_->size(id_).value_or(std::array<std::size_t, 2>{0, 0});
}

void TextureHandle::set(ColorImage image, TextureOptions options) {
    if (store_)
        store_->set(id_, ImageDelta{std::move(image), options, std::nullopt});
}

void TextureHandle::set_patch(std::size_t x, std::size_t y, ColorImage image) {
    if (store_)
        store_->set(id_, ImageDelta{std::move(image), {}, std::array{x, y}});
}

void TextureHandle::reset() {
    if (store_)
        store_->free(id_);
    store_ = nullptr;
}

} // namespace kelvane_ui::gui
