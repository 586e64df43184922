/*
 * Checks the Text class and the free functions that work on characters and C strings. The tests on
 * Text cover comparing, editing, unescaping and unquoting, including edits whose source is the
 * text's own buffer. The others pin down which characters, operator pairs and numbered names are
 * accepted.
 */
#include "text/Text.h"

#include <algorithm>
#include <cstdint>
#include <gtest/gtest.h>
#include <optional>

namespace velmora {
namespace {

TEST(TextTest, DefaultIsEmptyText) {
    Text t;
    t.append("");
    EXPECT_TRUE(t.empty());
    EXPECT_STREQ(t.c_str(), "");
}

TEST(TextTest, CompareHasReversedSign) {
    // The result is 1 when the text sorts before the other, the opposite of strcmp: ab comes
    // before abc and gives 1.
    struct Row {
        const char* text;
        const char* other;
        int expected;
    } rows[] = {
        {"ab", "abc", 1},  {"b", "a", -1},
        {"abc", "abc", 0}, {"\xc8", "A", 1}, // bytes from 128 sort before ASCII
        {"", "", 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(Text(row.text).compare(row.other), row.expected);
    }
}

TEST(TextTest, EditsReplaceContent) {
    Text t("abc");
    t.appendChar('d');
    t.append("<");
    EXPECT_STREQ(t.c_str(), "abcd<");
    // The arguments are a start index and a count: five characters from index 6.
    t.assignRange("hello world", 6, 5);
    EXPECT_STREQ(t.c_str(), "world");
    // The source is the text's own buffer, so it must still be readable while the content is
    // replaced.
    t.assign(t.c_str());
    EXPECT_TRUE(t.equals("world"));
}

TEST(TextTest, StartsWithIsAnExactPrefixTest) {
    EXPECT_TRUE(startsWith("exit now", "exit"));
    EXPECT_FALSE(startsWith("exi", "exit"));
    EXPECT_FALSE(startsWith("Exit", "exit"));
    EXPECT_TRUE(startsWith("anything", ""));
}

TEST(TextTest, CharacterClasses) {
    EXPECT_FALSE(isNameChar('2'));
    EXPECT_TRUE(isNameChar('_'));
    EXPECT_TRUE(isSpace('\r'));
    EXPECT_FALSE(isSpace('\v'));
    for (char ch : std::string("!&()*+,-./;<=>[]^{|}")) {
        EXPECT_TRUE(isOperatorChar(ch)) << ch;
    }
    for (char ch : std::string("#$%:?~\\\"'0a")) {
        EXPECT_FALSE(isOperatorChar(ch)) << ch;
    }
    // Tested by itself because a search through a C string can match its terminator.
    EXPECT_FALSE(isOperatorChar('\0'));
}

TEST(TextTest, OperatorPairsAreExactlyTheSixteen) {
    const char* pairs[] = {"&&", "++", "--", "<<", "==", ">>", "||", "!=",
                           "*=", "+=", "-=", "/=", "<=", ">=", "^=", "->"};
    // All 400 ordered pairs of the 20 operator characters are tried. Each accepted pair must be in
    // the list, and the count of 16 then shows that none is missing.
    int found = 0;
    const std::string chars = "!&()*+,-./;<=>[]^{|}";
    for (char a : chars) {
        for (char b : chars) {
            if (isOperatorPair(a, b)) {
                ++found;
                std::string pair{a, b};
                EXPECT_NE(std::find_if(std::begin(pairs), std::end(pairs),
                                       [&](const char* p) { return pair == p; }),
                          std::end(pairs))
                    << pair;
            }
        }
    }
    EXPECT_EQ(found, 16);
}

TEST(TextTest, UnescapeAndUnquote) {
    Text t("\"a\\nb\"");
    // The enclosing quotes stay, as removing them is left to unquote.
    unescapeInPlace(t);
    EXPECT_EQ(t.str(), "\"a\nb\"");
    // An unknown escape such as \x yields the character after the backslash.
    Text x("\\x\\\\\\\"\\t");
    unescapeInPlace(x);
    EXPECT_EQ(x.str(), "x\\\"\t");
    // A backslash with nothing after it is dropped.
    Text trailing("ab\\");
    unescapeInPlace(trailing);
    EXPECT_EQ(trailing.str(), "ab");

    // The text ends at the second quote, so what follows it is lost. Without a closing quote just
    // the opening one goes.
    Text q("\"ab\"c\"");
    unquote(q);
    EXPECT_EQ(q.str(), "ab");
    Text plain("ab");
    unquote(plain);
    EXPECT_EQ(plain.str(), "ab");
    Text open("\"abc");
    unquote(open);
    EXPECT_EQ(open.str(), "abc");
}

TEST(TextTest, NumberAfterPrefix) {
    const struct {
        const char* text;
        // The limit itself is still accepted. One above UINT64_MAX must be refused and not wrap to
        // 0.
        std::uint64_t largest;
        std::optional<std::uint64_t> expected;
    } rows[] = {
        {"__H7", 100, 7},
        {"__H0", 100, 0},
        {"__H100", 100, 100},
        {"__H101", 100, std::nullopt},
        {"__H07", 100, std::nullopt}, // a leading zero
        {"__H", 100, std::nullopt},
        {"__H7x", 100, std::nullopt},
        {"__h7", 100, std::nullopt}, // another prefix
        {"_H7", 100, std::nullopt},
        {"__H18446744073709551615", UINT64_MAX, UINT64_MAX},
        {"__H18446744073709551616", UINT64_MAX, std::nullopt},
        {"__H99999999999999999999", UINT64_MAX, std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(numberAfterPrefix(row.text, "__H", row.largest), row.expected);
    }
}

TEST(TextTest, IndexOfChar) {
    EXPECT_EQ(indexOfChar("a.b.c", '.'), 1);
    EXPECT_EQ(indexOfChar("abc", '.'), -1);
}

TEST(TextTest, AppendAndAssignFromOwnCharacters) {
    Text t("ab");
    // Growing may move the buffer that the argument points into, so the characters have to survive
    // that.
    t.append(t.c_str());
    EXPECT_EQ(t.str(), "abab");
    t.assignRange(t.c_str(), 1, 2);
    EXPECT_EQ(t.str(), "ba");
}

} // namespace
} // namespace velmora
