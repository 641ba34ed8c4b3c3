// Style sheets and declarations: the text is read as a sheet, as an inline
// style and as each kind of value.

#include "veridu/style.hpp"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace veridu;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    Rules rules;
    add_sheet(text, rules);
    std::vector<Attribute> attributes{{"class", std::string(text)},
                                      {"id", std::string(text)},
                                      {"style", std::string(text)},
                                      {"fill", std::string(text)}};
    Style style = Style::with({}, properties(attributes, rules), 100);
    (void)style;
    (void)color(text);
    (void)paint(text);
    (void)transform(text);
    return 0;
}
