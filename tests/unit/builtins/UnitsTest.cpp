/*
 * Checks unit conversion against definitions worked out here from a few exact constants. The first
 * tests compare sizes and quantities through findUnit, unitFactor and convertAmount, and match the
 * names in kDefinitions with unitNames in both directions. Others run whole convert(...) lines to
 * check the printed-precision results, the reports of refused calls and the reading of unit names.
 * There is no fixture, so each test that evaluates lines calls resetSession itself before the
 * first one.
 */
#include "builtins/Units.h"

#include "LineEvaluation.h"
#include "shell/Dialogue.h"

#include <cmath>
#include <gtest/gtest.h>
#include <map>
#include <numbers>
#include <set>
#include <string>
#include <vector>

namespace velmora {
namespace {

using namespace linetest;

// The definitions, written out independently of the table.
constexpr double kInch = 0.0254;
// Each length is built from the one before: a foot is 12 * 0.0254 = 0.3048 m and a mile 5280 *
// 0.3048 = 1609.344 m. Areas, speeds, the gallon and the pressures per square inch below rest on
// these too, so a change to kInch moves them all.
constexpr double kFoot = 12 * kInch;
constexpr double kMile = 5280 * kFoot;
constexpr double kPound = 0.45359237;
constexpr double kGravity = 9.80665;
constexpr double kGallon = 231 * kInch * kInch * kInch;
constexpr double kAu = 149597870700;
constexpr double kPi = std::numbers::pi;

// The unit of size 1 for each quantity. A quantity used in kDefinitions needs an entry here,
// except temperature, which is not looked up: at() throws for a missing key.
const std::map<Quantity, const char*> kBaseUnit = {
    {Quantity::length, "m"},      {Quantity::mass, "kg"},     {Quantity::volume, "cbm"},
    {Quantity::area, "sqm"},      {Quantity::time, "second"}, {Quantity::speed, "mps"},
    {Quantity::temperature, "K"}, {Quantity::energy, "J"},    {Quantity::power, "W"},
    {Quantity::pressure, "Pa"},   {Quantity::angle, "rad"},   {Quantity::data, "byte"},
};

// One row covers all spellings of a unit, separated by single spaces. For temperatures inBase is
// only the size of one degree; where the scale starts is tested separately.
struct Definition {
    const char* names;
    Quantity quantity;
    double inBase; // one unit in the base unit of its quantity
};

// The names here must equal unitNames exactly, so a unit added to the table needs a row or a
// spelling here as well. Case and near-synonyms matter: kb is 1024 bytes but kB is 1000, and t is
// 1000 kg while ton is 2000 pounds, about 907.18 kg. The light year uses a year of 365.25 days,
// not the 365.242198781 days of the unit year.
const Definition kDefinitions[] = {
    {"mm", Quantity::length, 1e-3},
    {"cm", Quantity::length, 1e-2},
    {"km", Quantity::length, 1e3},
    {"inch inches", Quantity::length, kInch},
    {"feet foot ft", Quantity::length, kFoot},
    {"m meter meters", Quantity::length, 1},
    {"yard yards", Quantity::length, 3 * kFoot},
    {"mile miles mi", Quantity::length, kMile},
    {"yd", Quantity::length, 3 * kFoot},
    {"nmi", Quantity::length, 1852},
    {"um", Quantity::length, 1e-6},
    {"nm", Quantity::length, 1e-9},
    {"dm", Quantity::length, 0.1},
    {"au", Quantity::length, kAu},
    {"ly lightyear lightyears", Quantity::length, 365.25 * 86400 * 299792458},
    {"pc parsec parsecs", Quantity::length, 648000 / kPi* kAu},
    {"mg", Quantity::mass, 1e-6},
    {"g gram grams", Quantity::mass, 1e-3},
    {"kg kilogram kilograms", Quantity::mass, 1},
    {"t tonne tonnes", Quantity::mass, 1000},
    {"lb lbs pound pounds", Quantity::mass, kPound},
    {"oz ounce ounces", Quantity::mass, kPound / 16},
    {"st stone", Quantity::mass, 14 * kPound},
    {"ton tons", Quantity::mass, 2000 * kPound},
    {"ml", Quantity::volume, 1e-6},
    {"cl", Quantity::volume, 1e-5},
    {"l litre litres liter liters", Quantity::volume, 1e-3},
    {"L", Quantity::volume, 1e-3},
    {"mL cc", Quantity::volume, 1e-6},
    {"dl", Quantity::volume, 1e-4},
    {"cbm", Quantity::volume, 1},
    {"gallon gallons gal", Quantity::volume, kGallon},
    {"quart quarts qt", Quantity::volume, kGallon / 4},
    {"pint pints pt", Quantity::volume, kGallon / 8},
    {"cup cups", Quantity::volume, kGallon / 16},
    {"floz", Quantity::volume, kGallon / 128},
    {"tbsp", Quantity::volume, kGallon / 256},
    {"tsp", Quantity::volume, kGallon / 768},
    {"sqm", Quantity::area, 1},
    {"sqkm", Quantity::area, 1e6},
    {"ha hectare hectares", Quantity::area, 1e4},
    {"acre acres", Quantity::area, 43560 * kFoot* kFoot},
    {"sqft", Quantity::area, kFoot* kFoot},
    {"sqin", Quantity::area, kInch* kInch},
    {"sqyd", Quantity::area, 9 * kFoot* kFoot},
    {"sqmi", Quantity::area, kMile* kMile},
    {"sqcm", Quantity::area, 1e-4},
    {"sqmm", Quantity::area, 1e-6},
    {"second seconds", Quantity::time, 1},
    {"minute minutes", Quantity::time, 60},
    {"hour hours", Quantity::time, 3600},
    {"day days", Quantity::time, 86400},
    {"week weeks", Quantity::time, 7 * 86400},
    {"year years", Quantity::time, 365.242198781 * 86400},
    {"ns", Quantity::time, 1e-9},
    {"us", Quantity::time, 1e-6},
    {"ms millisecond milliseconds", Quantity::time, 1e-3},
    {"fortnight", Quantity::time, 14 * 86400},
    {"s", Quantity::time, 1},
    {"min", Quantity::time, 60},
    {"h hr", Quantity::time, 3600},
    {"mps", Quantity::speed, 1},
    {"kph kmh", Quantity::speed, 1000.0 / 3600},
    {"mph", Quantity::speed, kMile / 3600},
    {"knot knots kn", Quantity::speed, 1852.0 / 3600},
    {"fps", Quantity::speed, kFoot},
    {"kelvin K", Quantity::temperature, 1},
    {"celsius C", Quantity::temperature, 1},
    {"fahrenheit F", Quantity::temperature, 5.0 / 9},
    {"rankine R", Quantity::temperature, 5.0 / 9},
    {"J joule joules", Quantity::energy, 1},
    {"kJ", Quantity::energy, 1e3},
    {"MJ", Quantity::energy, 1e6},
    {"GJ", Quantity::energy, 1e9},
    {"cal", Quantity::energy, 4.184},
    {"kcal", Quantity::energy, 4184},
    {"Wh", Quantity::energy, 3600},
    {"kWh", Quantity::energy, 3.6e6},
    {"eV", Quantity::energy, 1.602176634e-19},
    // The calorie of 4.1868 J for a pound of water and a degree Fahrenheit.
    {"BTU", Quantity::energy, 4.1868 * kPound * 1000 * 5 / 9},
    {"W watt watts", Quantity::power, 1},
    {"kW", Quantity::power, 1e3},
    {"MW", Quantity::power, 1e6},
    {"hp", Quantity::power, 550 * kFoot* kPound* kGravity},
    {"Pa", Quantity::pressure, 1},
    {"hPa mbar", Quantity::pressure, 100},
    {"kPa", Quantity::pressure, 1e3},
    {"MPa", Quantity::pressure, 1e6},
    {"bar", Quantity::pressure, 1e5},
    {"atm", Quantity::pressure, 101325},
    {"psi", Quantity::pressure, kPound* kGravity / (kInch * kInch)},
    {"mmHg", Quantity::pressure, 13595.1 * kGravity * 1e-3},
    {"torr", Quantity::pressure, 101325.0 / 760},
    {"inHg", Quantity::pressure, 13595.1 * kGravity* kInch},
    {"rad radian radians", Quantity::angle, 1},
    {"deg degree degrees", Quantity::angle, kPi / 180},
    {"turn turns", Quantity::angle, 2 * kPi},
    {"grad", Quantity::angle, kPi / 200},
    {"byte", Quantity::data, 1},
    {"kilobyte kb", Quantity::data, 1024},
    {"mb megabyte", Quantity::data, 1024.0 * 1024},
    {"gb gigabyte", Quantity::data, 1024.0 * 1024 * 1024},
    {"tb terabyte", Quantity::data, 1024.0 * 1024 * 1024 * 1024},
    {"bit bits", Quantity::data, 0.125},
    {"kbit", Quantity::data, 1e3 / 8},
    {"Mbit", Quantity::data, 1e6 / 8},
    {"B", Quantity::data, 1},
    {"kB", Quantity::data, 1e3},
    {"MB", Quantity::data, 1e6},
    {"GB", Quantity::data, 1e9},
    {"TB", Quantity::data, 1e12},
    {"KiB", Quantity::data, 1024},
    {"MiB", Quantity::data, 1024.0 * 1024},
    {"GiB", Quantity::data, 1024.0 * 1024 * 1024},
};

// Splits at single spaces. For "feet foot ft" start goes 0, 5, 10; the last search finds no space,
// so end becomes the size, 12, and start = 13 ends the loop. An empty text gives no words, and a
// doubled space would give an empty one.
std::vector<std::string> words(const char* names) {
    std::vector<std::string> out;
    std::string text = names;
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find(' ', start);
        end = end == std::string::npos ? text.size() : end;
        out.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

// Looks a unit up and records a failure if it is unknown. The fallback lets the calling test go on
// without a null pointer, and it is static so that the returned reference outlives the call.
const Unit& unit(const std::string& name) {
    const Unit* found = findUnit(name.c_str());
    EXPECT_NE(found, nullptr) << name;
    static const Unit none{"", Quantity::length, "1"};
    return found != nullptr ? *found : none;
}

TEST(UnitsTest, EveryUnitHasItsQuantityAndItsDefiningSize) {
    std::set<std::string> defined;
    for (const Definition& row : kDefinitions) {
        for (const std::string& name : words(row.names)) {
            SCOPED_TRACE(name);
            defined.insert(name);
            const Unit& u = unit(name);
            EXPECT_EQ(u.quantity, row.quantity);
            // DOUBLE_EQ allows a few units in the last place, because the expressions in
            // kDefinitions may round differently from the table's own factor.
            EXPECT_DOUBLE_EQ(unitFactor(name.c_str()), row.inBase);
            // Temperatures are left out because a conversion also shifts the zero point: 1 C is
            // 274.15 K, although the degree has size 1.
            if (row.quantity != Quantity::temperature) {
                const Unit& base = unit(kBaseUnit.at(row.quantity));
                EXPECT_DOUBLE_EQ(convertAmount(1, u, base), row.inBase);
                EXPECT_DOUBLE_EQ(convertAmount(row.inBase, base, u), 1);
            }
        }
    }
    const std::vector<const char*> known = unitNames();
    // Equality of the sets catches a name missing on either side. It cannot show a repeated name
    // in unitNames, since a set drops duplicates; comparing the sizes does that.
    EXPECT_EQ(defined, std::set<std::string>(known.begin(), known.end()));
    EXPECT_EQ(defined.size(), known.size()) << "a name is listed twice";
}

TEST(UnitsTest, TemperaturesHaveOffsets) {
    // Each scale at absolute zero, where water freezes and where it boils.
    struct Row {
        const char* name;
        double zero;
        double freezes;
        double boils;
    } rows[] = {
        {"kelvin", 0, 273.15, 373.15},
        {"C", -273.15, 0, 100},
        {"F", -459.67, 32, 212},
        {"rankine", 0, 491.67, 671.67},
    };
    const Unit& kelvin = unit("K");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const Unit& u = unit(row.name);
        // An absolute tolerance is needed around 0: the small remainder of a subtraction such as
        // 273.15 - 273.15 in rounded steps would be many representable doubles away from zero, so
        // DOUBLE_EQ would reject it.
        EXPECT_NEAR(convertAmount(row.zero, u, kelvin), 0, 1e-12);
        EXPECT_DOUBLE_EQ(convertAmount(row.freezes, u, kelvin), 273.15);
        EXPECT_DOUBLE_EQ(convertAmount(row.boils, u, kelvin), 373.15);
        EXPECT_DOUBLE_EQ(convertAmount(373.15, kelvin, u), row.boils);
        // Goes through every ordered pair of scales, including a scale with itself, so that
        // conversions which do not end in kelvin are covered too: 212 F has to give 671.67
        // rankine.
        for (const Row& other : rows) {
            SCOPED_TRACE(other.name);
            EXPECT_DOUBLE_EQ(convertAmount(row.boils, u, unit(other.name)), other.boils);
        }
    }
}

TEST(UnitsTest, RatiosOfExactDefinitionsComeOutExact) {
    // Numbers print cut to six decimals, so a result a rounding below its value would show
    // as 14.999999: these must be the double nearest the true result.
    struct Row {
        const char* line;
        // Compared with EXPECT_EQ, without tolerance, so each value is written as the literal or
        // quotient that rounds to the wanted double. 5 miles are 5 * 1.609344 = 8.04672 km, and
        // 98.6 F is (98.6 - 32) * 5/9 = 37 C.
        double expected;
    } rows[] = {
        {"convert(5, mile, km)", 8.04672},
        {"convert(1, mile, ft)", 5280},
        {"convert(90, mile, feet)", 475200},
        {"convert(100, mph, kph)", 160.9344},
        {"convert(3, mph, kmh)", 4.828032},
        {"convert(1, st, lb)", 14},
        {"convert(1, pound, ounces)", 16},
        {"convert(1, gallon, pints)", 8},
        {"convert(5, tbsp, tsp)", 15},
        {"convert(5, cups, tsp)", 240},
        {"convert(1, acre, sqft)", 43560},
        {"convert(3, grad, deg)", 2.7},
        {"convert(5, turns, grad)", 2000},
        {"convert(1, turn, degrees)", 360},
        {"convert(1, kWh, J)", 3600000},
        {"convert(1, kWh, kcal)", 3600000 / 4184.0},
        {"convert(1, bit, byte)", 0.125},
        {"convert(1, tb, gb)", 1024},
        {"convert(2, kilobyte, bits)", 16384},
        // Decimal and binary multiples side by side; kb is binary as it always was.
        {"convert(1, GiB, MiB)", 1024},
        {"convert(1, GB, MB)", 1000},
        {"convert(3, kB, B)", 3000},
        {"convert(1, KiB, kB)", 1.024},
        {"convert(1, kb, KiB)", 1},
        {"convert(1, Mbit, kB)", 125},
        {"convert(1, gal, qt)", 4},
        {"convert(1, qt, pt)", 2},
        {"convert(1, L, cc)", 1000},
        {"convert(1, dl, mL)", 100},
        {"convert(90, min, h)", 1.5},
        {"convert(2, hr, s)", 7200},
        {"convert(1, yd, ft)", 3},
        {"convert(1, sqmi, sqyd)", 3097600},
        {"convert(1, sqyd, sqin)", 1296},
        {"convert(1, ton, lb)", 2000},
        {"convert(760, torr, atm)", 1},
        {"convert(1, inHg, mmHg)", 25.4},
        {"convert(1, MPa, bar)", 10},
        {"convert(1, mbar, hPa)", 1},
        {"convert(1, GJ, MJ)", 1000},
        {"convert(1, MW, kW)", 1000},
        {"convert(5, kn, knots)", 5},
        // Temperatures through the freezing point of water.
        {"convert(100, celsius, fahrenheit)", 212},
        {"convert(98.6, F, C)", 37},
        {"convert(-40, C, F)", -40},
        {"convert(100, kelvin, C)", -173.15},
        {"convert(0, kelvin, celsius)", -273.15},
        {"convert(0, K, R)", 0},
        {"convert(0, rankine, F)", -459.67},
        {"convert(20, C, C)", 20},
    };
    resetSession();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.line);
        EXPECT_EQ(number(row.line), row.expected);
    }
    EXPECT_NEAR(number("convert(1, atm, psi)"), 14.695948775513, 1e-12);
    // The tolerance also shows that pi holds more digits than the six decimals it prints: 3.141592
    // rad would be about 179.99996 degrees.
    EXPECT_NEAR(number("convert(pi, rad, deg)"), 180, 1e-12);
}

TEST(UnitsTest, EveryPairOfAQuantityConvertsBySizes) {
    const std::vector<const char*> names = unitNames();
    for (const char* a : names) {
        for (const char* b : names) {
            const Unit& from = unit(a);
            const Unit& to = unit(b);
            // Temperatures would fail the plain ratio below because of their offsets, and units of
            // different quantities have no ratio to compare.
            if (from.quantity != to.quantity || from.quantity == Quantity::temperature) {
                continue;
            }
            SCOPED_TRACE(std::string(a) + " " + b);
            // For 3 miles in feet the right side is 3 * 1609.344 / 0.3048 = 15840. A unit paired
            // with itself is included and has to give 3 back.
            EXPECT_DOUBLE_EQ(convertAmount(3, from, to), 3 * unitFactor(a) / unitFactor(b));
        }
    }
    // A large amount does not overflow on the way to a result that fits.
    EXPECT_DOUBLE_EQ(convertAmount(1e305, unit("mph"), unit("kph")), 1.609344e305);
    // At this size an offset of a few hundred degrees is far below the spacing of doubles, so only
    // the ratio 9/5 is left in the result.
    EXPECT_DOUBLE_EQ(convertAmount(1e307, unit("C"), unit("F")), 1.8e307);
}

TEST(UnitsTest, OriginalConversionsAreComputedAsBefore) {
    // The first table's conversions multiply by one rounded factor and divide by the other.
    struct Row {
        const char* from;
        const char* to;
        double factors;
    } rows[] = {
        {"inch", "cm", 0.0254 / 0.01},
        {"yard", "m", 0.9144},
        {"year", "days", 31556925.9746784 / 86400},
        {"feet", "mm", 0.3048 / 0.001},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.from);
        const double a = unitFactor(row.from);
        const double b = unitFactor(row.to);
        for (double x : {3.0, 90.0, 0.1, -0.0}) {
            const double got = convertAmount(x, unit(row.from), unit(row.to));
            // Equality is exact, so the order of operations counts: (x * a) / b can differ in the
            // last bit from x * (a / b). Changing how convertAmount groups its steps for these
            // units can therefore break this test even though the result is just as accurate.
            EXPECT_EQ(got, x * a / b);
            // Needed for x = -0.0, because -0.0 == 0.0 passes the check above. Adding an offset of
            // 0 on the way would turn -0.0 into +0.0 and be caught here.
            EXPECT_EQ(std::signbit(got), std::signbit(x));
        }
        // Ties the factors to hand-written sizes, since the check above uses unitFactor on both
        // sides: an inch is 0.0254 / 0.01 = 2.54 cm.
        EXPECT_DOUBLE_EQ(a / b, row.factors);
    }
}

TEST(UnitsTest, QuantitiesDoNotMix) {
    resetSession();
    struct Row {
        const char* line;
        const char* report;
    } rows[] = {
        {"convert(1, km, hour)", "Incompatible units: km, hour: "},
        {"convert(1, minute, m)", "Incompatible units: minute, m: "},
        {"convert(1, C, J)", "Incompatible units: C, J: "},
        {"convert(1, kb, bar)", "Incompatible units: kb, bar: "},
        // An unknown name is reported first, the first unit before the second.
        {"convert(1, cubit, hour)", "Unknown unit: cubit: "},
        {"convert(1, km, cubit)", "Unknown unit: cubit: "},
        // A name a letter or two from a known one says which; a short name only for a
        // difference of case, and a string in a unit's place never.
        {"convert(3, yrd, m)", "Unknown unit: yrd (did you mean yard?): "},
        {"convert(1, metre, ft)", "Unknown unit: metre (did you mean meter?): "},
        {"convert(212, farenhiet, C)", "Unknown unit: farenhiet (did you mean fahrenheit?): "},
        {"convert(1, km, kilometers)", "Unknown unit: kilometers: "},
        {"convert(1, KG, lb)", "Unknown unit: KG (did you mean kg?): "},
        {"convert(1, mins, s)", "Unknown unit: mins (did you mean min?): "},
        {"convert(1, x, m)", "Unknown unit: x: "},
        {"convert(1, zz, m)", "Unknown unit: zz: "},
        // No temperature lies below absolute zero, on any scale.
        {"convert(-300, C, K)", "Below absolute zero: -300 C: "},
        {"convert(-1, K, C)", "Below absolute zero: -1 K: "},
        {"convert(-459.68, F, C)", "Below absolute zero: -459.68 F: "},
        {"convert(-0.5, rankine, kelvin)", "Below absolute zero: -0.5 rankine: "},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.line);
        // Unlike errorOf, failure returns the Error itself, so that its code can be checked along
        // with the text. The report is read before repairVars runs, the same order that errorOf
        // keeps.
        const Error err = failure(row.line);
        EXPECT_EQ(err.code, ErrorCode::custom);
        EXPECT_EQ(reportLine(err), row.report);
        repairVars();
    }
    // errorOf is used here because the report contains the hidden name of the string's Var, which
    // it rewrites as #k. Without quotes metre gets the suggestion meter, as in the rows above.
    const std::string quoted = errorOf("convert(1, \"metre\", m)");
    EXPECT_TRUE(quoted.starts_with("Unknown unit: #")) << quoted; // a hidden name
    EXPECT_EQ(quoted.find("did you mean"), std::string::npos) << quoted;
    // Absolute zero, read as a number of the language with its rounding, is absolute zero on
    // the other scale, not a hair below it.
    EXPECT_EQ(number("convert(0-273.15, C, K)"), 0);
    // Exactly -459.67 F is accepted and gives 0, while the row above with -459.68 F, a hundredth
    // of a degree lower, is refused.
    EXPECT_EQ(number("convert(0-459.67, F, rankine)"), 0);
    EXPECT_EQ(number("convert(0-459.67, F, C)"), -273.15);
    EXPECT_EQ(number("convert(0, K, F)"), -459.67);
}

TEST(UnitsTest, UnitsAreReadByNameWhateverTheVariableHolds) {
    resetSession();
    // The three names are also units: tonne, celsius and gram. They hold a number, a vector and a
    // formula that would divide by zero if it were evaluated, so a conversion that looked at the
    // values would go wrong or raise an error.
    run({"t=5", "C=[1, 2]", "g=1/0"});
    // The t in this line is the tonne, not the 5 stored in it: 2 * 1000 kg.
    EXPECT_EQ(number("convert(2, t, kg)"), 2000);
    EXPECT_EQ(number("convert(100, C, F)"), 212);
    EXPECT_EQ(number("convert(1, kg, g)"), 1000);
    // Names are case-sensitive: "c" is no unit, "K" is kelvin.
    EXPECT_EQ(errorOf("convert(1, c, K)"), "Unknown unit: c: ");
}

} // namespace
} // namespace velmora
