#include "offscreen.hpp"

#include "kelplugin/editor/create.hpp"
#include "kelvane_ui/snapshot/snapshot.hpp"

#include <mutex>

namespace kel_host_test {

namespace {

struct Host final : kelplugin::HostContext {
    std::shared_ptr<kelplugin::KelParams> p;
    void begin(std::uint32_t) override {}
    void set(std::uint32_t, double) override {}
    void end(std::uint32_t) override {}
    bool standalone() const override { return false; }
    double normalized(std::uint32_t id) const override { return p->get_normalized(id).value_or(0); }
    bool request_resize(std::uint32_t, std::uint32_t) override { return false; }
    kelplugin::KelParams& params() const override { return *p; }
};

} // namespace

kel_testing::Capture offscreen_editor(int width, int height) {
    Host host;
    host.p = std::make_shared<kelplugin::KelParams>();
    host.p->shared()->window[0].store(static_cast<std::uint32_t>(width));
    host.p->shared()->window[1].store(static_cast<std::uint32_t>(height));
    {
        // What a fresh instance publishes of its default patch.
        kelplugin::Shared& shared = *host.p->shared();
        std::lock_guard lock(shared.info.lock);
        shared.info.value =
            kelplugin::PatchInfo("Init", std::nullopt, kelplugin::default_patch(), {});
    }
    auto created = kelplugin::editor::create(host.p);
    kelvane_ui::snapshot::Snapshot snap(static_cast<float>(width), static_cast<float>(height), 1);
    kelvane_ui::snapshot::Picture picture;
    for (int pass = 0; pass < 61; ++pass) {
        picture = snap.run({}, [&](kelvane_ui::gui::Ui& ui) { created.ui->ui(ui, host); });
        if (pass >= 2 && !snap.wants_repaint())
            break;
    }
    return {static_cast<int>(picture.width), static_cast<int>(picture.height),
            std::move(picture.rgb)};
}

} // namespace kel_host_test
