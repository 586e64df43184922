/*
 * Holds the reported texts in one macro list and expands that list several times, each time with
 * different macros passed in, to build an enum, a switch, named string constants and an array. An
 * entry's kind decides which expansion picks it up, and the other kinds are dropped in that pass,
 * so a text and the identifier or index that goes with it come from the same line and cannot drift
 * apart. Order matters for two kinds: the position of a CODE entry is its enum value, and the
 * position of a CHECK entry is its array index. A MESSAGE entry is reached by name alone, so it
 * can move freely. Everything is constexpr, and the lookups return pointers to string literals,
 * which live as long as the program and are not to be freed.
 */
#pragma once

// Every text the system reports, in one list: output is compared byte for byte. Each entry is
// CODE (an error code with its report prefix), MESSAGE (the text of a custom error) or CHECK
// (an input check, by check code from 1).
#define VELMORA_CATALOGUE(CODE, MESSAGE, CHECK)                                                    \
    CODE(incorrectType, "Incorrect type: ")                                                        \
    CODE(notANumber, "Not a number: ")                                                             \
    CODE(custom, "")                                                                               \
    CODE(incorrectArguments, "Incorrect arguments: ")                                              \
    CODE(functionError, "Function error: ")                                                        \
    CODE(dividedByZero, "Divided by zero: ")                                                       \
    CODE(vectorSize, "Vector is not correct size: ")                                               \
    MESSAGE(OutOfBounds, "Out of bounds")                                                          \
    MESSAGE(NoClosedFormRoots, "No closed form; nroots finds the roots numerically")               \
    MESSAGE(NoSolution, "No solution")                                                             \
    MESSAGE(NotALinearSystem, "Not a linear system")                                               \
    MESSAGE(DegreeTooHigh, "Degree too high")                                                      \
    MESSAGE(NoClosedFormIntegral, "No closed form found; nint computes the value")                 \
    MESSAGE(IntegralAcrossPole, "The integral crosses a pole")                                     \
    MESSAGE(IntegralDiverges, "The integral diverges")                                             \
    MESSAGE(LimitDoesNotExist, "The limit does not exist")                                         \
    MESSAGE(LimitNotFound, "No answer found")                                                      \
    MESSAGE(NoClosedFormSum, "No closed form found")                                               \
    MESSAGE(RecursionTooDeep, "Recursion too deep")                                                \
    MESSAGE(EmptyExpression, "Empty expression")                                                   \
    MESSAGE(ExpressionNotPossible, "Expression is not possible")                                   \
    MESSAGE(AbstractType, "Abstract Type only valid for Exps")                                     \
    MESSAGE(MissingListItem, "Missing list item")                                                  \
    MESSAGE(UnknownName, "Unknown name: ")                                                         \
    MESSAGE(CantBeAdded, "Can't be added")                                                         \
    MESSAGE(CantAddRealsAndVectors, "Can't add reals and vectors")                                 \
    MESSAGE(NoImaginary, "No imaginary numbers (yet)")                                             \
    MESSAGE(WrongSetArgs, "Wrong ars for 'set'")                                                   \
    MESSAGE(UnknownUnit, "Unknown unit: ")                                                         \
    MESSAGE(IncompatibleUnits, "Incompatible units: ")                                             \
    MESSAGE(BelowAbsoluteZero, "Below absolute zero: ")                                            \
    MESSAGE(NotADigit, "Not a digit in this base: ")                                               \
    MESSAGE(NumberTooLarge, "Number too large")                                                    \
    MESSAGE(OutOfMemory, "Out of memory")                                                          \
    MESSAGE(InternalError, "Internal error")                                                       \
    MESSAGE(NothingToPlot, "Nothing to plot")                                                      \
    MESSAGE(NoAlgebraReading, "No algebraic reading")                                              \
    MESSAGE(RefersToItself, "Formula refers to itself")                                            \
    MESSAGE(AlgebraPole, "Infinite at that point")                                                 \
    MESSAGE(AlgebraFailed, "Algebra failed")                                                       \
    MESSAGE(NoFormulaFor, "No formula for ")                                                       \
    MESSAGE(NotAMatrix, "Not a matrix")                                                            \
    MESSAGE(NotAnInteger, "Not an integer")                                                        \
    MESSAGE(NotAPolynomial, "Not a polynomial")                                                    \
    MESSAGE(SingularMatrix, "Singular matrix")                                                     \
    MESSAGE(PlotMissingArgument,                                                                   \
            "plot: missing argument; write plot(f, x, a, b) or plot(f, x, a, b, c, d)")            \
    MESSAGE(PlotExtraArgument,                                                                     \
            "plot: extra argument; write plot(f, x, a, b) or plot(f, x, a, b, c, d)")              \
    MESSAGE(PlotNotAVariable, "plot: the second argument must be a variable name")                 \
    MESSAGE(PlotConstantVariable,                                                                  \
            "plot: the second argument must be a variable, not the constant ")                     \
    MESSAGE(PlotRangeOrder, "plot: the range must have a < b")                                     \
    MESSAGE(PlotRangeFinite, "plot: the range must be finite")                                     \
    MESSAGE(PlotVerticalOrder, "plot: the vertical range must have c < d")                         \
    MESSAGE(PlotVerticalFinite, "plot: the vertical range must be finite")                         \
    MESSAGE(DefineNeedsName, "define needs a name and its parameters, as in define(f(x), x^2)")    \
    MESSAGE(ParameterNotName, "A parameter must be a name")                                        \
    MESSAGE(RepeatedParameter, "A parameter is named twice")                                       \
    MESSAGE(BuiltinNotDefinable, "A builtin cannot be defined: ")                                  \
    MESSAGE(NotDefined, "Not a defined function: ")                                                \
    MESSAGE(NoAnswer, "No answer that far back")                                                   \
    MESSAGE(AnswerNotKept, "That answer was too large to keep")                                    \
    MESSAGE(CannotSave, "Cannot save to ")                                                         \
    MESSAGE(CannotLoad, "Cannot load ")                                                            \
    CHECK(NonMatchingParentheses, "Non-matching Parentheses")                                      \
    CHECK(EmptyParentheses, "Empty Parentheses ()")                                                \
    CHECK(NonMatchingBrackets, "Non-matching Brackets")                                            \
    CHECK(NonMatchingQuotes, "Non-matching Quotes")                                                \
    CHECK(EmptyQuotes, "Empty Quotes \"\"")                                                        \
    CHECK(UnknownInputError, "Unknown Error in Input Text")

// Takes the same two arguments as the other entry macros and expands to nothing, which is how a
// pass over the catalogue skips the kinds it does not want. It stays defined after this header, as
// the catalogue does, while the macros for a single pass are undefined once used.
#define VELMORA_IGNORE(name, text)

namespace velmora {

// The comma belongs to the macro because catalogue entries have no separators between them; the
// one left after the last enumerator is legal in C++.
#define VELMORA_CODE_ENUM(name, text) name,
// Numbered from 1 in catalogue order.
enum class ErrorCode : int {
    // Takes the value 0, so a value-initialized ErrorCode means no error and the catalogue's codes
    // start at 1. It has no catalogue entry, hence no text of its own.
    none,
    // Only CODE entries become enumerators: incorrectType is 1, custom is 3 and vectorSize is 7.
    // Inserting or moving a CODE entry renumbers those after it, which matters wherever the number
    // itself is printed or stored; adding one after the last leaves the existing values alone.
    VELMORA_CATALOGUE(VELMORA_CODE_ENUM, VELMORA_IGNORE, VELMORA_IGNORE)
};
#undef VELMORA_CODE_ENUM

// The report prefix of a code; a custom error reports its own message instead.
constexpr const char* codeText(ErrorCode code) {
    // The cases come from the same list as the enumerators, so a new CODE entry gets its case here
    // without an edit.
    switch (code) {
#define VELMORA_CODE_TEXT(name, text)                                                              \
    case ErrorCode::name:                                                                          \
        return text;
        // Each CODE entry turns into a case that returns at once, so there is no fall-through from
        // one to the next.
        VELMORA_CATALOGUE(VELMORA_CODE_TEXT, VELMORA_IGNORE, VELMORA_IGNORE)
#undef VELMORA_CODE_TEXT
    default:
        // Reached for none and for an integer cast to ErrorCode that matches no entry, such as 8
        // while the list ends at 7. The result is therefore never null.
        return "Unknown error: ";
    }
}

// Pastes the entry's name onto kMsg, so OutOfBounds becomes kMsgOutOfBounds. Being inline, each
// constant is one object shared by all the sources that include this header, with no separate
// definition needed. The semicolon is in the macro because the entries have none.
#define VELMORA_MESSAGE_TEXT(name, text) inline constexpr const char* kMsg##name = text;
// Renaming a MESSAGE entry renames its constant, so code that still uses the old name stops
// compiling; changing only the text needs no other edit here.
VELMORA_CATALOGUE(VELMORA_IGNORE, VELMORA_MESSAGE_TEXT, VELMORA_IGNORE)
#undef VELMORA_MESSAGE_TEXT

#define VELMORA_CHECK_TEXT(name, text) text,
// Input checks by check code; code 0 is "no failure", anything past the end reads as the last.
inline constexpr const char* kInputCheckMessages[] = {
    "", VELMORA_CATALOGUE(VELMORA_IGNORE, VELMORA_IGNORE, VELMORA_CHECK_TEXT)};
#undef VELMORA_CHECK_TEXT
// Counted from the array, so it follows the catalogue: six checks plus the entry for code 0 make
// seven elements, and the last index is 6. The cast to int keeps the comparison with a check code
// signed.
inline constexpr int kLastInputCheck =
    static_cast<int>(sizeof kInputCheckMessages / sizeof kInputCheckMessages[0]) - 1;

// Accepts any int and never returns null.
constexpr const char* inputCheckText(int check) {
    // The range is tested before the array is read, and negative codes go to the last entry too: 2
    // gives "Empty Parentheses ()", while -1 and 9 both read index 6, "Unknown Error in Input
    // Text". UnknownInputError must therefore stay the last CHECK entry, since one added after it
    // would become the answer for unknown codes.
    return kInputCheckMessages[check < 0 || check > kLastInputCheck ? kLastInputCheck : check];
}

} // namespace velmora
