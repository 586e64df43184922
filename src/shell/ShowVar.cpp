#include "shell/ShowVar.h"

#include "base/Interrupt.h"
#include "display/Canvas.h"
#include "display/Layout.h"
#include "display/PlotPicture.h"
#include "display/Textbook.h"
#include "shell/Console.h"
#include "shell/LayoutChoice.h"
#include "shell/TerminalSize.h"
#include "values/Plot.h"
#include "values/Var.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <unistd.h>

namespace velmora {

namespace {

constexpr int kCutMarkWidth = 3;

// The columns of a row before "...": displayWidthLimit, or less where a terminal is narrower
// than the indent, the row and the mark. The window is asked for every picture, so a resized
// one is followed.
int rowLimit(int indent) {
    if (!outputIsTerminal()) {
        return displayWidthLimit;
    }
    const std::optional<TerminalSize> size = terminalSize(STDOUT_FILENO);
    if (!size) {
        return displayWidthLimit;
    }
    return std::clamp(size->columns - std::max(indent, 0) - kCutMarkWidth, 1, displayWidthLimit);
}

// Rows translated for the console one by one.
void printCanvasRowByRow(const Canvas& canvas, int indent) {
    std::string margin(static_cast<std::size_t>(std::max(indent, 0)), ' ');
    const int limit = rowLimit(indent);
    for (int y = 0; y < canvas.height(); ++y) {
        pollEvery256(static_cast<std::size_t>(y));
        writeText(margin);
        std::string_view row = canvas.row(y);
        if (canvas.width() < limit) {
            writePictureRow(row);
        } else {
            writePictureRow(row.substr(0, static_cast<std::size_t>(limit)));
            writeText("...");
        }
        writeLineEnd();
    }
}

// Rows go out through a buffer on the stack, a few writes per picture whatever its height.
class RowWriter {
public:
    RowWriter() = default;
    RowWriter(const RowWriter&) = delete;
    RowWriter& operator=(const RowWriter&) = delete;
    ~RowWriter() { flush(); }

    void append(std::string_view text) {
        if (text.empty()) {
            return;
        }
        if (text.size() > sizeof buffer_ - used_) {
            flush();
            if (text.size() > sizeof buffer_) {
                writeText(text);
                return;
            }
        }
        std::memcpy(buffer_ + used_, text.data(), text.size());
        used_ += text.size();
    }
    void appendBlanks(std::size_t count) {
        while (count > 0) {
            if (used_ == sizeof buffer_) {
                flush();
            }
            const std::size_t part = std::min(count, sizeof buffer_ - used_);
            std::memset(buffer_ + used_, ' ', part);
            used_ += part;
            count -= part;
        }
    }
    void endLine() {
        if (used_ == sizeof buffer_) {
            flush();
        }
        buffer_[used_++] = '\n';
    }
    void flush() {
        if (used_ > 0) {
            writeLines(std::string_view(buffer_, used_));
            used_ = 0;
        }
    }

private:
    char buffer_[4096];
    std::size_t used_ = 0;
};

// The rows with `label` beside the label row and as many blanks beside the others, as if the
// canvas had been widened by them; a row of displayWidthLimit columns or more is cut.
void printRows(const Canvas& canvas, int indent, std::string_view label, int labelRow,
               bool emptyLineAfter) {
    RowWriter writer;
    const auto margin = static_cast<std::size_t>(std::max(indent, 0));
    const int columns = rowLimit(indent);
    const auto limit = static_cast<std::size_t>(columns);
    const bool cut =
        static_cast<long long>(canvas.width()) + static_cast<long long>(label.size()) >= columns;
    for (int y = 0; y < canvas.height(); ++y) {
        // A picture can be millions of rows high; Ctrl-C reaches its writing too.
        pollEvery256(static_cast<std::size_t>(y));
        writer.appendBlanks(margin);
        const std::string_view row = canvas.row(y);
        const std::size_t room = cut ? limit - std::min(row.size(), limit) : label.size();
        writer.append(row.substr(0, cut ? limit : row.size()));
        if (y == labelRow) {
            writer.append(label.substr(0, room));
        } else {
            writer.appendBlanks(std::min(room, label.size()));
        }
        if (cut) {
            writer.append("...");
        }
        writer.endLine();
    }
    if (emptyLineAfter) {
        writer.endLine();
    }
}

} // namespace

void printCanvas(const Canvas& canvas, int indent) {
    if (consoleGlyphMode() != GlyphMode::cp437) {
        printCanvasRowByRow(canvas, indent);
        return;
    }
    printRows(canvas, indent, {}, 0, false);
}

namespace {

// One canvas serves every picture, so a typical one needs no memory of its own; the storage of
// a large one goes back when it has been shown or has failed.
constexpr std::size_t kKeptPictureBytes = 1024;

class SharedCanvas {
public:
    SharedCanvas() { canvas().clear(kKeptPictureBytes); }
    ~SharedCanvas() { canvas().clear(kKeptPictureBytes); }
    SharedCanvas(const SharedCanvas&) = delete;
    SharedCanvas& operator=(const SharedCanvas&) = delete;

    static Canvas& canvas() {
        static Canvas shared;
        return shared;
    }
};

} // namespace

namespace {

// A plot's rows are written for the console already, and sized to fit it: neither translated
// nor cut.
void showPlot(const Plot& plot, const std::string& label) {
    const std::vector<std::string> rows = plotRows(plot);
    const int labelRow = typeLabelRow(static_cast<int>(rows.size()));
    const std::string blanks(label.size(), ' ');
    for (std::size_t y = 0; y < rows.size(); ++y) {
        writeText("   ");
        writeText(rows[y]);
        writeText(static_cast<int>(y) == labelRow ? label : blanks);
        writeLineEnd();
    }
    writeLineEnd();
}

} // namespace

bool showPlotRows(Var* var) {
    const auto* plot = dynCast<Plot>(var->value.get());
    if (plot == nullptr) {
        return false;
    }
    for (const std::string& row : plotRows(*plot)) {
        writeText(row);
        writeLineEnd();
    }
    return true;
}

namespace {

int pictureRows = 1;

} // namespace

int lastPictureRows() {
    return pictureRows;
}

void showVar(Var* var) {
    if (const auto* plot = dynCast<Plot>(var->value.get())) {
        showPlot(*plot, typeLabel(var));
        return;
    }
    SharedCanvas scope;
    Canvas& canvas = SharedCanvas::canvas();
    // No row is printed past displayWidthLimit columns.
    canvas.keepColumns(displayWidthLimit);
    int labelRow = 0;
    if (pictureLayout() == PictureLayout::textbook) {
        labelRow = layoutTextbook(var, canvas, true);
    } else {
        layoutVar(var, canvas, true);
        labelRow = typeLabelRow(canvas.height());
    }
    pictureRows = canvas.height();
    if (consoleGlyphMode() != GlyphMode::cp437) {
        const std::string label = typeLabel(var);
        const int width = canvas.width();
        canvas.reshape(
            clampExtent(static_cast<long long>(width) + static_cast<long long>(label.size())),
            canvas.height());
        canvas.putText(width, labelRow, label);
        printCanvasRowByRow(canvas, 3);
        writeLineEnd();
        return;
    }
    printRows(canvas, 3, typeLabel(var), labelRow, true);
}

} // namespace velmora
