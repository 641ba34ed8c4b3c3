#pragma once

// Checks on a Faust script made before it goes to the compiler. The text is
// read as the compiler's lexer reads it: strings run to the next double quote
// (there are no escapes, and line ends don't stop them), `//` comments run to
// the next line feed or carriage return, `/* */` comments are skipped, and a
// documentation block from <mdoc> to </mdoc> is text, except for its
// <equation>, <diagram> and <metadata> parts, which are code again; a
// <listing .../> tag inside it runs to its "/>". A word inside a label, a
// declaration, a comment or a documentation block is never taken for a call.

#include "rovivev/result.hpp"

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace faust_host {

// The refusal of a file name that could reach outside the allowed folders.
inline constexpr std::string_view outside_folders =
    "imports may only name files in the modules folder or the Faust libraries";

// The refusal of a documentation block that runs to the end of the text (the
// compiler never finishes reading such a source).
inline constexpr std::string_view open_documentation = "a <mdoc> block has no </mdoc>";

// How deep imports may nest: a file imported by a file imported by the
// source is two deep. The compiler follows them by recursion, and a chain of
// thousands of files runs it out of stack.
inline constexpr std::size_t deepest_imports = 64;

// The refusal of imports nested deeper than that.
inline constexpr std::string_view too_deep = "its imports nest more than 64 files deep";

// The files the text asks the compiler to read (its import, library and
// component calls), in order, or why it is refused: a call that doesn't name a
// plain relative file by a string (no absolute path, no way up, no home
// folder, no address, no backslash), or a documentation block left open.
rovivev::Result<std::vector<std::string>, std::string> files_named(std::string_view source);

// Where the compiler looks for the files a source names, and where it may
// read them from.
struct Search {
    // The folders tried in turn; the first that holds the name is read.
    std::vector<std::filesystem::path> order;
    // The modules folder and the Faust libraries.
    std::vector<std::filesystem::path> allowed;

    // The compiler's order for a compile with the modules folder and the
    // installation's library folder as include folders: the current folder
    // first and last, the include folders, then its own library folders.
    static Search for_compile(const std::filesystem::path& folder,
                              const std::filesystem::path& include);

    // Whether a file lies inside one of the allowed folders, links resolved.
    bool allows(const std::filesystem::path& file) const;
};

// Follows every file the source names, and every file those name, as the
// compiler will find them, before the compiler opens any: each must be a
// regular file inside the allowed folders and pass the same checks. Gives the
// files reached, or why the source is refused; a problem inside a reached
// file is given as "name: problem".
rovivev::Result<std::vector<std::filesystem::path>, std::string>
check_imports(std::string_view source, const Search& search);

} // namespace faust_host
