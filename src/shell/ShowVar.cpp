#include "display/Canvas.h"
#include "display/Layout.h"
#include "shell/Console.h"
#include "shell/LineDriver.h"

namespace velmora {

void showVar(Var* var) {
    Canvas canvas;
    layoutVar(var, canvas, true);
    addTypeLabel(canvas, var);
    printCanvas(canvas, 3);
    writeLineEnd();
}

} // namespace velmora
