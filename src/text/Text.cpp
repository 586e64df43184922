/*
 * Compares, searches and rewrites text. The scanning routines walk NUL-terminated arrays and stop
 * at the first NUL or mismatch. unescapeInPlace and unquote instead work on the string inside a
 * Text, building the result apart before assigning it back.
 */
#include "text/Text.h"

#include <cstring>

namespace velmora {

int Text::compare(const char* s) const {
    const char* a = s_.c_str();
    std::size_t i = 0;
    while (a[i] != '\0' && a[i] == s[i]) {
        ++i;
    }
    if (a[i] == s[i]) {
        return 0;
    }
    // Signed bytes place characters from 0x80 up before ASCII. The terminating NUL takes part too,
    // so "a" against "ab" compares 0 with 'b' and gives 1.
    auto mine = static_cast<signed char>(a[i]);
    auto theirs = static_cast<signed char>(s[i]);
    return mine < theirs ? 1 : -1;
}

int indexOfChar(const char* s, char ch) {
    for (int i = 0; s[i] != '\0'; ++i) {
        if (s[i] == ch) {
            return i;
        }
    }
    return -1;
}

bool startsWith(const char* s, const char* prefix) {
    // A shorter s fails at its own NUL, so nothing past its end is read. An empty prefix matches
    // every text.
    for (std::size_t i = 0; prefix[i] != '\0'; ++i) {
        if (s[i] != prefix[i]) {
            return false;
        }
    }
    return true;
}

std::optional<std::uint64_t> numberAfterPrefix(const char* text, const char* prefix,
                                               std::uint64_t largest) {
    if (!startsWith(text, prefix)) {
        return std::nullopt;
    }
    const char* digits = text + std::strlen(prefix);
    if (*digits == '\0' || (digits[0] == '0' && digits[1] != '\0')) {
        return std::nullopt;
    }
    std::uint64_t n = 0;
    for (const char* p = digits; *p != '\0'; ++p) {
        if (!isDigit(*p)) {
            return std::nullopt;
        }
        const auto digit = static_cast<std::uint64_t>(*p - '0');
        if (n > (largest - digit) / 10) {
            return std::nullopt;
        }
        n = n * 10 + digit;
    }
    return n;
}

void unescapeInPlace(Text& t) {
    // Refers to the storage of t itself, so t must stay unchanged until the loop is over.
    const std::string& in = t.str();
    std::string out;
    out.reserve(in.size());
    for (std::size_t i = 0; i < in.size(); ++i) {
        char ch = in[i];
        if (ch != '\\') {
            out.push_back(ch);
            continue;
        }
        if (i + 1 >= in.size()) {
            break; // a backslash that ends the text escapes nothing
        }
        // Stepping over the escaped character keeps it from starting another escape: two
        // backslashes and an n give one backslash and an n.
        char next = in[++i];
        switch (next) {
        case 'n':
            out.push_back('\n');
            break;
        case 't':
            out.push_back('\t');
            break;
        default:
            out.push_back(next);
            break;
        }
    }
    t.assign(out);
}

void unquote(Text& t) {
    const std::string& s = t.str();
    if (s.empty() || s[0] != '"') {
        return;
    }
    std::size_t close = s.find('"', 1);
    // Without a closing quote the whole rest is kept; with one, anything after it is dropped.
    std::string inner = s.substr(1, close == std::string::npos ? std::string::npos : close - 1);
    t.assign(inner);
}

} // namespace velmora
