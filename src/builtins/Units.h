#pragma once

#include <vector>

namespace velmora {

// What a unit measures; convert goes only between units of one quantity.
enum class Quantity {
    length,
    mass,
    volume,
    area,
    time,
    speed,
    temperature,
    energy,
    power,
    pressure,
    angle,
    data,
};

// One row of the unit table. Its size in the base unit of its quantity (metre, kilogram, cubic
// metre, square metre, second, metre per second, kelvin, joule, watt, pascal, radian, byte) is
// size / per, times pi to the power pi; size and per are decimal texts, read exactly where a
// conversion needs their ratio.
struct Unit {
    const char* name;
    Quantity quantity;
    const char* size;
    const char* per = "1";
    int pi = 0;
    // Temperatures only: the reading where water freezes, in hundredths of a degree, and whether
    // the scale's zero is elsewhere than absolute zero.
    int freezing = 0;
    bool relative = false;
};

// The first row of that name, or null; names match exactly.
const Unit* findUnit(const char* name);
// The size of a unit in the base unit of its quantity, as a double.
double unitSize(const Unit& unit);
// The size of the named unit. Throws "Unknown unit: <name>" for a
// name not in the table.
double unitFactor(const char* name);
// Every name of the table, first row first.
std::vector<const char*> unitNames();
// The word for a quantity, as the manual heads its units.
const char* quantityName(Quantity quantity);
// amount in unit from, expressed in unit to; both of one quantity.
double convertAmount(double amount, const Unit& from, const Unit& to);

} // namespace velmora
