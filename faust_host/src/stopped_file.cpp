#include "stopped_file.hpp"

#include "kelplugin/files.hpp"
#include "rovivev/json/reader.hpp"
#include "rovivev/json/record.hpp"
#include "rovivev/json/writer.hpp"
#include "rovivev/read_regular.hpp"

#include <algorithm>
#include <charconv>

namespace faust_host {

namespace fs = std::filesystem;
namespace json = rovivev::json;

namespace {

// Far more than 256 entries take.
constexpr std::uintmax_t largest_file = 1u << 20;

std::string hex(std::uint64_t n) {
    std::string out(16, '0');
    for (int i = 15; i >= 0; --i, n >>= 4)
        out[static_cast<std::size_t>(i)] = "0123456789abcdef"[n & 15];
    return out;
}

Stopped read_entry(json::Reader& in) {
    static constexpr std::string_view keys[] = {"hash", "name", "note"};
    static constexpr json::Shape shape{"struct Stopped", "struct Stopped with 3 elements", keys,
                                       json::required({0, 1, 2})};
    Stopped s;
    json::read_record(in, shape, [&](std::size_t field) {
        if (field == 0) {
            const std::string text = in.read_string();
            const auto [end, ec] =
                std::from_chars(text.data(), text.data() + text.size(), s.hash, 16);
            if (text.size() != 16 || ec != std::errc() || end != text.data() + text.size())
                in.fail("a hash is 16 hexadecimal digits");
        } else if (field == 1) {
            s.name = in.read_string();
        } else {
            s.note = in.read_string();
        }
    });
    return s;
}

} // namespace

std::vector<Stopped> read_stopped(const fs::path& file) {
    auto read = rovivev::read_regular(file, largest_file, "");
    if (read.index() != 0)
        return {};
    const std::string& text = std::get<0>(read);
    std::vector<Stopped> out;
    try {
        json::Reader in(text);
        static constexpr std::string_view keys[] = {"stopped"};
        static constexpr json::Shape shape{"struct File", "struct File with 1 element", keys,
                                           json::required({0})};
        json::read_record(in, shape, [&](std::size_t) {
            in.begin_array();
            while (in.next_element())
                out.push_back(read_entry(in));
        });
        in.finish();
    } catch (const json::Error&) {
        return {};
    }
    return out;
}

bool add_stopped(const fs::path& file, const Stopped& entry) {
    std::vector<Stopped> all = read_stopped(file);
    std::erase_if(all, [&](const Stopped& s) { return s.same_text(entry); });
    all.push_back(entry);
    if (all.size() > most_stopped)
        all.erase(all.begin(), all.end() - static_cast<std::ptrdiff_t>(most_stopped));
    json::Writer w;
    w.begin_object();
    w.key("stopped");
    w.begin_array();
    for (const Stopped& s : all) {
        w.begin_object();
        w.key("hash");
        w.string(hex(s.hash));
        w.key("name");
        w.string(s.name);
        w.key("note");
        w.string(s.note);
        w.end_object();
    }
    w.end_array();
    w.end_object();
    return kelplugin::write_text(file, std::string(w.text()) + '\n');
}

} // namespace faust_host
