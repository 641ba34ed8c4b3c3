/*
 * Turns Faust source into a Program that holds an interpreter factory and a description of the
 * script. The compile goes through compiler::run, and its reply must pass the version, refusal and
 * index checks before program_of gives the bitcode to libfaust. program_of makes one short-lived
 * instance, asks it for its metadata, controls and channel counts, then deletes it and keeps the
 * factory. A Collector gathers the controls through C callbacks that get it back from a void
 * pointer. Metadata declared for a zone waits in its pending list until the widget with that zone
 * arrives.
 */
#include "faust_host/compiler_report.hpp"
#include "faust_host/guard.hpp"
#include "faust_host/libfaust.hpp"

#include "instance_memory.hpp"

#include <faust/gui/UI.h>

#include <algorithm>
#include <array>
#include <exception>
#include <optional>

namespace faust_host::libfaust {

namespace fs = std::filesystem;

// Null gives an empty string. Well-formed sequences are copied whole, and the checks run from
// cheap to costly: lead byte, continuation bytes, then the range of the code point.
std::string text_of(const char* s) {
    if (!s)
        return {};
    // Invalid UTF-8 sequences become U+FFFD.
    std::string out;
    const auto* p = reinterpret_cast<const unsigned char*>(s);
    while (*p) {
        const unsigned char c = *p;
        // The lead byte's high bits give the sequence length: 0xE2 >> 4 is 0xE, so three bytes. A
        // stray continuation byte, or 0xF8 and above, gives 0.
        std::size_t n = c < 0x80           ? 1
                        : (c >> 5) == 0x6  ? 2
                        : (c >> 4) == 0xE  ? 3
                        : (c >> 3) == 0x1E ? 4
                                           : 0;
        // 0xC0 and 0xC1 could only spell ASCII in two bytes. The loop below stops at the first
        // byte that doesn't continue the sequence, and the closing NUL is such a byte, so nothing
        // past the end is read.
        bool ok = n > 0 && !(n == 2 && c < 0xC2);
        for (std::size_t i = 1; ok && i < n; ++i)
            ok = (p[i] & 0xC0) == 0x80;
        // The third byte can be left out because every bound here is a multiple of 64. This turns
        // away overlong forms and surrogates: ED A0 80 gives 0xD800.
        if (ok && n == 3) {
            const unsigned cp = ((c & 0x0F) << 12) | ((p[1] & 0x3F) << 6);
            ok = cp >= 0x800 && (cp < 0xD800 || cp > 0xDFFF);
        }
        // Two bytes settle this range too: F0 80 gives 0, which is overlong, and F4 90 gives
        // 0x110000, past the last code point.
        if (ok && n == 4) {
            const unsigned cp = ((c & 0x07) << 18) | ((p[1] & 0x3F) << 12);
            ok = cp >= 0x10000 && cp <= 0x10FFFF;
        }
        if (ok) {
            out.append(reinterpret_cast<const char*>(p), n);
            p += n;
        } else {
            out += "\xEF\xBF\xBD";
            ++p;
            // One mark covers the bad lead byte and at most n - 1 continuation bytes after it. E2
            // 82 followed by "A" becomes one mark and then "A"; a stray byte, with n at 0, skips
            // only itself.
            while ((*p & 0xC0) == 0x80 && n > 1) {
                ++p;
                --n;
            }
        }
    }
    return out;
}

// Claims the metadata already declared for this zone, so a declare has to come before its widget.
void Collector::add(ControlKind kind, const char* label, float* zone, float init, float min,
                    float max, float step) {
    Control c;
    c.kind = kind;
    c.meta = take_meta(zone);
    c.label = text_of(label);
    c.zone = zone;
    c.init = init;
    c.min = min;
    c.max = max;
    c.step = step;
    controls.push_back(std::move(c));
}

// Splits pending by zone and keeps the order on both sides. With entries for zones A, B, A, taking
// A returns the first and third and leaves B waiting. Repeated keys are all kept.
Meta Collector::take_meta(const float* zone) {
    Meta taken;
    std::vector<Pending> rest;
    for (Pending& p : pending) {
        if (p.zone == zone)
            taken.emplace_back(std::move(p.key), std::move(p.value));
        else
            rest.push_back(std::move(p));
    }
    pending = std::move(rest);
    return taken;
}

namespace {

// The pointer has to be the one ui_glue stored, since the cast checks nothing.
Collector& of(void* ui) {
    return *static_cast<Collector*>(ui);
}

extern "C" {

void meta_declare(void* list, const char* key, const char* value) {
    static_cast<Meta*>(list)->emplace_back(text_of(key), text_of(value));
}

// Metadata with a null zone, as Faust declares for groups, is dropped: it belongs to no control.
void declare(void* ui, float* zone, const char* key, const char* value) {
    if (zone)
        of(ui).pending.push_back({zone, text_of(key), text_of(value)});
}

// The callback carries no range, so a button is recorded as starting at 0 and going from 0 to 1 in
// steps of 1.
void add_button(void* ui, const char* label, float* zone) {
    of(ui).add(ControlKind::button, label, zone, 0, 0, 1, 1);
}

void add_check_button(void* ui, const char* label, float* zone) {
    of(ui).add(ControlKind::check_button, label, zone, 0, 0, 1, 1);
}

void add_slider(void* ui, const char* label, float* zone, float init, float min, float max,
                float step) {
    of(ui).add(ControlKind::slider, label, zone, init, min, max, step);
}

void add_num_entry(void* ui, const char* label, float* zone, float init, float min, float max,
                   float step) {
    of(ui).add(ControlKind::num_entry, label, zone, init, min, max, step);
}

// A bargraph shows a value and isn't kept as a control. Its metadata is still taken, and
// discarded, so that it doesn't stay in pending.
void add_bargraph(void* ui, const char*, float* zone, float, float) {
    of(ui).take_meta(zone);
}

void add_soundfile(void* ui, const char*, const char*, Soundfile**) {
    ++of(ui).soundfiles;
}

// Groups leave no trace, so the controls form one flat list in the order of the walk.
void open_box(void*, const char*) {}
void close_box(void*) {}

} // extern "C"

} // namespace

namespace {

// Counts the soundfiles the interpreter's C++ walk reports; nothing else.
struct SoundfileCounter final : ::UI {
    std::size_t soundfiles = 0;

    void openTabBox(const char*) override {}
    void openHorizontalBox(const char*) override {}
    void openVerticalBox(const char*) override {}
    void closeBox() override {}
    void addButton(const char*, FAUSTFLOAT*) override {}
    void addCheckButton(const char*, FAUSTFLOAT*) override {}
    void addVerticalSlider(const char*, FAUSTFLOAT*, FAUSTFLOAT, FAUSTFLOAT, FAUSTFLOAT,
                           FAUSTFLOAT) override {}
    void addHorizontalSlider(const char*, FAUSTFLOAT*, FAUSTFLOAT, FAUSTFLOAT, FAUSTFLOAT,
                             FAUSTFLOAT) override {}
    void addNumEntry(const char*, FAUSTFLOAT*, FAUSTFLOAT, FAUSTFLOAT, FAUSTFLOAT,
                     FAUSTFLOAT) override {}
    void addHorizontalBargraph(const char*, FAUSTFLOAT*, FAUSTFLOAT, FAUSTFLOAT) override {}
    void addVerticalBargraph(const char*, FAUSTFLOAT*, FAUSTFLOAT, FAUSTFLOAT) override {}
    void addSoundfile(const char*, const char*, Soundfile**) override { ++soundfiles; }
};

} // namespace

// The glue holds a bare pointer to this Collector, which must stay alive and in place until
// build_ui has returned.
UIGlue Collector::ui_glue() {
    UIGlue glue{};
    glue.uiInterface = this;
    glue.openTabBox = open_box;
    glue.openHorizontalBox = open_box;
    glue.openVerticalBox = open_box;
    glue.closeBox = close_box;
    glue.addButton = add_button;
    glue.addCheckButton = add_check_button;
    glue.addVerticalSlider = add_slider;
    glue.addHorizontalSlider = add_slider;
    glue.addNumEntry = add_num_entry;
    glue.addHorizontalBargraph = add_bargraph;
    glue.addVerticalBargraph = add_bargraph;
    glue.addSoundfile = add_soundfile;
    glue.declare = declare;
    return glue;
}

MetaGlue Collector::meta_glue(Meta& meta) {
    return MetaGlue{&meta, meta_declare};
}

rovivev::Result<Program, compiler::Problem>
Faust::compile(const std::string& name, const std::string& source, const fs::path& folder,
               const compiler::Options& how, const std::atomic<bool>& cancelled) const {
    const auto refuse = [](const char* why) { return rovivev::fail(compiler::Problem{why}); };
    // A std::string can carry a NUL where a C string would end, so such text is refused before the
    // compiler runs.
    for (const fs::path* p : {&folder, &include_})
        if (p->native().find('\0') != std::string::npos)
            return refuse("a folder name has a NUL in it");
    if (name.find('\0') != std::string::npos)
        return refuse("the name has a NUL in it");
    if (source.find('\0') != std::string::npos)
        return refuse("the source has a NUL in it");
    auto reply = compiler::run({path_, include_, folder, name, source}, how, cancelled);
    if (!reply) {
        compiler::Problem stopped = reply.error();
        if (stopped.of_libfaust)
            stopped.text += " with " + compiler::library_named(version_, path_);
        return rovivev::fail(std::move(stopped));
    }
    // A cancel that arrives while the compiler finishes still wins over a good reply.
    if (cancelled.load())
        return compiler::cancelled_compile();
    if (auto refused = compiler::unknown_version(*reply, version_, path_))
        return rovivev::fail(std::move(*refused));
    // Code that doesn't hold together is told as this libfaust's: another
    // may write the same script's code whole.
    const std::string answer = "the answer of " + compiler::library_named(version_, path_);
    if (auto refused = compiler::refusal(*reply, how.limits, answer))
        return rovivev::fail(std::move(*refused));
    if (auto refused = compiler::check_indices(*reply, how.limits, answer))
        return rovivev::fail(std::move(*refused));
    auto program = program_of(*reply);
    if (!program)
        return rovivev::fail(compiler::Problem{program.error()});
    return std::move(program.value());
}

rovivev::Result<Program, compiler::Problem>
Faust::compile(const std::string& name, const std::string& source, const fs::path& folder) const {
    const std::atomic<bool> never{false};
    return compile(name, source, folder, compiler::standard(), never);
}

// On success the returned Program carries the factory; on failure whatever was made is deleted
// here.
rovivev::Result<Program, std::string> Faust::program_of(const compiler::Reply& reply) const {
    std::array<char, 4096> error{};
    Program program;
    program.memory = instance_bytes(reply.instance);
    std::unique_ptr<InstanceMemory> memory;
    // Memory is taken up front only for a library that manages it; otherwise the pointer stays
    // null and is passed on as such.
    if (manages_memory(*this) && !(memory = InstanceMemory::take(program.memory)))
        return rovivev::fail(short_of(program.memory));
    Call call;
    if (!call.open())
        return rovivev::fail(std::string(ending));
    // Both live outside the try so that the catch can tell by null how far things got.
    interpreter_dsp_factory* factory = nullptr;
    interpreter_dsp* dsp = nullptr;
    Collector collector;
    SoundfileCounter counter;
    // A library that takes no memory manager throws when it can't have the
    // memory an instance takes; that costs this script only.
    try {
        factory = fn_.read_bitcode(reply.bitcode.c_str(), error.data());
        if (!factory)
            return rovivev::fail(std::string("Faust couldn't read back what it compiled"));
        manage_memory(*this, factory);
        dsp = make_instance(*this, factory, memory.get());
        if (!dsp) {
            fn_.delete_factory(factory);
            return rovivev::fail(std::string("Faust couldn't make an instance of it"));
        }
        // Its constants may trap at this rate; its controls are there all
        // the same, and an instance made to play says so.
        guard::Seat seat;
        seat.run([&] { fn_.init(dsp, 48000); });
        MetaGlue meta = Collector::meta_glue(program.meta);
        fn_.metadata(dsp, &meta);
        UIGlue ui = collector.ui_glue();
        fn_.build_ui(dsp, &ui);
        // libfaust 2.54's C walk never reports soundfiles, and an instance
        // whose soundfile was never filled crashes in its first compute; the
        // C++ walk and the description report them wherever they were defined.
        if (fn_.build_ui_cpp)
            fn_.build_ui_cpp(dsp, &counter);
        // A negative count becomes 0; cast straight to size_t, -1 would be a huge number of
        // channels.
        program.inputs = static_cast<std::size_t>(std::max(fn_.num_inputs(dsp), 0));
        program.outputs = static_cast<std::size_t>(std::max(fn_.num_outputs(dsp), 0));
    } catch (const std::exception& e) {
        // The instance goes before the factory it was made from.
        if (dsp)
            delete_instance(*this, dsp, memory.get());
        if (factory)
            fn_.delete_factory(factory);
        return rovivev::fail(std::string("Faust couldn't make an instance of it: ") + e.what());
    }
    // The controls keep their zone pointers, but those pointed into this instance and mustn't be
    // followed from here on.
    delete_instance(*this, dsp, memory.get());
    program.controls = std::move(collector.controls);
    const std::optional<CompilerReport> report = compiler_report(reply.description);
    // The three counts describe the same soundfiles, so the largest is taken, not the sum: 0, 2
    // and 1 give 2. A description with no report counts as 0.
    program.soundfiles = std::max(
        {collector.soundfiles, counter.soundfiles, report ? report->soundfiles : std::size_t{0}});
    // Set last, so no failing path that deletes the factory has already put it in a Program.
    program.factory = factory;
    return program;
}

} // namespace faust_host::libfaust
