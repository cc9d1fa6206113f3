// Outside text (the command line, the environment) as it can stand in a one-line message.
#pragma once

#include <string>
#include <string_view>

// text with every byte outside printable ASCII written out: \n and \t as such, any other
// control character, DEL and every byte from 0x80 as \xhh, so that a message naming text stays
// one line of plain ASCII whatever text holds.
inline std::string oneLine(std::string_view text)
{
    constexpr const char* HEX = "0123456789abcdef";
    std::string shown;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\n') {
            shown += "\\n";
        } else if (c == '\t') {
            shown += "\\t";
        } else if (byte < 0x20 || byte >= 0x7f) {
            shown += "\\x";
            shown += HEX[byte >> 4];
            shown += HEX[byte & 0xf];
        } else {
            shown += c;
        }
    }
    return shown;
}

// text between single quotes, written out as oneLine does, as a refusal names what it refuses.
inline std::string quotedOneLine(std::string_view text)
{
    return '\'' + oneLine(text) + '\'';
}
