#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace velmora {

// Owned text of every name, token, message and string value. The storage is a standard
// string; the interface keeps the system's own operations, including the reversed sign of
// compare().
class Text {
public:
    Text() = default;
    explicit Text(const char* s) : s_(s) {}
    explicit Text(std::string s) : s_(std::move(s)) {}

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
    std::string& str() { return s_; }
    char operator[](std::size_t i) const { return s_[i]; }

private:
    std::string s_;
};

// Routines on plain NUL-terminated character arrays.
int indexOfChar(const char* s, char ch);
bool startsWith(const char* s, const char* prefix);
// The number that follows the prefix and ends the text: decimal digits without a leading zero
// ("0" alone is one), no larger than largest. None for a text of any other form.
std::optional<std::uint64_t> numberAfterPrefix(const char* text, const char* prefix,
                                               std::uint64_t largest);

bool isSpace(char ch);
bool isDigit(char ch);
bool isNameChar(char ch);
bool isOperatorChar(char ch);
bool isOperatorPair(char first, char second);

// Backslash escapes: \" \\ \n \t, and any other escaped character stands for itself.
void unescapeInPlace(Text& t);
// For a text that begins with a double quote: keeps what lies between it and the next quote.
void unquote(Text& t);

} // namespace velmora
