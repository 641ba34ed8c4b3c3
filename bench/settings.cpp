// The cached folder choices, read on every module rescan, and a full read of
// the settings file.

#include "kelplugin/settings.hpp"
#include "kelplugin/files.hpp"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;
using kelplugin::settings::Settings;

// A settings file with every key set, in a folder of its own.
struct File {
    // The process id keeps two runs at the same time out of each other's folder. dir is declared
    // before path because path is built from it.
    fs::path dir = fs::temp_directory_path() / ("kel_bench_settings_" + std::to_string(::getpid()));
    fs::path path = dir / "settings.json";

    File() {
        fs::create_directories(dir);
        Settings s;
        s.user_patch_dir = "/home/user/Music/Kelvane Patches";
        s.patch_bank = kelplugin::settings::PatchBank::library;
        s.keyboard = "Isomorphic";
        s.keyboard_open = true;
        s.notes_open = true;
        s.layout = {240.5f, 96.0f, {true, true}, 0.45f};
        s.modules_dir = "/home/user/Music/Kelvane Modules";
        s.samples_dir = "/home/user/Music/Samples";
        s.standalone = {"Studio Interface Out 1-2",
                        "Studio Interface In 1-2",
                        {kelplugin::settings::MidiInput::Kind::port, "USB Keyboard MIDI 1"}};
        s.theme = "Dusk";
        s.unsigned_modules = true;
        s.no_update_check = true;
        kelplugin::write_text(path, *kelplugin::settings::to_json(s));
    }
    ~File() {
        // With an error_code a failed removal is reported here instead of being thrown out of the
        // destructor.
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

void BM_ChosenInUnchanged(benchmark::State& state) {
    File f;
    // An untimed first call reads the file, so the timed calls find it unchanged and can answer
    // from the cache.
    kelplugin::settings::chosen_in(f.path);
    for (auto _ : state)
        benchmark::DoNotOptimize(kelplugin::settings::chosen_in(f.path));
}
BENCHMARK(BM_ChosenInUnchanged);

void BM_ChosenInAfterAChange(benchmark::State& state) {
    File f;
    // The first entry is the access time and stays fixed; the second is the modification time,
    // which goes to 1000 s + 1 ns on the first pass and 1000 s + 2 ns on the next. The nanoseconds
    // must stay below one billion, or utimensat rejects them.
    timespec times[2] = {{1000, 0}, {1000, 0}};
    for (auto _ : state) {
        ++times[1].tv_nsec; // a new modification time: the file is read again
        ::utimensat(AT_FDCWD, f.path.c_str(), times, 0);
        benchmark::DoNotOptimize(kelplugin::settings::chosen_in(f.path));
    }
}
BENCHMARK(BM_ChosenInAfterAChange);

// Calls Settings::read directly, without chosen_in() in between, to give the cost of a full read
// to compare with the two above.
void BM_SettingsRead(benchmark::State& state) {
    File f;
    for (auto _ : state)
        benchmark::DoNotOptimize(Settings::read(f.path));
}
BENCHMARK(BM_SettingsRead);

} // namespace
