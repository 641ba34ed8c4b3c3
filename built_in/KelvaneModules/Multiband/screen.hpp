#pragma once

// The Multiband's screen: a graph of the bands (frequency across, level down)
// with the input and output spectra, each band's gain reduction, level meter
// and threshold, and the crossovers; below it a strip with the selected
// band's settings. Drags, wheel turns and double clicks edit the Shared knob
// cells; the module picks the changes up through the change counter.

#include "Multiband/shared.hpp"

#include "kelvane_module/screen.hpp"

#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace multiband {

// One analysed signal: the transform and its smoothed bin levels.
struct View {
    // Transforms the ring's last block and folds it into the levels: a
    // rising bin follows at once, a falling one by 30 % per call.
    void analyse(const built_in::SampleRing& ring);

    built_in::Fft fft;
    std::vector<float> levels = std::vector<float>(built_in::analysis_bins, -200.0f);
};

class MultibandScreen : public kelvane_module::panel::Screen {
public:
    explicit MultibandScreen(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}

    void draw(kelvane_module::panel::Drawing& drawing) override;
    bool pointer(const kelvane_module::panel::PointerEvent& event) override;
    std::optional<float> knob(std::size_t index) override;

    std::optional<std::size_t> crossover_at(float x, float y) const;
    std::size_t band_at(float x) const;
    // 0 Thresh, 1 Ratio, 2 Gain.
    static std::optional<std::size_t> field_at(float x, float y);

    std::optional<std::size_t> selected() const;

private:
    enum class DragKind { none, held, crossover, field };
    struct Drag {
        DragKind kind = DragKind::none;
        float position = 0;    // crossover
        std::size_t index = 0; // crossover or knob
        float start = 0, movement = 0, scale = 1;
        bool fine = false;
    };
    struct Ui {
        std::optional<std::size_t> selected;
        std::unique_ptr<std::pair<View, View>> views;
        Drag drag;
        bool hover = false;
        float hover_x = 0, hover_y = 0;
    };

    void strip_press(Ui& ui, float x, float y);
    void draw_strip(kelvane_module::panel::Drawing& d, std::size_t band) const;
    void edit(std::size_t index, float value);

    std::shared_ptr<Shared> shared_;
    mutable std::mutex lock_;
    Ui ui_;
};

} // namespace multiband
