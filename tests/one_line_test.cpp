// Outside text written out for a one-line message: which bytes stand as they are and how the
// others are spelled.
#include "app/one_line.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

// Printable ASCII stands as it is, up to both of its edges; every byte past them is written
// out, including NUL, DEL and the bytes of UTF-8, and nothing written out leaves a line break.
TEST(OneLine, PrintableAsciiStandsTheRestIsWrittenOut)
{
    using namespace std::string_view_literals;
    struct Case {
        std::string_view text;
        const char* want;
    } cases[] = {
        {""sv, ""},
        {" ~"sv, " ~"},
        {"a'b\\c"sv, "a'b\\c"},
        {"\n\t"sv, "\\n\\t"},
        {"\r\x1f"sv, "\\x0d\\x1f"},
        {"a\0b"sv, "a\\x00b"},
        {"\x7f\x80"sv, "\\x7f\\x80"},
        {"caf\xc3\xa9"sv, "caf\\xc3\\xa9"},
        {"\xe2\x80\xa8\xff"sv, "\\xe2\\x80\\xa8\\xff"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.want);
        EXPECT_EQ(oneLine(c.text), c.want);
    }
    for (int byte = 0; byte < 256; ++byte) {
        const std::string shown = oneLine(std::string(1, static_cast<char>(byte)));
        for (const char s : shown) {
            EXPECT_TRUE(s >= 0x20 && s < 0x7f) << "byte " << byte << " shows as " << shown;
        }
        EXPECT_EQ(shown.size() == 1, byte >= 0x20 && byte < 0x7f) << "byte " << byte;
    }
}

}  // namespace
