// What the editor reads of a kind as a whole: its panel, art and pictures.

#include "native_host/native.hpp"
#include "native_host/views.hpp"

namespace native_host {

namespace {

// Both bounds are inclusive; a null pointer or a length outside them gives nothing.
std::optional<Bytes> block(const std::uint8_t* bytes, std::uint32_t length) {
    if (bytes == nullptr || length < KELVANE_MODULE_MIN_BLOCK_BYTES ||
        length > KELVANE_MODULE_MAX_BLOCK_BYTES)
        return std::nullopt;
    return Bytes(bytes, length);
}

} // namespace

// Worked out once and then remembered, failures included: if the library doesn't open, makes no
// instance or gives a panel that is refused, later calls keep returning null without another try.
std::shared_ptr<const Panel> Native::panel() const {
    std::call_once(panel_once_, [&] {
        const auto& library = this->library();
        if (!library || (*library)->panel == nullptr)
            return;
        const std::shared_ptr<const Library>& l = *library;
        // Made just for this reading, with 48000 where create passes the context's rate.
        void* instance = l->new_instance(48000.0f);
        if (instance == nullptr)
            return;
        // Freed whatever the reading gives.
        const Face temporary(l, instance, spec_.params.size());
        std::optional<Panel> read = temporary.panel();
        if (!read)
            return;
        // The counts come from the spec, so validate_panel can drop entries that point past its
        // params, inputs or outputs.
        const PanelCounts counts{.params = spec_.params.size(),
                                 .inputs = spec_.inputs.size(),
                                 .outputs = spec_.outputs.size()};
        if (auto checked = validate_panel(std::move(*read), counts))
            panel_ = std::make_shared<const Panel>(std::move(*checked));
    });
    return panel_;
}

std::optional<Bytes> Native::art() const {
    const auto& library = this->library();
    if (!library || (*library)->art == nullptr)
        return std::nullopt;
    std::uint32_t length = 0;
    const std::uint8_t* bytes = (*library)->art(&length);
    return block(bytes, length);
}

std::vector<Bytes> Native::pictures() const {
    std::vector<Bytes> out;
    const auto& library = this->library();
    if (!library || (*library)->picture == nullptr)
        return out;
    // Stops at the first picture that block refuses: if 0 and 1 are good and 2 isn't, two are
    // returned and 3 is never asked for. A picture's place in the list therefore equals its number
    // in the library.
    for (std::uint32_t i = 0; i < KELVANE_MODULE_MAX_PICTURES; ++i) {
        std::uint32_t length = 0;
        const std::uint8_t* bytes = (*library)->picture(i, &length);
        auto b = block(bytes, length);
        if (!b)
            break;
        out.push_back(*b);
    }
    return out;
}

} // namespace native_host
