#include "builtins/Units.h"

#include "base/Error.h"
#include "builtins/Handlers.h"
#include "text/NumberText.h"
#include "values/Arguments.h"
#include "values/Container.h"
#include "values/Real.h"
#include "values/Var.h"
#include "values/VarTable.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>
#include <string>
#include <string_view>

namespace velmora {

namespace {

// Sizes are the defining decimals, exact by definition:
// - inch 0.0254 m, foot 0.3048 m, yard 0.9144 m, pound 0.45359237 kg: the international yard and
//   pound (1959); mile 5280 feet; nautical mile 1852 m (1929); stone 14 pounds, ounce 1/16.
// - astronomical unit 149597870700 m (IAU 2012); light year 365.25 days of light at 299792458
//   m/s; parsec 648000/pi astronomical units (IAU 2015).
// - US gallon 231 cubic inches; the quart, pint, cup, fluid ounce, tablespoon and teaspoon are
//   1/4, 1/8, 1/16, 1/128, 1/256 and 1/768 of it. International acre 43560 square feet.
// - thermochemical calorie 4.184 J; electronvolt 1.602176634e-19 J (SI 2019); mechanical
//   horsepower 550 foot-pounds-force per second, with standard gravity 9.80665 m/s^2.
// - standard atmosphere 101325 Pa; psi one pound-force (0.45359237 kg under standard gravity)
//   per square inch; millimetre of mercury 13595.1 kg/m^3 of mercury 1 mm high under standard
//   gravity; torr 1/760 atmosphere; inch of mercury 25.4 of those millimetres.
// - International Table British thermal unit 1055.05585262 J: the calorie of 4.1868 J that warms
//   one pound of water by one degree Fahrenheit.
// - Celsius is kelvin less 273.15; Fahrenheit is 9/5 Celsius plus 32; Rankine is 9/5 kelvin.
constexpr double kPi = std::numbers::pi;

using enum Quantity;

// Names are bare identifiers, matched first row first; a name holds no digit (the tokenizer reads
// "m2" as m and 2), so square and cubic metres are "sqm", "sqkm" and "cbm".
constexpr Unit kUnits[] = {
    {"mm", length, "0.001"},
    {"cm", length, "0.01"},
    {"km", length, "1000"},
    {"inch", length, "0.0254"},
    {"inches", length, "0.0254"},
    {"feet", length, "0.3048"},
    {"foot", length, "0.3048"},
    {"ft", length, "0.3048"},
    {"m", length, "1"},
    {"meter", length, "1"},
    {"meters", length, "1"},
    {"yard", length, "0.9144"},
    {"yards", length, "0.9144"},
    {"second", time, "1"},
    {"seconds", time, "1"},
    {"minute", time, "60"},
    {"minutes", time, "60"},
    {"hour", time, "3600"},
    {"hours", time, "3600"},
    {"day", time, "86400"},
    {"days", time, "86400"},
    {"week", time, "604800"},
    {"weeks", time, "604800"},
    // One mean tropical year: 365.242198781 days of 86400 seconds.
    {"year", time, "31556925.9746784"},
    {"years", time, "31556925.9746784"},
    {"byte", data, "1"},
    {"kilobyte", data, "1024"},
    {"kb", data, "1024"},
    {"mb", data, "1048576"},
    {"megabyte", data, "1048576"},
    {"gb", data, "1073741824"},
    {"gigabyte", data, "1073741824"},

    {"mile", length, "1609.344"},
    {"miles", length, "1609.344"},
    {"mi", length, "1609.344"},
    {"yd", length, "0.9144"},
    {"nmi", length, "1852"},
    {"um", length, "1", "1000000"},
    {"nm", length, "1", "1000000000"},
    {"dm", length, "1", "10"},
    {"au", length, "149597870700"},
    {"ly", length, "9460730472580800"},
    {"lightyear", length, "9460730472580800"},
    {"lightyears", length, "9460730472580800"},
    {"pc", length, "96939420213600000", "1", -1},
    {"parsec", length, "96939420213600000", "1", -1},
    {"parsecs", length, "96939420213600000", "1", -1},

    {"mg", mass, "1", "1000000"},
    {"g", mass, "1", "1000"},
    {"gram", mass, "1", "1000"},
    {"grams", mass, "1", "1000"},
    {"kg", mass, "1"},
    {"kilogram", mass, "1"},
    {"kilograms", mass, "1"},
    {"t", mass, "1000"},
    {"tonne", mass, "1000"},
    {"tonnes", mass, "1000"},
    {"lb", mass, "0.45359237"},
    {"lbs", mass, "0.45359237"},
    {"pound", mass, "0.45359237"},
    {"pounds", mass, "0.45359237"},
    {"oz", mass, "0.028349523125"},
    {"ounce", mass, "0.028349523125"},
    {"ounces", mass, "0.028349523125"},
    {"st", mass, "6.35029318"},
    {"stone", mass, "6.35029318"},
    // The short ton of the US, 2000 pounds.
    {"ton", mass, "907.18474"},
    {"tons", mass, "907.18474"},

    {"ml", volume, "1", "1000000"},
    {"cl", volume, "1", "100000"},
    {"l", volume, "1", "1000"},
    {"litre", volume, "1", "1000"},
    {"litres", volume, "1", "1000"},
    {"liter", volume, "1", "1000"},
    {"liters", volume, "1", "1000"},
    {"L", volume, "1", "1000"},
    {"mL", volume, "1", "1000000"},
    {"dl", volume, "1", "10000"},
    {"cc", volume, "1", "1000000"},
    {"cbm", volume, "1"},
    {"gallon", volume, "0.003785411784"},
    {"gallons", volume, "0.003785411784"},
    {"gal", volume, "0.003785411784"},
    {"pint", volume, "0.000473176473"},
    {"pints", volume, "0.000473176473"},
    {"pt", volume, "0.000473176473"},
    {"quart", volume, "0.000946352946"},
    {"quarts", volume, "0.000946352946"},
    {"qt", volume, "0.000946352946"},
    {"cup", volume, "0.0002365882365"},
    {"cups", volume, "0.0002365882365"},
    {"floz", volume, "0.0000295735295625"},
    {"tsp", volume, "0.00000492892159375"},
    {"tbsp", volume, "0.00001478676478125"},

    {"sqm", area, "1"},
    {"sqkm", area, "1000000"},
    {"ha", area, "10000"},
    {"hectare", area, "10000"},
    {"hectares", area, "10000"},
    {"acre", area, "4046.8564224"},
    {"acres", area, "4046.8564224"},
    {"sqft", area, "0.09290304"},
    {"sqin", area, "0.00064516"},
    {"sqyd", area, "0.83612736"},
    {"sqmi", area, "2589988.110336"},
    {"sqcm", area, "1", "10000"},
    {"sqmm", area, "1", "1000000"},

    {"ns", time, "1", "1000000000"},
    {"us", time, "1", "1000000"},
    {"ms", time, "1", "1000"},
    {"millisecond", time, "1", "1000"},
    {"milliseconds", time, "1", "1000"},
    {"fortnight", time, "1209600"},
    {"s", time, "1"},
    {"min", time, "60"},
    {"h", time, "3600"},
    {"hr", time, "3600"},

    {"mps", speed, "1"},
    {"kph", speed, "1000", "3600"},
    {"kmh", speed, "1000", "3600"},
    {"mph", speed, "1609.344", "3600"},
    {"knot", speed, "1852", "3600"},
    {"knots", speed, "1852", "3600"},
    {"kn", speed, "1852", "3600"},
    {"fps", speed, "0.3048"},

    {"kelvin", temperature, "1", "1", 0, 27315},
    {"K", temperature, "1", "1", 0, 27315},
    {"celsius", temperature, "1", "1", 0, 0, true},
    {"C", temperature, "1", "1", 0, 0, true},
    {"fahrenheit", temperature, "5", "9", 0, 3200, true},
    {"F", temperature, "5", "9", 0, 3200, true},
    {"rankine", temperature, "5", "9", 0, 49167},
    {"R", temperature, "5", "9", 0, 49167},

    {"J", energy, "1"},
    {"joule", energy, "1"},
    {"joules", energy, "1"},
    {"kJ", energy, "1000"},
    {"MJ", energy, "1000000"},
    {"GJ", energy, "1000000000"},
    {"cal", energy, "4.184"},
    {"kcal", energy, "4184"},
    {"Wh", energy, "3600"},
    {"kWh", energy, "3600000"},
    {"eV", energy, "1.602176634e-19"},
    {"BTU", energy, "1055.05585262"},

    {"W", power, "1"},
    {"watt", power, "1"},
    {"watts", power, "1"},
    {"kW", power, "1000"},
    {"MW", power, "1000000"},
    {"hp", power, "745.69987158227022"},

    {"Pa", pressure, "1"},
    {"hPa", pressure, "100"},
    {"kPa", pressure, "1000"},
    {"MPa", pressure, "1000000"},
    {"bar", pressure, "100000"},
    {"mbar", pressure, "100"},
    {"atm", pressure, "101325"},
    {"psi", pressure, "4.4482216152605", "0.00064516"},
    {"mmHg", pressure, "133.322387415"},
    {"torr", pressure, "101325", "760"},
    {"inHg", pressure, "3386.388640341"},

    {"rad", angle, "1"},
    {"radian", angle, "1"},
    {"radians", angle, "1"},
    {"deg", angle, "1", "180", 1},
    {"degree", angle, "1", "180", 1},
    {"degrees", angle, "1", "180", 1},
    {"turn", angle, "2", "1", 1},
    {"turns", angle, "2", "1", 1},
    {"grad", angle, "1", "200", 1},

    {"bit", data, "1", "8"},
    {"bits", data, "1", "8"},
    {"tb", data, "1099511627776"},
    {"terabyte", data, "1099511627776"},
    {"kbit", data, "125"},
    {"Mbit", data, "125000"},
    // Decimal multiples in capitals, binary ones with an i; the lower-case ones above are
    // binary, as they always were.
    {"B", data, "1"},
    {"kB", data, "1000"},
    {"MB", data, "1000000"},
    {"GB", data, "1000000000"},
    {"TB", data, "1000000000000"},
    {"KiB", data, "1024"},
    {"MiB", data, "1048576"},
    {"GiB", data, "1073741824"},
};
// The first rows, up to "gigabyte", are the original table: conversions among them are computed
// as they always were, with the rounded factors.
constexpr std::size_t kOriginalRows = 32;
static_assert(std::string_view(kUnits[kOriginalRows - 1].name) == "gigabyte");

using Wide = unsigned __int128;

// A decimal text read exactly: digits times ten to the exponent.
struct Decimal {
    Wide digits = 0;
    int exponent = 0;
};

Decimal exactDecimal(const char* text) {
    Decimal d;
    bool fraction = false;
    for (; *text != '\0' && *text != 'e'; ++text) {
        if (*text == '.') {
            fraction = true;
            continue;
        }
        d.digits = d.digits * 10 + static_cast<unsigned>(*text - '0');
        d.exponent -= fraction ? 1 : 0;
    }
    if (*text == 'e') {
        int shift = 0;
        std::from_chars(text + 1 + (text[1] == '+'), text + std::strlen(text), shift);
        d.exponent += shift;
    }
    return d;
}

double decimalValue(const char* text) {
    double value = 0;
    std::from_chars(text, text + std::strlen(text), value);
    return value;
}

bool scaleBy(Wide& value, Wide factor) {
    return !__builtin_mul_overflow(value, factor, &value);
}

bool scaleByTen(Wide& value, int times) {
    for (int i = 0; i < times; ++i) {
        if (!scaleBy(value, 10)) {
            return false;
        }
    }
    return true;
}

Wide greatestDivisor(Wide a, Wide b) {
    while (b != 0) {
        const Wide rest = a % b;
        a = b;
        b = rest;
    }
    return a;
}

// from over to as a fraction of whole numbers in lowest terms, with pi to the power left over.
// False where the numbers grow past 128 bits.
struct Ratio {
    Wide over;
    Wide under;
    int pi;
};

bool exactRatio(const Unit& from, const Unit& to, Ratio& ratio) {
    const Decimal parts[] = {exactDecimal(from.size), exactDecimal(to.per), exactDecimal(from.per),
                             exactDecimal(to.size)};
    ratio.over = parts[0].digits;
    ratio.under = parts[2].digits;
    const int tens = parts[0].exponent + parts[1].exponent - parts[2].exponent - parts[3].exponent;
    if (!scaleBy(ratio.over, parts[1].digits) || !scaleBy(ratio.under, parts[3].digits) ||
        !scaleByTen(tens > 0 ? ratio.over : ratio.under, tens > 0 ? tens : -tens)) {
        return false;
    }
    const Wide common = greatestDivisor(ratio.over, ratio.under);
    if (common == 0) {
        return false;
    }
    ratio.over /= common;
    ratio.under /= common;
    ratio.pi = from.pi - to.pi;
    return true;
}

char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Edits (an insertion, a deletion, a change, or two neighbours swapped) that make b from a,
// letters compared without case; stops counting past `most`.
std::size_t editDistance(std::string_view a, std::string_view b, std::size_t most) {
    const std::size_t gap = a.size() > b.size() ? a.size() - b.size() : b.size() - a.size();
    if (gap > most) {
        return most + 1;
    }
    // Three rows of the table: two back, one back and the one being filled.
    std::vector<std::size_t> rows[3];
    for (auto& row : rows) {
        row.assign(b.size() + 1, 0);
    }
    for (std::size_t j = 0; j <= b.size(); ++j) {
        rows[1][j] = j;
    }
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::vector<std::size_t>& row = rows[2];
        const std::vector<std::size_t>& above = rows[1];
        const std::vector<std::size_t>& twoAbove = rows[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const bool same = lower(a[i - 1]) == lower(b[j - 1]);
            row[j] = std::min({above[j] + 1, row[j - 1] + 1, above[j - 1] + (same ? 0 : 1)});
            if (i > 1 && j > 1 && lower(a[i - 1]) == lower(b[j - 2]) &&
                lower(a[i - 2]) == lower(b[j - 1])) {
                row[j] = std::min(row[j], twoAbove[j - 2] + 1);
            }
        }
        std::swap(rows[0], rows[1]);
        std::swap(rows[1], rows[2]);
    }
    return rows[1][b.size()];
}

// The known name nearest to an unknown one, first row first among equals, or null where none
// is near: a short name is near only when it differs in case, as most short names are a
// letter from some unit.
const char* nearestUnit(std::string_view name) {
    if (name.starts_with("__")) {
        return nullptr; // a string or a number in the unit's place: no name to mend
    }
    if (name.size() < 2) {
        return nullptr; // one letter is as near to a variable as to any unit
    }
    const std::size_t most = name.size() >= 6 ? 2 : name.size() >= 3 ? 1 : 0;
    const char* nearest = nullptr;
    std::size_t best = most + 1;
    for (const Unit& unit : kUnits) {
        const std::size_t distance = editDistance(name, unit.name, most);
        if (distance < best) {
            best = distance;
            nearest = unit.name;
        }
    }
    return nearest;
}

const Unit& knownUnit(const char* name) {
    if (const Unit* unit = findUnit(name)) {
        return *unit;
    }
    std::string message = std::string(kMsgUnknownUnit) + name;
    if (const char* nearest = nearestUnit(name)) {
        message += std::string(" (did you mean ") + nearest + "?)";
    }
    throw Error(ErrorCode::custom, message, nullptr);
}

// The reading of absolute zero on a temperature scale, in hundredths of a degree; whole for
// every scale of the table.
double absoluteZero(const Unit& unit) {
    return unit.freezing - 27315 * decimalValue(unit.per) / decimalValue(unit.size);
}

bool isOriginal(const Unit& unit) {
    return &unit < kUnits + kOriginalRows;
}

} // namespace

const Unit* findUnit(const char* name) {
    for (const Unit& unit : kUnits) {
        if (std::strcmp(unit.name, name) == 0) {
            return &unit;
        }
    }
    return nullptr;
}

std::vector<const char*> unitNames() {
    std::vector<const char*> names;
    for (const Unit& unit : kUnits) {
        names.push_back(unit.name);
    }
    return names;
}

double unitSize(const Unit& unit) {
    const double size = decimalValue(unit.size);
    const double per = decimalValue(unit.per);
    if (unit.pi > 0) {
        return size * kPi / per;
    }
    return unit.pi < 0 ? size / (per * kPi) : size / per;
}

double unitFactor(const char* name) {
    return unitSize(knownUnit(name));
}

const char* quantityName(Quantity quantity) {
    switch (quantity) {
    case length:
        return "length";
    case mass:
        return "mass";
    case volume:
        return "volume";
    case area:
        return "area";
    case time:
        return "time";
    case speed:
        return "speed";
    case temperature:
        return "temperature";
    case energy:
        return "energy";
    case power:
        return "power";
    case pressure:
        return "pressure";
    case angle:
        return "angle";
    case data:
        return "data";
    }
    return "";
}

double convertAmount(double amount, const Unit& from, const Unit& to) {
    if (isOriginal(from) && isOriginal(to)) {
        return amount * unitSize(from) / unitSize(to);
    }
    if (from.relative || to.relative) {
        // Celsius and Fahrenheit meet the other scales where water freezes, a reading each scale
        // defines exactly, in hundredths of a degree: 100 celsius is 212 fahrenheit, not a
        // rounding away from it. Degree sizes are small whole numbers.
        if (from.freezing == to.freezing && std::strcmp(from.size, to.size) == 0 &&
            std::strcmp(from.per, to.per) == 0) {
            return amount;
        }
        const double fromSize = decimalValue(from.size);
        const double fromPer = decimalValue(from.per);
        const double toSize = decimalValue(to.size);
        const double toPer = decimalValue(to.per);
        const double result =
            ((amount * 100 - from.freezing) * fromSize * toPer + to.freezing * fromPer * toSize) /
            (100 * fromPer * toSize);
        if (std::isinf(result) && std::isfinite(amount)) {
            return (amount - from.freezing / 100.0) * (fromSize * toPer / (fromPer * toSize)) +
                   to.freezing / 100.0;
        }
        return result;
    }
    // Multiplying by the exact ratio rounds once or twice, however the sizes were rounded:
    // 3 grad are 2.7 degrees, 5 tablespoons 15 teaspoons.
    Ratio ratio{};
    if (!exactRatio(from, to, ratio)) {
        return amount * unitSize(from) / unitSize(to);
    }
    double over = static_cast<double>(ratio.over);
    double under = static_cast<double>(ratio.under);
    if (ratio.pi > 0) {
        over *= kPi;
    } else if (ratio.pi < 0) {
        under *= kPi;
    }
    const double result = amount * over / under;
    // A large amount times the numerator can overflow where the quotient would not.
    return std::isinf(result) && std::isfinite(amount) ? amount * (over / under) : result;
}

// Units are read by the names of their Vars, so they are written as bare identifiers.
Var* convertHandler(Var* argument) {
    List* list = argumentList(convertHandler, argument, 3);
    Real* result = newHiddenReal();
    double amount = realOf(list->at(0));
    const Unit& from = knownUnit(list->at(1)->name.c_str());
    const Unit& to = knownUnit(list->at(2)->name.c_str());
    if (from.quantity != to.quantity) {
        throw Error(ErrorCode::custom,
                    std::string(kMsgIncompatibleUnits) + from.name + ", " + to.name, nullptr);
    }
    // Below absolute zero there is no temperature to convert. At it is fine, give or take the
    // rounding of a reading such as 273.15, which numbers read in the language do not escape:
    // such a reading is absolute zero on the other scale too, not a hair below it.
    constexpr double kRounding = 1e-9;
    if (from.quantity == temperature && amount <= absoluteZero(from) / 100) {
        if (amount < absoluteZero(from) / 100 - kRounding) {
            throw Error(ErrorCode::custom,
                        std::string(kMsgBelowAbsoluteZero) + formatShown(amount) + " " + from.name,
                        nullptr);
        }
        result->number = absoluteZero(to) / 100;
        return result->owner;
    }
    result->number = convertAmount(amount, from, to);
    return result->owner;
}

} // namespace velmora
