#include "builtins/Settings.h"
#include "builtins/Units.h"
#include "compiler/FunctionRegistry.h"
#include "shell/Dialogue.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <numbers>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {
namespace {

// The few escapes the manual writes for characters that roff would otherwise change.
std::string_view namedCharacter(std::string_view name) {
    if (name == "ha") {
        return "^";
    }
    if (name == "dq") {
        return "\"";
    }
    if (name == "aq") {
        return "'";
    }
    if (name == "ti") {
        return "~";
    }
    return " ";
}

// The text of the manual as a reader sees it: comments, macro names and font changes dropped,
// escapes replaced by their characters.
std::string readableManual(std::istream& roff) {
    std::string text;
    std::string line;
    while (std::getline(roff, line)) {
        std::string_view rest(line);
        if (rest.starts_with(".\\\"")) {
            continue;
        }
        if (rest.starts_with('.')) {
            const std::size_t blank = rest.find(' ');
            rest = blank == std::string_view::npos ? std::string_view() : rest.substr(blank + 1);
        }
        for (std::size_t i = 0; i < rest.size(); ++i) {
            if (rest[i] == '"') {
                continue; // argument quotes; a quote in text is written \(dq
            }
            if (rest[i] != '\\' || i + 1 == rest.size()) {
                text += rest[i];
                continue;
            }
            const char kind = rest[++i];
            if (kind == '(' && i + 2 < rest.size()) {
                text += namedCharacter(rest.substr(i + 1, 2));
                i += 2;
            } else if (kind == '[') {
                const std::size_t close = rest.find(']', i);
                i = close == std::string_view::npos ? rest.size() : close;
                text += ' ';
            } else if (kind == 'f') {
                ++i; // a one-letter font name
            } else if (kind == 'e') {
                text += '\\';
            } else if (kind == '-') {
                text += '-';
            } else if (kind == '~' || kind == ' ') {
                text += ' ';
            }
            // \& and \c join or separate without a character of their own.
        }
        text += '\n';
    }
    return text;
}

bool isWordChar(char ch) {
    return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') ||
           ch == '_';
}

bool isOperatorChar(char ch) {
    return std::string_view("!&()*+,-./;<=>[]^{|}").find(ch) != std::string_view::npos;
}

// A name counts where it stands on its own: "set" inside "setmode" or "<" inside "<=" does not.
bool mentions(const std::string& text, const std::string& name) {
    const bool word = isWordChar(name.front());
    const auto joins = [&](char ch) { return word ? isWordChar(ch) : isOperatorChar(ch); };
    for (std::size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + 1)) {
        const std::size_t after = at + name.size();
        if ((at == 0 || !joins(text[at - 1])) && (after == text.size() || !joins(text[after]))) {
            return true;
        }
    }
    return false;
}

TEST(ManualTest, NamesEveryRegisteredFunction) {
    startUp();
    std::ifstream roff(VELMORA_MANUAL);
    ASSERT_TRUE(roff) << "cannot read " << VELMORA_MANUAL;
    const std::string text = readableManual(roff);
    const auto entries = registeredFunctions();
    ASSERT_FALSE(entries.empty());
    for (const FunctionEntry* entry : entries) {
        EXPECT_TRUE(mentions(text, entry->name.str()))
            << entry->name.str() << " is not in the manual";
    }
}

// The lines of one section of the page, from its .SH line to the next.
std::vector<std::string> sectionLines(const char* heading) {
    std::ifstream roff(VELMORA_MANUAL);
    std::vector<std::string> lines;
    std::string line;
    bool inside = false;
    while (std::getline(roff, line)) {
        if (line.starts_with(".SH ")) {
            inside = line == std::string(".SH ") + heading;
        } else if (inside) {
            lines.push_back(line);
        }
    }
    return lines;
}

// A size as the manual writes it: numbers and pi joined by * and /, worked left to right as
// the table works its own. Reads up to the first blank; rest is left after it.
double manualSize(std::string_view text, std::string_view& rest) {
    const auto term = [&text]() {
        if (text.starts_with("pi")) {
            text.remove_prefix(2);
            return std::numbers::pi;
        }
        double value = std::nan("");
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        text.remove_prefix(static_cast<std::size_t>(end - text.data()));
        return value;
    };
    double value = term();
    while (text.starts_with('*') || text.starts_with('/')) {
        const char op = text.front();
        text.remove_prefix(1);
        const double next = term();
        value = op == '*' ? value * next : value / next;
    }
    rest = text;
    return value;
}

TEST(ManualTest, UnitTableIsTheTableOfConvert) {
    // Rows read "\\fBnames\\fR", the size, and for a temperature the reading where water
    // freezes; each under the ".SS" heading of its quantity.
    std::set<std::string> documented;
    std::string quantity;
    for (std::string line : sectionLines("UNITS")) {
        if (line.starts_with(".SS ")) {
            quantity = line.substr(4, line.find_first_of(" ,", 4) - 4);
            quantity[0] = static_cast<char>(std::tolower(quantity[0]));
            continue;
        }
        if (!line.starts_with("\\fB")) {
            continue;
        }
        for (std::size_t minus; (minus = line.find("\\-")) != std::string::npos;) {
            line.erase(minus, 1);
        }
        const std::size_t end = line.find("\\fR");
        ASSERT_NE(end, std::string::npos) << line;
        std::string_view after(line);
        after.remove_prefix(after.find_first_not_of(' ', end + 3));
        std::string_view rest;
        const double factor = manualSize(after, rest);
        std::istringstream names(line.substr(3, end - 3));
        for (std::string name; names >> name;) {
            SCOPED_TRACE(name);
            const Unit* unit = findUnit(name.c_str());
            ASSERT_NE(unit, nullptr);
            EXPECT_EQ(unitFactor(name.c_str()), factor);
            EXPECT_EQ(quantityName(unit->quantity), quantity);
            const std::size_t reading = rest.find_first_not_of(' ');
            if (unit->quantity == Quantity::temperature) {
                ASSERT_NE(reading, std::string_view::npos);
                EXPECT_EQ(std::strtod(std::string(rest.substr(reading)).c_str(), nullptr),
                          unit->freezing / 100.0);
            }
            documented.insert(name);
        }
    }
    const std::vector<const char*> known = unitNames();
    EXPECT_EQ(documented, std::set<std::string>(known.begin(), known.end()));
}

TEST(ManualTest, SetmodeWordsAreTheOnesItKnows) {
    // Each word is the tag of a paragraph: ".TP", then ".B word" or ".BI word " value"".
    std::set<std::string> documented;
    const std::vector<std::string> lines = sectionLines("SETMODE WORDS");
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
        if (lines[i] == ".TP") {
            std::istringstream tag(lines[i + 1]);
            std::string macro;
            std::string word;
            tag >> macro >> word;
            documented.insert(word);
        }
    }
    const auto known = modeWords();
    EXPECT_EQ(documented, std::set<std::string>(known.begin(), known.end()));
}

TEST(ManualTest, ReadsNamesAsTheReaderSeesThem) {
    struct Row {
        const char* roff;
        const char* name;
        bool found;
    } rows[] = {
        {".B nint(x\\(ha2, x, 0, 1)\n", "nint", true},
        {".B nint(x\\(ha2, x, 0, 1)\n", "^", true},
        {".BR setmode ,\n", "set", false},
        {".BR \\-e ,\n", "-", true},
        {"\\fB<=\\fR\n", "<", false},
        {"\\fB<=\\fR\n", "<=", true},
        {".\\\" sqrt only in a comment\n", "sqrt", false},
        {".B __MAKEVEC__\n", "__MAKEVEC__", true},
        {".TP\n", ".", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.roff);
        std::istringstream roff(row.roff);
        EXPECT_EQ(mentions(readableManual(roff), row.name), row.found) << row.name;
    }
}

} // namespace
} // namespace velmora
