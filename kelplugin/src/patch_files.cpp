/*
 * Reads patches from files, from the factory set or as the empty patch, and makes the chosen one
 * the patch that plays. load_patch and load_factory wrap the bytes in a PatchFile for load, which
 * parses it, builds an engine, publishes the patch, sets macros and variation through host
 * gestures, keeps the file and hands the engine over. keep_edit and saved_as replace the kept file
 * later on. The play state is tied to the kept text by a hash, so whoever replaces the text must
 * move the hash along with it.
 */
#include "kelplugin/patch_files.hpp"

#include "kelplugin/factory.hpp"
#include "kelplugin/load_failure.hpp"
#include "kelplugin/text.hpp"
#include "rovivev/numeric.hpp"
#include "rovivev/pch2/pch2.hpp"
#include "ruvazidiv/verify.hpp"

#include <mutex>

namespace kelplugin {

using rovivev::patch::Patch;
namespace fs = std::filesystem;

namespace {

bool blank(std::uint8_t c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

// The first non-blank byte, or none.
std::optional<std::uint8_t> first_non_blank(std::span<const std::uint8_t> bytes) {
    for (std::uint8_t c : bytes)
        if (!blank(c))
            return c;
    return std::nullopt;
}

// None when the bytes are UTF-8, else the index of the byte where they stop
// being so.
std::optional<std::size_t> utf8_error(std::span<const std::uint8_t> s) {
    // Walks from one sequence to the next; i stays on a sequence's first byte until the whole of
    // it has passed.
    std::size_t i = 0;
    while (i < s.size()) {
        std::uint8_t c = s[i];
        std::size_t need = 0;
        std::uint8_t lo = 0x80, hi = 0xbf; // bounds of the second byte
        if (c < 0x80) {
            ++i;
            // A byte below 0x80 is a character of its own.
            continue;
        } else if (c >= 0xc2 && c <= 0xdf) {
            need = 1;
        } else if (c >= 0xe0 && c <= 0xef) {
            need = 2;
            // After e0, a second byte below a0 would spell a character that fits in two bytes,
            // which UTF-8 forbids.
            lo = c == 0xe0 ? 0xa0 : 0x80;
            // After ed, a second byte above 9f would give a surrogate, U+D800 to U+DFFF, which
            // isn't a character.
            hi = c == 0xed ? 0x9f : 0xbf;
        } else if (c >= 0xf0 && c <= 0xf4) {
            need = 3;
            // The same two limits for four bytes: f0 needs 90 or more, or three bytes would do,
            // and f4 allows 8f at most, as the code points end at U+10FFFF.
            lo = c == 0xf0 ? 0x90 : 0x80;
            hi = c == 0xf4 ? 0x8f : 0xbf;
        } else {
            // 80 to c1 and f5 to ff can't begin a sequence.
            return i;
        }
        // A wrong or missing byte is reported at the sequence's start: 41 c3 28 gives 1, not 2.
        for (std::size_t k = 1; k <= need; ++k) {
            if (i + k >= s.size())
                return i;
            std::uint8_t b = s[i + k];
            bool ok = k == 1 ? (b >= lo && b <= hi) : (b >= 0x80 && b <= 0xbf);
            if (!ok)
                return i;
        }
        i += need + 1;
    }
    return std::nullopt;
}

// The import of the hardware instrument's files, unless a test puts another reader in.
rovivev::Result<Parsed, rovivev::patch::LoadError> import_pch2(std::span<const std::uint8_t> bytes,
                                                               std::string_view name) {
    auto converted = rovivev::patch::parse_pch2(bytes, name);
    if (!converted)
        return rovivev::fail(converted.error());
    return Parsed{std::move(converted->patch), std::move(converted->warnings)};
}

// Guards pch2_reader, which set_pch2_reader may swap while another thread parses.
std::mutex pch2_lock;
Pch2Reader pch2_reader = import_pch2;

std::string lossy(const fs::path& p) {
    // Paths are byte strings here; the JSON writer replaces invalid UTF-8.
    return p.string();
}

// The name a note gives the file: its last part (a folder's given with a
// closing slash too), or the whole path where there is none ("/").
std::string shown_name(const fs::path& path) {
    const fs::path last = path.has_filename() ? path.filename() : path.parent_path().filename();
    return text::lossy_utf8((last.empty() ? path : last).string());
}

} // namespace

void set_pch2_reader(Pch2Reader reader) {
    std::lock_guard guard(pch2_lock);
    // An empty reader brings the usual import back.
    pch2_reader = reader ? std::move(reader) : Pch2Reader(import_pch2);
}

// Drops the folders and the last suffix: "/a/Pad 1.5.json" gives "Pad 1.5".
std::string stem_of(std::string_view path) {
    return text::lossy_utf8(fs::path(path).stem().string());
}

rovivev::Result<Parsed, std::string> parse(const PatchFile& file) {
    std::span<const std::uint8_t> bytes = file.bytes;
    const std::string name = text::lossy_utf8(fs::path(file.path).filename().string());
    // The content decides, not the file's suffix: a brace after any blanks means JSON. An empty or
    // blank file has no such byte and goes to the .pch2 reader.
    if (first_non_blank(bytes) == '{') {
        // Checked before the JSON reader runs, so the user is told which byte isn't text.
        if (auto e = utf8_error(bytes))
            return rovivev::fail(not_text_failure(*e, name));
        auto p = Patch::from_json(file.text());
        if (!p)
            return rovivev::fail(load_failure(p.error(), name));
        return Parsed{std::move(p).value(), {}};
    }
    Pch2Reader reader;
    {
        std::lock_guard guard(pch2_lock);
        // Copied under the lock and called outside it, so a long import holds nobody up.
        reader = pch2_reader;
    }
    if (!reader)
        return rovivev::fail(name + " can't be read: .pch2 files don't load here");
    auto p = reader(bytes, stem_of(file.path));
    if (!p)
        return rovivev::fail(load_failure(p.error(), name));
    return std::move(p).value();
}

// Without a file this loads the empty patch. Parsing comes before any shared state is touched, so
// a file that doesn't read leaves the current patch as it was.
rovivev::Result<Loaded, std::string> load(KelParams& params, Shared& shared,
                                          host::Gestures& gestures, std::optional<PatchFile> file) {
    Parsed parsed;
    if (!file) {
        auto p = Patch::from_json(empty_patch_text);
        parsed.patch = std::move(p).value();
    } else {
        auto p = parse(*file);
        if (!p)
            return rovivev::fail(p.error());
        parsed = std::move(p).value();
    }
    const Patch& patch = parsed.patch;
    // A session still waiting for the worker (the host's, or the program's
    // saved one) would be applied over the patch the user chose now.
    shared.drop_waiting();

    shared.free_retired();

    std::array<float, macro_count> macros{};
    std::string name;
    std::optional<std::string> path;
    if (!file) {
        // The empty patch takes over the macros as they stand now, whereas a file brings its own
        // from its active variation.
        for (std::size_t k = 0; k < macro_count; ++k)
            macros[k] = params.macro(k);
        name = "Init";
    } else {
        if (patch.active_variation < patch.variations.size()) {
            const auto& dials = patch.variations[patch.active_variation].dials;
            // Macros without a dial stay at 0, as do all of them when the active variation is out
            // of range.
            for (std::size_t k = 0; k < macro_count && k < dials.size(); ++k)
                macros[k] = rovivev::numeric::clamp(dials[k], 0.0f, 1.0f);
        }
        name = stem_of(file->path);
        if (fs::path(file->path).is_absolute())
            path = file->path;
    }
    // The patch counts from 0 and the parameter from 1 to 8: 0 becomes 1, and 9 is held at 7 and
    // becomes 8.
    std::uint64_t variation = std::min<std::uint64_t>(patch.active_variation, 7) + 1;

    // The patch chosen now owns the play state, unless a record comes in the
    // meantime: it is newer.
    const std::uint64_t stamp = shared.play.stamp();
    std::unique_ptr<Engine> engine;
    float rate = shared.engine_rate.load(std::memory_order_relaxed);
    // Without an engine rate there is nothing to build for. The patch is published and kept all
    // the same, and a later reset builds its engine from the kept file.
    if (rate > 0.0f) {
        Built built = engine_kit().build(patch, 32,
                                         shared.engine_block.load(std::memory_order_relaxed), rate);
        engine = std::move(built.engine);
        parsed.warnings.insert(parsed.warnings.end(), built.warnings.begin(), built.warnings.end());
        // The engine starts from the empty patch's own dials, so the macros carried over are set
        // on it here.
        if (!file)
            for (std::size_t k = 0; k < macro_count; ++k)
                engine->set_morph(k, macros[k]);
    }

    std::vector<std::string> warnings = parsed.warnings;
    shared.publish(PatchInfo(name, path, patch, parsed.warnings), patch, stamp);

    for (std::size_t k = 0; k < macro_count; ++k)
        host::gesture(gestures, param_descs()[p_macro1 + k].id, macros[k]);
    host::gesture(gestures, param_descs()[p_variation].id, static_cast<double>(variation));

    const DialRows own = patch_dials(patch);
    // Needs both the file's text and the engine, so it comes before either is moved away. No file
    // counts as hash 0, the same as in build_playing.
    shared.play.keep_built(stamp, file ? fnv1a(file->text()) : 0, engine.get(), &own);
    {
        std::unique_lock guard(shared.file.lock);
        shared.file.value = std::move(file);
    }
    shared.changes.fetch_add(1, std::memory_order_relaxed);
    // Noted before the engine is moved, after which the pointer is null.
    bool built = engine != nullptr;
    if (engine)
        shared.hand_over(std::move(engine), false, stamp);
    return Loaded{std::move(name), std::move(warnings), built};
}

rovivev::Result<Loaded, std::string> load_patch(KelParams& params, Shared& shared,
                                                host::Gestures& gestures, const fs::path& path) {
    // A folder or an I/O error answers the system's words here, said of the
    // file; reading through a stream would throw instead.
    std::string why;
    // On failure, why holds the reason that goes into the message.
    std::optional<std::string> content = read_file(path, &why);
    if (!content)
        return rovivev::fail(read_failure(why, shown_name(path)));
    std::vector<std::uint8_t> bytes(content->begin(), content->end());
    PatchFile file;
    file.path = lossy(path);
    // For a file that isn't JSON, the hash of its original bytes is noted. keep_edit and saved_as
    // carry it along when the kept bytes become other text.
    if (first_non_blank(bytes) != '{')
        file.origin = ruvazidiv::sha256_hex(bytes);
    file.bytes = std::move(bytes);
    return load(params, shared, gestures, std::move(file));
}

rovivev::Result<Loaded, std::string> load_factory(KelParams& params, Shared& shared,
                                                  host::Gestures& gestures, std::size_t number) {
    if (number >= factory_count)
        return rovivev::fail(std::string("no such factory patch"));
    const FactoryPatch& f = factory_patches()[number];
    PatchFile file;
    // The path is relative, so load shows the name but reports no path on disk; stem_of takes the
    // suffix off again.
    file.path = std::string(f.name) + ".json";
    file.bytes.assign(f.text.begin(), f.text.end());
    return load(params, shared, gestures, std::move(file));
}

// Makes an edited patch the kept one, as JSON text, without building an engine.
void keep_edit(Shared& shared, std::uint64_t generation, const Patch& patch) {
    // Written before the lock is taken: a save meanwhile never waits for a
    // large patch's text.
    std::string text = patch.to_json();
    {
        std::unique_lock guard(shared.file.lock);
        PatchFile next;
        next.path = "Init";
        // Stays 0 when no file is kept, the hash that load and build_playing use for that case.
        std::uint64_t old_hash = 0;
        if (shared.file.value) {
            next.path = shared.file.value->path;
            next.origin = shared.file.value->origin;
            old_hash = fnv1a(shared.file.value->text());
        }
        next.bytes.assign(text.begin(), text.end());
        next.edited = true;
        // The play state follows to the new text if it belonged to the old one; if the hash is
        // already another, it stays. This happens under the file's lock, so others who take that
        // lock see text and hash change together.
        shared.play.hash.compare_exchange_strong(old_hash, fnv1a(text), std::memory_order_relaxed);
        shared.file.value = std::move(next);
    }
    shared.changes.fetch_add(1, std::memory_order_relaxed);
    {
        std::lock_guard guard(shared.info.lock);
        shared.info.value.edited = true;
        shared.info.value.macro_names = macro_names(patch);
        shared.info.value.used = used_macros(patch);
    }
    // The copy is made before the lock is taken, and old holds the replaced patch until after the
    // lock is released, so neither copying nor freeing a large patch happens under it.
    auto copy = std::make_shared<const Patch>(patch);
    std::shared_ptr<const Patch> old;
    {
        std::lock_guard guard(shared.published.lock);
        old = std::move(shared.published.value.patch);
        shared.published.value.patch = std::move(copy);
        shared.published.value.generation = generation;
    }
}

// Makes the saved bytes and their path the kept file. Unlike keep_edit it publishes no patch,
// since it updates just the name, the path and the edited mark.
void saved_as(Shared& shared, const fs::path& path, std::span<const std::uint8_t> bytes) {
    PatchFile next;
    next.path = lossy(path);
    next.bytes.assign(bytes.begin(), bytes.end());
    {
        std::unique_lock guard(shared.file.lock);
        std::uint64_t old_hash = 0;
        if (shared.file.value) {
            next.origin = shared.file.value->origin;
            old_hash = fnv1a(shared.file.value->text());
        }
        // As in keep_edit, the play state moves along if it belonged to the text replaced here.
        shared.play.hash.compare_exchange_strong(old_hash, fnv1a(bytes), std::memory_order_relaxed);
        // Copied, not moved, because the path in next is read again below.
        shared.file.value = next;
    }
    shared.changes.fetch_add(1, std::memory_order_relaxed);
    {
        std::lock_guard guard(shared.info.lock);
        shared.info.value.name = stem_of(next.path);
        shared.info.value.path = next.path;
        shared.info.value.edited = false;
    }
}

} // namespace kelplugin
