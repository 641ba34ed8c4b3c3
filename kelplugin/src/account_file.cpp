/*
 * Turns a sign-in into the JSON text of its file and back, and names that file after the store.
 * Account::make and Account::keep_file use these, so a change to the keys must be made in both the
 * writer and the reader.
 */
#include "kelplugin/account.hpp"

#include "read_object.hpp"

#include "rovivev/json/record.hpp"
#include "rovivev/json/writer.hpp"

namespace kelplugin::account {

namespace json = rovivev::json;

std::string file_name(std::string_view store) {
    // Stores without a name share "account.json", so the store is also written inside and compared
    // when read.
    if (auto name = servers::store_name(store))
        return "account-" + servers::file_tag(*name) + ".json";
    return "account.json";
}

std::string write_kept(const Kept& k) {
    json::Writer w;
    w.begin_object();
    w.key("store");
    w.string(k.store);
    w.key("email");
    w.string(k.email);
    w.key("token");
    w.string(k.token);
    // No artist means no key at all, which the reader accepts since only fields 0 to 2 are
    // required.
    if (k.artist) {
        w.key("artist");
        w.string(*k.artist);
    }
    w.end_object();
    return w.take();
}

std::optional<Kept> read_kept(std::string_view text) {
    return read_object(text, "struct Kept", [](json::Reader& in) {
        // The position here is the field number in the switch below: "token" is 2.
        static constexpr std::string_view keys[] = {"store", "email", "token", "artist"};
        static constexpr json::Shape shape{"struct Kept", "struct Kept with 4 elements", keys,
                                           json::required({0, 1, 2})};
        Kept k;
        json::read_record(in, shape, [&](std::size_t field) {
            switch (field) {
            case 0:
                k.store = in.read_string();
                break;
            case 1:
                k.email = in.read_string();
                break;
            case 2:
                k.token = in.read_string();
                break;
            case 3:
                k.artist = json::read_optional(in, [&] { return in.read_string(); });
                break;
            }
        });
        return k;
    });
}

} // namespace kelplugin::account
