#pragma once

// The records that the community library service sends, each with one strict
// reader: objects only, a key given twice fails, required keys are checked in
// the order below, null only for optional fields, whole numbers without
// fraction, exponent or sign, unknown keys skipped. One record that fails
// fails the whole answer.

#include "rovivev/json/reader.hpp"
#include "rovivev/result.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelplugin::library {

struct Author {
    std::string id;
    std::string artist;
    bool operator==(const Author&) const = default;
    static Author read(rovivev::json::Reader& in);
};

struct Rating {
    std::optional<double> average;
    std::uint32_t count = 0;
    bool operator==(const Rating&) const = default;
    static Rating read(rovivev::json::Reader& in);
};

struct Summary {
    std::string id;
    std::string kind;
    std::string slug;
    std::string name;
    std::optional<std::string> summary;
    Author author;
    std::optional<std::string> type;
    std::optional<std::string> format;
    std::optional<std::string> category;
    std::optional<std::string> module;
    std::vector<std::string> tags;
    std::string licence;
    Rating rating;
    std::uint64_t downloads = 0;
    std::optional<std::uint32_t> latest_version;
    std::string page;
    std::optional<std::string> vendor;
    std::optional<std::vector<std::string>> platforms;
    bool operator==(const Summary&) const = default;
    static Summary read(rovivev::json::Reader& in);
};

struct Requirement {
    std::string module;
    std::optional<std::string> item;
    std::optional<std::uint32_t> min_version;
    std::optional<std::string> source_hash;
    bool operator==(const Requirement&) const = default;
    static Requirement read(rovivev::json::Reader& in);
};

struct Version {
    std::uint32_t number = 0;
    std::string changelog;
    std::string status;
    std::string created_at;
    std::optional<std::string> source_hash;
    std::optional<std::string> report; // the JSON value's text
    bool operator==(const Version&) const = default;
    static Version read(rovivev::json::Reader& in);
    // The "message" text of an object report; empty otherwise.
    std::string reason() const;
};

struct Item {
    Summary summary;
    std::optional<std::string> description;
    std::vector<Version> versions;
    std::string manifest = "null"; // the JSON value's text
    std::vector<Requirement> requirements;
    bool operator==(const Item&) const = default;
    static Item read(rovivev::json::Reader& in);
};

struct PackageFile {
    std::string path;
    std::string role;
    std::uint64_t size = 0;
    std::string sha256;
    std::optional<std::string> platform;
    bool operator==(const PackageFile&) const = default;
    static PackageFile read(rovivev::json::Reader& in);
};

struct Package {
    std::string kind;
    std::string item;
    std::string name;
    std::string slug;
    std::string page;
    std::uint32_t version = 0;
    std::string author;
    std::optional<std::string> patch;     // the exact JSON text
    std::optional<std::string> composite; // the exact JSON text
    std::optional<std::string> module;
    std::optional<std::string> source_hash;
    std::vector<PackageFile> files;
    std::vector<Requirement> requirements;
    bool operator==(const Package&) const = default;
    static Package read(rovivev::json::Reader& in);
};

struct Latest {
    std::string id;
    std::uint32_t latest_version = 0;
    bool operator==(const Latest&) const = default;
    static Latest read(rovivev::json::Reader& in);
};

// The newest-versions answer.
struct LatestAnswer {
    std::vector<Latest> items;
    static LatestAnswer read(rovivev::json::Reader& in);
};

// A module looked up by name when a patch is published.
struct Found {
    Summary item;
    static Found read(rovivev::json::Reader& in);
};

// A page of search results.
struct Results {
    std::vector<Summary> items;
    std::uint64_t total = 0;
    bool operator==(const Results&) const = default;
    static Results read(rovivev::json::Reader& in);
};

// Why the account cannot publish.
struct Reason {
    std::string code;
    std::string message;
    bool operator==(const Reason&) const = default;
    static Reason read(rovivev::json::Reader& in);
};

// The signed-in user as the library sees them.
struct Me {
    std::string id;
    std::optional<std::string> artist;
    bool can_share = false;
    std::optional<Reason> reason;
    bool operator==(const Me&) const = default;
    static Me read(rovivev::json::Reader& in);
};

// The service's error answer.
struct Refusal {
    std::string error;
    std::string message;
    static Refusal read(rovivev::json::Reader& in);
};

// What a publication gives back.
struct SharedItem {
    Summary item;
    std::uint32_t version = 0;
    bool operator==(const SharedItem&) const = default;
    static SharedItem read(rovivev::json::Reader& in);
};

// One whole answer body read as T; on failure the reader's description with
// its line and column.
template <class T> rovivev::Result<T, std::string> read_answer(std::string_view body);

} // namespace kelplugin::library
