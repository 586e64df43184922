// Costs of the work one line does: a typical line end to end, one sample of a numeric scan, a
// plot, and the start-up of the whole program.
#include "display/Canvas.h"
#include "display/Layout.h"
#include "display/Textbook.h"
#include "shell/Console.h"
#include "shell/Dialogue.h"
#include "shell/LineDriver.h"
#include "values/Exp.h"
#include "values/Real.h"
#include "values/String.h"
#include "values/Var.h"
#include "values/VarTable.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <unistd.h>

namespace {

void prepare() {
    static bool ready = false;
    if (ready) {
        return;
    }
    ready = true;
    char dir[] = "/tmp/velmora-bench-XXXXXX";
    if (mkdtemp(dir) == nullptr || chdir(dir) != 0) {
        std::abort();
    }
    std::freopen("/dev/null", "w", stdout);
    // As the program does when its output is not a terminal: written when a read would wait.
    velmora::setUpConsole();
    velmora::startUp();
    velmora::runLine("a=1.5");
}

// Compile, build, both pictures and the collection of one line.
void typicalLine(benchmark::State& state) {
    prepare();
    for (auto _ : state) {
        velmora::runLine("sin(a*2+3)/(a+1)");
    }
}
BENCHMARK(typicalLine);

void assignmentLine(benchmark::State& state) {
    prepare();
    for (auto _ : state) {
        velmora::runLine("b=a*2+3");
    }
}
BENCHMARK(assignmentLine);

// One evaluation of a scanned formula at a new point, as the numeric builtins do it.
void scanSample(benchmark::State& state) {
    prepare();
    using namespace velmora;
    String* text = newHiddenString();
    text->text.assign("sin(x)*x^2");
    Exp* formula = text->asExp();
    Var* x = findVar("x");
    auto* point = cast<Real>(x->setKind(ValueKind::real));
    double t = 0;
    for (auto _ : state) {
        point->number = t;
        t += 1e-6;
        benchmark::DoNotOptimize(formula->asReal()->number);
        if (VarTable::instance().size() > 100000) {
            state.PauseTiming();
            runLine("0");
            text = newHiddenString();
            text->text.assign("sin(x)*x^2");
            formula = text->asExp();
            point = cast<Real>(x->setKind(ValueKind::real));
            state.ResumeTiming();
        }
    }
}
BENCHMARK(scanSample);

// A plot at the fixed size of output that is no terminal, from the line to its picture.
void plotLine(benchmark::State& state) {
    prepare();
    for (auto _ : state) {
        velmora::runLine("plot(sin(x)*x^2, x, -5, 5)");
    }
}
BENCHMARK(plotLine)->Unit(benchmark::kMicrosecond);

// The pictures of a 2000-term sum and of a fraction nested 50 deep, in the classic layout
// (argument 0) and the textbook one (1), drawn as a result is: cut at the width of a row.
velmora::Var* builtFormula(const std::string& text) {
    velmora::String* source = velmora::newHiddenString();
    source->text.assign(text);
    return source->asExp()->owner;
}

void drawPicture(benchmark::State& state, velmora::Var* formula) {
    const bool textbook = state.range(0) == 1;
    state.SetLabel(textbook ? "textbook" : "classic");
    for (auto _ : state) {
        velmora::Canvas canvas;
        canvas.keepColumns(velmora::displayWidthLimit);
        if (textbook) {
            velmora::layoutTextbook(formula, canvas, true);
        } else {
            velmora::layoutVar(formula, canvas, true);
        }
        benchmark::DoNotOptimize(canvas.height());
    }
}

void sumPicture(benchmark::State& state) {
    prepare();
    std::string text = "x";
    for (int i = 1; i < 2000; ++i) {
        text += "+x";
    }
    drawPicture(state, builtFormula(text));
}
BENCHMARK(sumPicture)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void nestedFractionPicture(benchmark::State& state) {
    prepare();
    std::string text = "x";
    for (int i = 0; i < 50; ++i) {
        text = "1/(1+" + text + ")";
    }
    drawPicture(state, builtFormula(text));
}
BENCHMARK(nestedFractionPicture)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The program from exec to exit, reading only "exit".
void startAndQuit(benchmark::State& state) {
    const char* binary = std::getenv("VELMORA_BINARY");
    if (binary == nullptr) {
        state.SkipWithError("VELMORA_BINARY is not set");
        return;
    }
    std::string command = std::string("echo exit | ") + binary + " >/dev/null";
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("velmora failed");
            return;
        }
    }
}
BENCHMARK(startAndQuit)->Unit(benchmark::kMillisecond);

} // namespace

// Velmora writes its pictures to standard output, which the benchmarks send to /dev/null; the
// report goes to a copy of the original descriptor.
int main(int argc, char** argv) {
    int report = dup(1);
    benchmark::Initialize(&argc, argv);
    std::ofstream out("/dev/fd/" + std::to_string(report));
    benchmark::ConsoleReporter reporter;
    reporter.SetOutputStream(&out);
    reporter.SetErrorStream(&std::cerr);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
