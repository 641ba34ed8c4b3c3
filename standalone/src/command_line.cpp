/*
 * Turns the program's arguments into a store address and an optional library address, or into a
 * refusal to show. read_command_line only collects; main then calls apply, which passes the
 * addresses on through the environment, and refuse, which ends the program. restart_wait_ms reads
 * the wait that a restarting process leaves in the environment of the new one.
 */
#include "kelplugin/standalone/command_line.hpp"

#include "kelplugin/dialogs.hpp"
#include "kelplugin/servers.hpp"
#include "kelplugin/standalone/signals.hpp"
#include "kelplugin/text.hpp"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace kelplugin::servers {

// Gives the address trimmed and without slashes at its end, or none. A scheme with nothing after
// it is turned down as well: its own slashes are stripped first, so neither prefix matches.
std::optional<std::string> web_address(std::string_view raw) {
    std::string_view s = text::trim(raw);
    while (!s.empty() && s.back() == '/')
        s.remove_suffix(1);
    std::string_view rest;
    if (s.starts_with("https://"))
        rest = s.substr(8);
    else if (s.starts_with("http://"))
        rest = s.substr(7);
    else
        return std::nullopt;
    // A third slash after the scheme would mean that there is no host.
    if (rest.empty() || rest.front() == '/')
        return std::nullopt;
    if (text::has_space(rest))
        return std::nullopt;
    return std::string(s);
}

// Doesn't return: the process ends with status 2. The message is flushed to stderr before the
// dialog, so it doesn't depend on the dialog, and std::_Exit need not flush it.
void refuse(const std::string& message) {
    std::fprintf(stderr, "Kelvane Rivirav: %s\n", message.c_str());
    std::fflush(stderr);
    // A signal to end ends the dialog too.
    dialogs::show_error("Kelvane Rivirav", message, standalone::asked_to_close);
    std::_Exit(2);
}

} // namespace kelplugin::servers

namespace kelplugin::standalone {

// current_store is the store that goes with a --library given alone. On a refusal from inside the
// parsing no addresses are set.
CommandLine read_command_line(std::span<const std::string> args, std::string_view current_store) {
    CommandLine out;
    for (const std::string& a : args) {
        // The arguments are checked before any is parsed, so the later messages quote only valid
        // text.
        if (!text::valid_utf8(a)) {
            out.refusal = "Kelvane Rivirav doesn't know " + text::lossy_utf8(a) +
                          ": it takes --server and --library.";
            return out;
        }
    }
    std::vector<std::string> left(args.begin(), args.end());
    std::optional<std::string> server;
    std::optional<std::string> library;
    // Takes the known options out of left, so what remains is unknown. i moves only past unknown
    // arguments, as an erase brings the next one to the same index: from "x", "--server", "a" only
    // "x" is left. A repeated option keeps its last value.
    for (std::size_t i = 0; i < left.size();) {
        const std::string& a = left[i];
        const std::size_t eq = a.find('=');
        // A copy, because a refers into left and the erase below shifts it. Without "=" eq is npos
        // and the name is the entire argument.
        const std::string name = a.substr(0, eq);
        if (name != "--server" && name != "--library") {
            ++i;
            continue;
        }
        std::string value;
        if (eq != std::string::npos) {
            value = a.substr(eq + 1);
            left.erase(left.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            if (i + 1 >= left.size()) {
                out.refusal = name + " needs a value: " + std::string(hint) + ".";
                return out;
            }
            // The next argument is the value whatever it looks like, even if it begins with
            // dashes.
            value = left[i + 1];
            left.erase(left.begin() + static_cast<std::ptrdiff_t>(i),
                       left.begin() + static_cast<std::ptrdiff_t>(i + 2));
        }
        (name == "--server" ? server : library) = std::move(value);
    }
    if (server || library) {
        Addresses a;
        if (server) {
            // Known servers match in either case and bring their own library, if they have one;
            // otherwise the text must be a web address.
            const std::string key = text::ascii_lower(text::trim(*server));
            const servers::Known* row = nullptr;
            for (const servers::Known& k : servers::KNOWN)
                if (k.name == key)
                    row = &k;
            if (row != nullptr) {
                a.store = row->store;
                if (row->library)
                    a.library = std::string(*row->library);
            } else if (auto address = servers::web_address(*server)) {
                a.store = *address;
            } else {
                out.refusal =
                    "--server " + *server + ": not a server it knows. " + std::string(hint) + ".";
                return out;
            }
        } else {
            a.store = current_store;
        }
        if (library) {
            auto address = servers::web_address(*library);
            if (!address) {
                out.refusal =
                    "--library " + *library + ": not an address. " + std::string(hint) + ".";
                return out;
            }
            // Comes after the server, so a library given by hand replaces the known server's own.
            a.library = *address;
        }
        out.addresses = std::move(a);
    }
    // Names only the first unknown argument. The addresses may already be set at this point.
    if (!left.empty())
        out.refusal =
            "Kelvane Rivirav doesn't know " + left.front() + ": it takes --server and --library.";
    return out;
}

void apply(const Addresses& a) {
    ::setenv("KELVANE_STORE_URL", a.store.c_str(), 1);
    // Without a library the variable is removed, so one inherited from the environment isn't
    // paired with this store.
    if (a.library)
        ::setenv("KELVANE_LIBRARY_URL", a.library->c_str(), 1);
    else
        ::unsetenv("KELVANE_LIBRARY_URL");
}

// Takes digits with at most one "+" before them: "+600" gives 600. An empty text, a lone "+", "-5"
// or a number beyond 64 bits gives none, and so no wait.
std::optional<std::uint64_t> restart_wait_ms(std::optional<std::string_view> value) {
    if (!value)
        return std::nullopt;
    std::string_view s = *value;
    if (s.starts_with('+'))
        s.remove_prefix(1);
    if (s.empty())
        return std::nullopt;
    for (char c : s)
        if (c < '0' || c > '9')
            return std::nullopt;
    std::uint64_t ms = 0;
    auto r = std::from_chars(s.data(), s.data() + s.size(), ms);
    if (r.ec != std::errc() || r.ptr != s.data() + s.size())
        return std::nullopt;
    return ms;
}

} // namespace kelplugin::standalone
