#pragma once

// Every message text the system prints, in one place: output is compared byte for byte.
namespace velmora {

inline constexpr const char* kMsgOutOfBounds = "Out of bounds";
inline constexpr const char* kMsgRecursionTooDeep = "Recursion too deep";
inline constexpr const char* kMsgEmptyExpression = "Empty expression";
inline constexpr const char* kMsgExpressionNotPossible = "Expression is not possible";
inline constexpr const char* kMsgAbstractType = "Abstract Type only valid for Exps";
inline constexpr const char* kMsgMissingListItem = "Missing list item";
inline constexpr const char* kMsgUnknownName = "Unknown name: ";
inline constexpr const char* kMsgCantBeAdded = "Can't be added";
inline constexpr const char* kMsgCantAddRealsAndVectors = "Can't add reals and vectors";
inline constexpr const char* kMsgNoImaginary = "No imaginary numbers (yet)";
inline constexpr const char* kMsgWrongSetArgs = "Wrong ars for 'set'";
inline constexpr const char* kMsgUnknownUnit = "Unknown unit: ";
inline constexpr const char* kMsgNotADigit = "Not a digit in this base: ";
inline constexpr const char* kMsgNumberTooLarge = "Number too large";
inline constexpr const char* kMsgOutOfMemory = "Out of memory";

// Input checks, by check code 1 to 5; anything above reads as the last entry.
inline constexpr const char* kInputCheckMessages[] = {
    "",
    "Non-matching Parentheses",
    "Empty Parentheses ()",
    "Non-matching Brackets",
    "Non-matching Quotes",
    "Empty Quotes \"\"",
    "Unknown Error in Input Text",
};

} // namespace velmora
