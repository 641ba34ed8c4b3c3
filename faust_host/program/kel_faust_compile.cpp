// kel_faust_compile: compiles one Faust script for the plug-in or the
// program that started it, which it must never take down with it. It reads
// the script on its standard input and writes its answer on its standard
// output (see faust_host/compile_process.hpp); it limits its own memory and
// processor time first, ends when the process that started it ends, and
// works in an empty folder of its own.

#include "faust_host/compile_here.hpp"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <iterator>
#include <map>
#include <new>
#include <string>

namespace {

using namespace faust_host::compiler;

std::optional<std::uint64_t> number(const std::string& text) {
    std::uint64_t n = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return n;
}

void limit(int resource, std::uint64_t soft, std::uint64_t hard) {
    const rlimit l{static_cast<rlim_t>(soft), static_cast<rlim_t>(hard)};
    ::setrlimit(resource, &l);
}

bool write_all(const std::string& text) {
    for (std::size_t at = 0; at < text.size();) {
        const ssize_t n = ::write(STDOUT_FILENO, text.data() + at, text.size() - at);
        if (n <= 0)
            return false;
        at += static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    std::map<std::string, std::string> args;
    for (int i = 1; i + 1 < argc; i += 2)
        args[argv[i]] = argv[i + 1];
    const auto parent = number(args["--parent"]);
    const auto memory = number(args["--memory"]);
    const auto processor = number(args["--processor"]);
    const auto instance = number(args["--instance"]);
    if (!parent || !memory || !processor || !instance || args["--report"].empty()) {
        std::fputs("kel_faust_compile is started by Kelvane Rivirav to compile one Faust "
                   "script\n",
                   stderr);
        return 2;
    }
    // Ends with the thread that started it, and never outlives the process.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (static_cast<std::uint64_t>(::getppid()) != *parent)
        return 2;
    limit(RLIMIT_CORE, 0, 0);
    limit(RLIMIT_CPU, *processor, *processor + 5);
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    // The sanitizers reserve far more address space than they use.
    const std::uint64_t space = address_space(*memory);
    limit(RLIMIT_AS, space, space);
#endif
    std::set_new_handler([] { std::_Exit(out_of_memory); });

    Request request;
    request.library = args["--library"];
    request.include = args["--include"];
    request.folder = args["--folder"];
    request.name = args["--name"];
    request.instance = *instance;
    request.source.assign(std::istreambuf_iterator<char>(std::cin), {});
    // The compiler looks for imports in the current folder first and last:
    // an empty private one, made for this compile by the process that
    // started it.
    const std::string report = args["--report"];
    if (::chdir(report.c_str()) != 0)
        return 1;
    const std::string answer = encode(compile_here(request, report));
    // The compiler's own clean-up at exit is of no use here.
    std::_Exit(write_all(answer) ? 0 : 1);
}
