// Creating, preparing and feeding an instance; building the playing engine.
#include "kelplugin/kelvane.hpp"

#include "kelplugin/log.hpp"
#include "kelplugin/modules.hpp"
#include "kelplugin/patch_files.hpp"
#include "kelplugin/worker.hpp"
#include "rovivev/manifest.hpp"
#include "rovivev/numeric.hpp"

#include <filesystem>

namespace kelplugin {

Playing build_playing(Shared& shared, std::size_t engine_block, float engine_rate) {
    // Stamped before the kept patch is read: a record put in place from here
    // on may bring another patch, which this engine doesn't play.
    const std::uint64_t stamp = shared.play.stamp();
    std::optional<PatchFile> file = shared.kept_file();
    rovivev::patch::Patch patch;
    std::vector<std::string> warnings;
    std::string name = "Init";
    std::optional<std::string> path;
    std::uint64_t hash = 0;
    bool edited = false;
    if (!file) {
        patch = default_patch();
    } else {
        hash = fnv1a(file->text());
        edited = file->edited;
        auto parsed = parse(*file);
        if (parsed) {
            patch = std::move(parsed->patch);
            warnings = std::move(parsed->warnings);
        } else {
            patch = default_patch();
            // Without this line the default patch would play unexplained.
            warnings.push_back("The kept patch didn't read and the default patch plays: " +
                               parsed.error());
        }
        name = stem_of(file->path);
        if (std::filesystem::path(file->path).is_absolute())
            path = file->path;
    }
    const DialRows own = patch_dials(patch);
    Built built = engine_kit().build(patch, 32, engine_block, engine_rate);
    warnings.insert(warnings.end(), built.warnings.begin(), built.warnings.end());
    PatchInfo info(name, path, patch, std::move(warnings));
    info.edited = edited;
    shared.publish(std::move(info), std::move(patch), stamp);
    bool restored = shared.play.restore(hash, *built.engine);
    return Playing{std::move(built.engine), hash, restored, stamp, own};
}

Kelvane::Kelvane(std::shared_ptr<Shared> shared)
    : shared_(std::move(shared)), midi_in_(engine_kit().midi_in()) {}

Kelvane::~Kelvane() {
    // The worker is stopped and joined before the engines and the record go.
    worker_.reset();
}

std::unique_ptr<Kelvane> Kelvane::init(KelParams& params,
                                       std::shared_ptr<StatePublisher> publisher) {
    std::shared_ptr<Shared> shared = params.shared();
    {
        std::lock_guard guard(shared->publisher.lock);
        shared->publisher.value = std::move(publisher);
    }
    auto worker = std::make_unique<Worker>(std::weak_ptr<Shared>(shared));
    auto k = std::make_unique<Kelvane>(std::move(shared));
    k->worker_ = std::move(worker);
    // Starting the voice threads takes milliseconds: here rather than in
    // reset, which a host may run under its audio lock.
    k->pool_ = workers::acquire();
    return k;
}

void Kelvane::reset(KelParams& params, double rate, std::uint32_t block) {
    if (!pool_)
        pool_ = workers::acquire();
    adopted_ = true;
    plugin_ = !STANDALONE.load();
    unsettled_.store(true);
    resume();
    host_rate_ = static_cast<float>(rate);
    factor_ = params.on(p_engine_96k) && rate < 79999.99609375 ? 2 : 1;
    rebuild_asked_ = false;
    stopped_ = false;
    last_run_ = params.on(p_run);

    Shared& sh = *shared_;
    sh.host_rate.store(host_rate_);
    sh.host_block.store(block);
    sh.engine_rate.store(static_cast<float>(factor_) * host_rate_);
    sh.engine_block.store(factor_ * block);
    sh.want_96k.store(params.on(p_engine_96k));

    auto sized = [](std::size_t n) { return std::vector<float>(n, 0.0f); };
    for (std::size_t c = 0; c < 8; ++c) {
        wide_[c] = sized(2 * std::size_t{block});
        out_[c] = sized(block);
    }
    for (std::size_t i = 0; i < 4; ++i) {
        inputs_[i] = sized(block);
        inputs_2x_[i] = sized(2 * std::size_t{block});
        interpolators_[i].history = {};
        interpolators_[i].pos = 0;
    }
    for (auto& d : decimators_) {
        d.history = {};
        d.pos = 0;
    }
    for (auto& line : delays_)
        line.fill(0.0f);
    delay_pos_ = 0;

    Fade fade;
    for (std::size_t c = 0; c < 8; ++c) {
        fade.wide[c] = sized(2 * std::size_t{block});
        fade.out[c] = sized(block);
    }
    fade.len = rovivev::numeric::sat_cast<std::size_t>(host_rate_ * 0.03f);
    fade_ = std::move(fade);

    {
        std::optional<Shared::Pending> dropped;
        std::lock_guard guard(sh.pending.lock);
        dropped = std::move(sh.pending.value);
        sh.pending.value.reset();
    }

    last_variation_ = static_cast<std::int64_t>(params.plain(p_variation));
    last_voice_mode_ = {3, 0};
    if (!LOOKED.load()) {
        // The first reset of the process: the worker scans the module folders
        // first and then builds the engine.
        sh.request(request_rescan);
        if (worker_ && worker_->running())
            worker_->wake();
        else
            set_up_modules();
        return;
    }
    // The host prepares on a thread of its own, never the audio thread: the
    // engine for the new rate and block plays from the first block on, so a
    // render that starts right away sounds from its first note.
    set_up_modules();
    sh.seen_generation.store(rovivev::external::generation());
    build_in_place(params);
}

void Kelvane::build_in_place(KelParams& params) {
    Shared& sh = *shared_;
    Playing playing = build_playing(sh, sh.engine_block.load(), sh.engine_rate.load());
    // A record that the worker put in place while this engine was built owns
    // the play state; the worker's engine for it follows through `pending`.
    if (!playing.restored &&
        sh.play.keep_built(playing.stamp, playing.hash, playing.engine.get(), &playing.own)) {
        std::span<const float> dials = playing.engine->dials(playing.engine->variation());
        for (std::size_t k = 0; k < macro_count; ++k)
            last_macros_[k] = k < dials.size() ? dials[k] : 0.0f;
    } else {
        for (std::size_t k = 0; k < macro_count; ++k)
            last_macros_[k] = params.macro(k);
    }
    sh.show_lights(*playing.engine);
    sh.play.adopted(playing.stamp);
    // The engine that played until now goes without a successor: the notes
    // its modules sound on the MIDI output end in the next block.
    if (synth_)
        midi_out_.hold_note_offs(synth_->release_midi());
    synth_ = std::move(playing.engine);
}

bool Kelvane::load_state(std::span<const std::uint8_t> bytes) {
    {
        std::lock_guard guard(shared_->loaded.lock);
        shared_->loaded.value = std::vector<std::uint8_t>(bytes.begin(), bytes.end());
    }
    std::shared_ptr<StatePublisher> publisher;
    {
        std::lock_guard guard(shared_->publisher.lock);
        publisher = shared_->publisher.value;
    }
    if (publisher)
        publisher->publish(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
    // After the bytes wait in `loaded`: an offline block that settles waits for them.
    unsettled_.store(true);
    return true;
}

std::vector<BusLayout> Kelvane::bus_layouts() {
    return {
        BusLayout{{{"Input", true}, {"Sidechain", false}},
                  {{"Main", true}, {"Out 2", true}, {"Out 3", true}, {"Out 4", true}}},
        BusLayout{{}, {{"Main", true}}},
    };
}

} // namespace kelplugin
