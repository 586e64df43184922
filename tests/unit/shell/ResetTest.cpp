/*
 * Compares a textual snapshot of the session's global state before and after resetSession. The
 * first snapshot follows one reset, the second follows a run of lines that touch constants, rules,
 * settings and the generator, and the third follows another reset. The second must differ from the
 * first, or the final equality would prove nothing.
 */
#include "builtins/Random.h"
#include "builtins/Settings.h"
#include "shell/Dialogue.h"
#include "shell/ErrorLog.h"
#include "shell/LineDriver.h"
#include "text/NumberText.h"
#include "values/Real.h"
#include "values/String.h"
#include "values/Value.h"
#include "values/Var.h"
#include "values/VarTable.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <string>

namespace velmora {
namespace {

// Everything a line can leave behind, as comparable text: every Var in table order with its
// kind (and number), the table's counts, the settings and the generator's next draws.
std::string sessionState() {
    VarTable& table = VarTable::instance();
    std::string out;
    for (Var* v = table.head(); v != nullptr; v = VarTable::next(v)) {
        Text type;
        v->value->typeName(type);
        out += v->name.str() + " " + type.str();
        if (const Real* r = dynCast<Real>(v->value.get()); r != nullptr) {
            out += " " + formatReal(r->number);
        } else if (const String* text = dynCast<String>(v->value.get())) {
            out += " " + text->text.str();
        }
        out += "\n";
    }
    out += "size " + std::to_string(table.size()) + " hidden " +
           std::to_string(table.hiddenCount()) + " collected " +
           std::to_string(table.collectedCount()) + "\n";
    // formatReal cuts after six decimals and shows 1e-8 as 0, so stepSize is scaled up to keep
    // changes to a tiny step visible in the snapshot.
    out += "settings " + formatReal(angleFactor) + " " + formatReal(scanQuality) + " " +
           formatReal(scanDepth) + " " + formatReal(stepSize * 1e8) + " digits " +
           std::to_string(fractionDigits) + "\n";
    out += "errors " + std::to_string(errorLog().size()) + "\n";
    // Drawing moves the generator on, so its state is saved first and put back below. Two
    // snapshots in a row therefore agree.
    const unsigned int state = randomState();
    out += "draws " + std::to_string(drawRandom()) + " " + std::to_string(drawRandom()) + "\n";
    seedRandom(state);
    return out;
}

TEST(ResetTest, ResetSessionRestoresStartUpState) {
    resetSession();
    const std::string fresh = sessionState();
    // The output of the lines is not what this test looks at.
    std::FILE* saved = std::fopen("/dev/null", "w");
    ASSERT_NE(saved, nullptr);
    std::fflush(stdout);
    std::FILE* const out = stdout;
    // No assertion stands between here and the restoring line, because its early return would
    // leave stdout on the wrong stream.
    stdout = saved;
    for (const char* line : {"pi=3", "E=[1,2]", "__RULE=\"x\"", "x=rand+rand", "f=x^2",
                             "g=der(f,x)", "setmode(degrees,scanquality,7,scandepth,3,dx,1)",
                             "nroots(x^2-2,x,-3,3)", "1/", "undefinedname(", "y=[x,x,[x]]"}) {
        runLine(line);
    }
    stdout = out;
    std::fclose(saved);
    ASSERT_NE(sessionState(), fresh);
    resetSession();
    EXPECT_EQ(sessionState(), fresh);
}

} // namespace
} // namespace velmora
