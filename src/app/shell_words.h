// A command line as text that a shell takes back word for word.
#pragma once

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

// The text of a command line as a shell would take it back: each argument that holds anything
// but letters, digits and a few marks between single quotes.
inline std::string shellWords(const std::vector<std::string>& words)
{
    std::string text;
    for (const std::string& word : words) {
        const bool plain = !word.empty() && std::all_of(word.begin(), word.end(), [](char c) {
            return std::isalnum(static_cast<unsigned char>(c)) ||
                   std::strchr("-_./:=@,+%", c) != nullptr;
        });
        if (!text.empty()) {
            text += ' ';
        }
        if (plain) {
            text += word;
            continue;
        }
        text += '\'';
        for (const char c : word) {
            text += c == '\'' ? std::string("'\\''") : std::string(1, c);
        }
        text += '\'';
    }
    return text;
}
