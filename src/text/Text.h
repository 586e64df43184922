#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velmora {

// Owned text of every name, token, message and string value. The storage is a standard
// string; the interface keeps the system's own operations, including the reversed sign of
// compare().
class Text {
public:
    Text() = default;
    explicit Text(const char* s) : s_(s) {}
    explicit Text(std::string s) : s_(std::move(s)) {}
    explicit Text(std::string_view s) : s_(s) {}

    void assign(const char* s) { s_.assign(s); }
    void assign(const std::string& s) { s_ = s; }
    void append(const char* s) { s_.append(s); }
    void append(const std::string& s) { s_.append(s); }
    void appendChar(char ch) { s_.push_back(ch); }
    // The count characters of src from start; src must hold at least start + count of them.
    void assignRange(const char* src, std::size_t start, std::size_t count) {
        s_.assign(src + start, count);
    }
    bool equals(const char* s) const { return s_ == s; }
    bool equals(const Text& t) const { return s_ == t.s_; }
    // 0 when equal, +1 when this text sorts before s, -1 when after (signed bytes).
    int compare(const char* s) const;

    const char* c_str() const { return s_.c_str(); }
    std::size_t length() const { return s_.size(); }
    bool empty() const { return s_.empty(); }
    const std::string& str() const { return s_; }
    std::string_view view() const { return s_; }
    // Whether the text is the one character ch.
    bool isChar(char ch) const { return s_.size() == 1 && s_[0] == ch; }
    std::string& str() { return s_; }
    char operator[](std::size_t i) const { return s_[i]; }

private:
    std::string s_;
};

// The hash of the name indexes. Transparent, so that a lookup by a character array or a view
// builds no string; short names, so a plain byte-wise hash does.
struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const noexcept {
        std::uint64_t h = 14695981039346656037u;
        for (char ch : s) {
            h = (h ^ static_cast<unsigned char>(ch)) * 1099511628211u;
        }
        return static_cast<std::size_t>(h);
    }
};

// Routines on plain NUL-terminated character arrays.
int indexOfChar(const char* s, char ch);
bool startsWith(const char* s, const char* prefix);
// The number that follows the prefix and ends the text: decimal digits without a leading zero
// ("0" alone is one), no larger than largest. None for a text of any other form.
std::optional<std::uint64_t> numberAfterPrefix(const char* text, const char* prefix,
                                               std::uint64_t largest);

inline bool isSpace(char ch) {
    return ch == 9 || ch == 10 || ch == 13 || ch == 32;
}
inline bool isDigit(char ch) {
    return ch >= '0' && ch <= '9';
}
inline bool isNameChar(char ch) {
    return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || ch == '_';
}
inline bool isOperatorChar(char ch) {
    switch (ch) {
    case '!':
    case '&':
    case '(':
    case ')':
    case '*':
    case '+':
    case ',':
    case '-':
    case '.':
    case '/':
    case ';':
    case '<':
    case '=':
    case '>':
    case '[':
    case ']':
    case '^':
    case '{':
    case '|':
    case '}':
        return true;
    default:
        return false;
    }
}

inline bool isOperatorPair(char first, char second) {
    if (first == second) {
        switch (first) {
        case '&':
        case '+':
        case '-':
        case '<':
        case '=':
        case '>':
        case '|':
            return true;
        default:
            return false;
        }
    }
    if (second == '=') {
        switch (first) {
        case '!':
        case '*':
        case '+':
        case '-':
        case '/':
        case '<':
        case '>':
        case '^':
            return true;
        default:
            return false;
        }
    }
    return first == '-' && second == '>';
}

// Backslash escapes: \" \\ \n \t, and any other escaped character stands for itself.
void unescapeInPlace(Text& t);
// For a text that begins with a double quote: keeps what lies between it and the next quote.
void unquote(Text& t);

} // namespace velmora
