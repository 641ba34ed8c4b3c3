/*
 * Turns the library's JSON answers into C++ records. `read_answer` parses a whole body and starts
 * the `read` of the type asked for, which may call the `read` of nested records on the same
 * reader. Apart from `Item`, the records go through `object`, which passes the index of each key
 * it meets to a callback that stores the value. That index is the key's position in the `keys`
 * array, so the array, the cases and the list of required indexes have to change together.
 */
#include "kelplugin/library/records.hpp"

#include "rovivev/json/record.hpp"
#include "rovivev/json/value.hpp"

#include <bit>
#include <charconv>

namespace kelplugin::library {

namespace json = rovivev::json;
using json::Reader;
using json::Shape;
using json::Type;

namespace {

// Records come as objects only.
template <class F> void object(Reader& in, const Shape& shape, F&& field) {
    // The type is tested before `read_record` runs, so an array is reported as the wrong type
    // under the record's own name.
    if (in.peek() != Type::object)
        in.invalid_type(shape.name);
    json::read_record(in, shape, std::forward<F>(field));
}

// Gives an empty optional when there is no value to read; the lambda runs only for a real one.
std::optional<std::string> optional_text(Reader& in) {
    return json::read_optional(in, [&] { return in.read_string(); });
}

// `T` sets the accepted range as well as the result type, as `read_int` is asked for that very
// type.
template <class T> std::optional<T> optional_int(Reader& in) {
    return json::read_optional(in, [&] { return in.read_int<T>(); });
}

// Keeps the order of the JSON list; an empty list gives an empty vector.
std::vector<std::string> texts(Reader& in) {
    std::vector<std::string> out;
    json::read_list(in, [&] { out.push_back(in.read_string()); });
    return out;
}

// `T::read` has to consume exactly one value, since the next element is read from where it leaves
// the reader.
template <class T> std::vector<T> records(Reader& in) {
    std::vector<T> out;
    json::read_list(in, [&] { out.push_back(T::read(in)); });
    return out;
}

// Any JSON number as a 64-bit float.
double f64(Reader& in) {
    // The type test comes first because `skip` passes over a value of any type and would hand
    // back, say, a string's text.
    if (in.peek() != Type::number)
        in.invalid_type("f64");
    // The offset is taken before `skip` moves on, so that an error points at the number's start
    // and not behind it.
    std::size_t at = in.offset();
    std::string_view s = in.skip();
    double v = 0;
    // `from_chars` doesn't depend on the locale. It reports a number such as 1e999 as out of
    // range, and the test of `end` makes sure that the whole text was used.
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || end != s.data() + s.size())
        Reader::fail_at(at, "number out of range");
    return v;
}

// A key's position is its field number in `summary_field`: "id" is 0 and "platforms" is 17. A key
// put in the middle shifts the numbers of all that follow.
constexpr std::string_view summary_keys[] = {
    "id",     "kind",      "slug",           "name",   "summary", "author",
    "type",   "format",    "category",       "module", "tags",    "licence",
    "rating", "downloads", "latest_version", "page",   "vendor",  "platforms"};
// Only "id" has to be there. The shape stands outside `Summary::read` because `Item::read` looks
// up its keys in it too.
constexpr Shape summary_shape{"struct Summary", "struct Summary with 18 elements", summary_keys,
                              json::required({0})};

// Reads the value at the reader's position into the field with this number. It is apart from
// `Summary::read` so that `Item::read` can fill a summary from keys it has set aside.
void summary_field(Summary& s, Reader& in, std::size_t field) {
    switch (field) {
    case 0:
        s.id = in.read_string();
        break;
    case 1:
        s.kind = in.read_string();
        break;
    case 2:
        s.slug = in.read_string();
        break;
    case 3:
        s.name = in.read_string();
        break;
    case 4:
        s.summary = optional_text(in);
        break;
    case 5:
        s.author = Author::read(in);
        break;
    case 6:
        s.type = optional_text(in);
        break;
    case 7:
        s.format = optional_text(in);
        break;
    case 8:
        s.category = optional_text(in);
        break;
    case 9:
        s.module = optional_text(in);
        break;
    case 10:
        s.tags = texts(in);
        break;
    case 11:
        s.licence = in.read_string();
        break;
    case 12:
        s.rating = Rating::read(in);
        break;
    case 13:
        s.downloads = in.read_int<std::uint64_t>();
        break;
    case 14:
        s.latest_version = optional_int<std::uint32_t>(in);
        break;
    case 15:
        s.page = in.read_string();
        break;
    case 16:
        s.vendor = optional_text(in);
        break;
    case 17:
        // Unlike `tags`, the list itself is optional, so "no platforms given" stays distinct from
        // an empty list.
        s.platforms = json::read_optional(in, [&] { return texts(in); });
        break;
    }
}

} // namespace

// Neither key is required: one that is missing leaves its field at the default.
Author Author::read(Reader& in) {
    static constexpr std::string_view keys[] = {"id", "artist"};
    static constexpr Shape shape{"struct Author", "struct Author with 2 elements", keys, 0};
    Author a;
    // With two string fields the index only picks the target: 0 is `id`, 1 is `artist`.
    object(in, shape, [&](std::size_t f) { (f == 0 ? a.id : a.artist) = in.read_string(); });
    return a;
}

// The average may be without a value while the count is still a plain number. Both keys may be
// missing.
Rating Rating::read(Reader& in) {
    static constexpr std::string_view keys[] = {"average", "count"};
    static constexpr Shape shape{"struct Rating", "struct Rating with 2 elements", keys, 0};
    Rating r;
    object(in, shape, [&](std::size_t f) {
        if (f == 0)
            r.average = json::read_optional(in, [&] { return f64(in); });
        else
            r.count = in.read_int<std::uint32_t>();
    });
    return r;
}

// Unlike an `Item`, a summary on its own needs no second pass: each value is stored as its key
// comes up.
Summary Summary::read(Reader& in) {
    Summary s;
    object(in, summary_shape, [&](std::size_t f) { summary_field(s, in, f); });
    return s;
}

// Only "module" is required; an entry may leave open which item provides it and in which version.
Requirement Requirement::read(Reader& in) {
    static constexpr std::string_view keys[] = {"module", "item", "min_version", "source_hash"};
    static constexpr Shape shape{"struct Requirement", "struct Requirement with 4 elements", keys,
                                 json::required({0})};
    Requirement r;
    object(in, shape, [&](std::size_t f) {
        switch (f) {
        case 0:
            r.module = in.read_string();
            break;
        case 1:
            r.item = optional_text(in);
            break;
        case 2:
            r.min_version = optional_int<std::uint32_t>(in);
            break;
        case 3:
            r.source_hash = optional_text(in);
            break;
        }
    });
    return r;
}

// Only "number" is required. `Library::checked` compares the status with "published" and "failed"
// and polls on for anything else, so an answer without a status isn't an error here.
Version Version::read(Reader& in) {
    static constexpr std::string_view keys[] = {"number",     "changelog",   "status",
                                                "created_at", "source_hash", "report"};
    static constexpr Shape shape{"struct Version", "struct Version with 6 elements", keys,
                                 json::required({0})};
    Version v;
    object(in, shape, [&](std::size_t f) {
        switch (f) {
        case 0:
            v.number = in.read_int<std::uint32_t>();
            break;
        case 1:
            v.changelog = in.read_string();
            break;
        case 2:
            v.status = in.read_string();
            break;
        case 3:
            v.created_at = in.read_string();
            break;
        case 4:
            v.source_hash = optional_text(in);
            break;
        case 5:
            // The report is kept as JSON source text, so its form doesn't matter here; `reason`
            // parses it when it is wanted.
            v.report = json::read_optional(in, [&] { return std::string(in.skip()); });
            break;
        }
    });
    return v;
}

// Gives the text of "message" in the report, or an empty string when there is no report, it isn't
// a readable object, or the message is missing or not a string. For example, {"message": "too
// loud"} gives "too loud", while ["too loud"] gives nothing.
std::string Version::reason() const {
    if (!report)
        return {};
    auto doc = json::Document::parse(*report);
    if (!doc || doc->root().type() != Type::object)
        return {};
    auto message = doc->root().find("message");
    if (!message || message->type() != Type::string)
        return {};
    return message->as_string();
}

// An item's JSON holds the summary's keys side by side with its own four, so one shape doesn't
// cover it. The first pass reads the item's own keys and notes where the others are; the second
// reads the summary's keys from those places.
Item Item::read(Reader& in) {
    static constexpr std::string_view keys[] = {"description", "versions", "manifest", "requires"};
    if (in.peek() != Type::object)
        in.invalid_type("struct Item");
    Item item;
    in.begin_object("struct Item");
    // One bit for each of the item's own keys: "versions" has index 1 and so sets the value 2. A
    // bit already set means that the key came twice.
    unsigned seen = 0;
    // Summary keys are set aside and read once the object has ended.
    std::vector<std::pair<std::string, std::size_t>> aside;
    std::string_view key;
    while (in.next_key(key)) {
        std::size_t f = 0;
        // A plain search over four keys; ending at the array's size means that the key isn't one
        // of the item's own.
        while (f < std::size(keys) && keys[f] != key)
            ++f;
        if (f == std::size(keys)) {
            // The offset has to be noted before `skip`, as it must point at the value for the
            // second pass.
            aside.emplace_back(std::string(key), in.offset());
            in.skip();
            continue;
        }
        if (seen & (1u << f))
            in.duplicate_field(keys[f]);
        seen |= 1u << f;
        switch (f) {
        case 0:
            item.description = optional_text(in);
            break;
        case 1:
            item.versions = records<Version>(in);
            break;
        case 2:
            // The manifest isn't parsed, only kept as its source text.
            item.manifest = std::string(in.skip());
            break;
        case 3:
            item.requirements = records<Requirement>(in);
            break;
        }
    }
    // Like `seen`, but for the summary's keys: 18 bits are in use, and the 64-bit type leaves room
    // for more.
    std::uint64_t found = 0;
    for (const auto& [name, at] : aside) {
        std::size_t f = summary_shape.index_of(name);
        // A key that isn't in the summary either is ignored, even when it comes twice, so new keys
        // in an answer do no harm.
        if (f == summary_shape.fields.size())
            continue;
        // The main reader is past the object by now, so the error is raised at the offset noted
        // for the second value.
        if (found & (std::uint64_t{1} << f))
            Reader::fail_at(at, "duplicate field `" + name + "`");
        found |= std::uint64_t{1} << f;
        // A second reader over the same text starts right at the value, leaving the position of
        // `in` alone.
        Reader value(in.text(), at);
        summary_field(item.summary, value, f);
    }
    // Bit 0 stands for "id", the one key `summary_shape` requires. The rule is repeated here
    // because this path doesn't go through `object`.
    if (!(found & 1))
        in.missing_field("id");
    return item;
}

// Path, role and digest (0, 1 and 3) are required; the size and the platform may be missing.
PackageFile PackageFile::read(Reader& in) {
    static constexpr std::string_view keys[] = {"path", "role", "size", "sha256", "platform"};
    static constexpr Shape shape{"struct PackageFile", "struct PackageFile with 5 elements", keys,
                                 json::required({0, 1, 3})};
    PackageFile p;
    object(in, shape, [&](std::size_t f) {
        switch (f) {
        case 0:
            p.path = in.read_string();
            break;
        case 1:
            p.role = in.read_string();
            break;
        case 2:
            p.size = in.read_int<std::uint64_t>();
            break;
        case 3:
            p.sha256 = in.read_string();
            break;
        case 4:
            p.platform = optional_text(in);
            break;
        }
    });
    return p;
}

// Kind, item, name and version (0, 1, 2 and 5) are required. Which of the other fields are filled
// is not checked against the kind here, so a caller has to test the one it needs.
Package Package::read(Reader& in) {
    static constexpr std::string_view keys[] = {
        "kind",  "item",      "name",   "slug",        "page",  "version", "author",
        "patch", "composite", "module", "source_hash", "files", "requires"};
    static constexpr Shape shape{"struct Package", "struct Package with 13 elements", keys,
                                 json::required({0, 1, 2, 5})};
    Package p;
    // Keeps an embedded JSON value as source text, or empty when there is none. It is used for the
    // patch and the composite, which are thus handed on just as they were written.
    auto source = [&] { return json::read_optional(in, [&] { return std::string(in.skip()); }); };
    object(in, shape, [&](std::size_t f) {
        switch (f) {
        case 0:
            p.kind = in.read_string();
            break;
        case 1:
            p.item = in.read_string();
            break;
        case 2:
            p.name = in.read_string();
            break;
        case 3:
            p.slug = in.read_string();
            break;
        case 4:
            p.page = in.read_string();
            break;
        case 5:
            p.version = in.read_int<std::uint32_t>();
            break;
        case 6:
            p.author = in.read_string();
            break;
        case 7:
            p.patch = source();
            break;
        case 8:
            p.composite = source();
            break;
        case 9:
            p.module = optional_text(in);
            break;
        case 10:
            p.source_hash = optional_text(in);
            break;
        case 11:
            p.files = records<PackageFile>(in);
            break;
        case 12:
            p.requirements = records<Requirement>(in);
            break;
        }
    });
    return p;
}

// Both keys are required, so an entry can't pass with a version that was never sent.
Latest Latest::read(Reader& in) {
    static constexpr std::string_view keys[] = {"id", "latest_version"};
    static constexpr Shape shape{"struct Latest", "struct Latest with 2 elements", keys,
                                 json::required({0, 1})};
    Latest l;
    object(in, shape, [&](std::size_t f) {
        if (f == 0)
            l.id = in.read_string();
        else
            l.latest_version = in.read_int<std::uint32_t>();
    });
    return l;
}

// The list is wrapped in an object with the one key "items", which has to be there even when the
// list is empty.
LatestAnswer LatestAnswer::read(Reader& in) {
    static constexpr std::string_view keys[] = {"items"};
    static constexpr Shape shape{"struct Latest answer", "struct Latest answer with 1 element",
                                 keys, json::required({0})};
    LatestAnswer a;
    object(in, shape, [&](std::size_t) { a.items = records<Latest>(in); });
    return a;
}

Found Found::read(Reader& in) {
    static constexpr std::string_view keys[] = {"item"};
    static constexpr Shape shape{"struct Found", "struct Found with 1 element", keys,
                                 json::required({0})};
    Found a;
    // The shape has a single key, so the index can only be 0 and isn't looked at.
    object(in, shape, [&](std::size_t) { a.item = Summary::read(in); });
    return a;
}

// "items" is required, but "total" isn't: without it the field keeps its default.
Results Results::read(Reader& in) {
    static constexpr std::string_view keys[] = {"items", "total"};
    static constexpr Shape shape{"struct Results", "struct Results with 2 elements", keys,
                                 json::required({0})};
    Results r;
    object(in, shape, [&](std::size_t f) {
        if (f == 0)
            r.items = records<Summary>(in);
        else
            r.total = in.read_int<std::uint64_t>();
    });
    return r;
}

// Both texts may be missing, so even an empty object reads as a reason.
Reason Reason::read(Reader& in) {
    static constexpr std::string_view keys[] = {"code", "message"};
    static constexpr Shape shape{"struct Reason", "struct Reason with 2 elements", keys, 0};
    Reason r;
    object(in, shape, [&](std::size_t f) { (f == 0 ? r.code : r.message) = in.read_string(); });
    return r;
}

// Only "id" is required. Without "can_share" the flag keeps its default, and the reason is a
// nested record that may be absent.
Me Me::read(Reader& in) {
    static constexpr std::string_view keys[] = {"id", "artist", "can_share", "reason"};
    static constexpr Shape shape{"struct Me", "struct Me with 4 elements", keys,
                                 json::required({0})};
    Me m;
    object(in, shape, [&](std::size_t f) {
        switch (f) {
        case 0:
            m.id = in.read_string();
            break;
        case 1:
            m.artist = optional_text(in);
            break;
        case 2:
            m.can_share = in.read_bool();
            break;
        case 3:
            m.reason = json::read_optional(in, [&] { return Reason::read(in); });
            break;
        }
    });
    return m;
}

// Nothing is required, so any object can be read as a refusal as long as "error" and "message",
// where present, are strings.
Refusal Refusal::read(Reader& in) {
    static constexpr std::string_view keys[] = {"error", "message"};
    static constexpr Shape shape{"struct Refusal", "struct Refusal with 2 elements", keys, 0};
    Refusal r;
    object(in, shape, [&](std::size_t f) { (f == 0 ? r.error : r.message) = in.read_string(); });
    return r;
}

// The answer nests its version number: {"item": {...}, "version": {"number": 3}} gives `version`
// 3. The second shape is there only to unwrap that number, and the version's other keys aren't
// stored.
SharedItem SharedItem::read(Reader& in) {
    static constexpr std::string_view keys[] = {"item", "version"};
    static constexpr Shape shape{"struct Answer", "struct Answer with 2 elements", keys,
                                 json::required({0, 1})};
    static constexpr std::string_view number_keys[] = {"number"};
    static constexpr Shape number{"struct Number", "struct Number with 1 element", number_keys,
                                  json::required({0})};
    SharedItem s;
    object(in, shape, [&](std::size_t f) {
        if (f == 0)
            s.item = Summary::read(in);
        else
            object(in, number, [&](std::size_t) { s.version = in.read_int<std::uint32_t>(); });
    });
    return s;
}

// Gives the record, or a text that describes the error. `describe` gets the same body that was
// parsed, since an offset means something only together with that text.
template <class T> rovivev::Result<T, std::string> read_answer(std::string_view body) {
    auto r = json::read_document(body, [](Reader& in) { return T::read(in); });
    if (!r)
        return rovivev::fail(r.error().describe(body));
    return std::move(r).value();
}

// The template's body is in this source file, so a type that other files ask for needs its
// instantiation here or the program won't link. Types read only as parts of others, such as
// `Author` or `Latest`, need none.
template rovivev::Result<Summary, std::string> read_answer<Summary>(std::string_view);
template rovivev::Result<Requirement, std::string> read_answer<Requirement>(std::string_view);
template rovivev::Result<PackageFile, std::string> read_answer<PackageFile>(std::string_view);
template rovivev::Result<Item, std::string> read_answer<Item>(std::string_view);
template rovivev::Result<Version, std::string> read_answer<Version>(std::string_view);
template rovivev::Result<Package, std::string> read_answer<Package>(std::string_view);
template rovivev::Result<LatestAnswer, std::string> read_answer<LatestAnswer>(std::string_view);
template rovivev::Result<Found, std::string> read_answer<Found>(std::string_view);
template rovivev::Result<Results, std::string> read_answer<Results>(std::string_view);
template rovivev::Result<Me, std::string> read_answer<Me>(std::string_view);
template rovivev::Result<Refusal, std::string> read_answer<Refusal>(std::string_view);
template rovivev::Result<SharedItem, std::string> read_answer<SharedItem>(std::string_view);

} // namespace kelplugin::library
