// Decimal numbers as the command line and the environment give them.
#pragma once

#include <string_view>

// A number of decimal digits only (no sign, no space), at most limit, into value; false, and
// value untouched, for anything else.
inline bool parseDecimal(std::string_view text, int limit, int& value)
{
    if (text.empty()) {
        return false;
    }
    long long parsed = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
        parsed = parsed * 10 + (c - '0');
        if (parsed > limit) {
            return false;
        }
    }
    value = static_cast<int>(parsed);
    return true;
}
