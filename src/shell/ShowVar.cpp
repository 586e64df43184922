#include "shell/ShowVar.h"

#include "display/Canvas.h"
#include "display/Layout.h"
#include "shell/Console.h"

#include <algorithm>
#include <string>
#include <string_view>

namespace velmora {

void printCanvas(const Canvas& canvas, int indent) {
    std::string margin(static_cast<std::size_t>(std::max(indent, 0)), ' ');
    for (int y = 0; y < canvas.height(); ++y) {
        writeText(margin);
        std::string_view row = canvas.row(y);
        if (canvas.width() < displayWidthLimit) {
            writePictureRow(row);
        } else {
            writePictureRow(row.substr(0, displayWidthLimit));
            writeText("...");
        }
        writeLineEnd();
    }
}

void showVar(Var* var) {
    Canvas canvas;
    layoutVar(var, canvas, true);
    addTypeLabel(canvas, var);
    printCanvas(canvas, 3);
    writeLineEnd();
}

} // namespace velmora
