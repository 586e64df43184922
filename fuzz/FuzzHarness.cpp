#include "FuzzHarness.h"

#include "algebra/Aside.h"
#include "base/Interrupt.h"
#include "base/Memory.h"
#include "builtins/Settings.h"
#include "shell/Dialogue.h"
#include "shell/LayoutChoice.h"
#include "shell/LineDriver.h"
#include "shell/LineReader.h"
#include "shell/SessionFile.h"
#include "text/Text.h"
#include "values/DepthGuard.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <optional>
#include <string>
#include <unistd.h>

namespace velmora {

namespace {

// A line of the golden transcripts polls ten times at the median and up to 630 times in a
// numeric scan of the default quality; the hostile ones run to a million. Past this bound a
// line ends as if interrupted, which keeps every input to milliseconds and the interruption
// itself covered.
constexpr std::uint64_t kLinePolls = 1000;

// A campaign that means to reach long scans, long texts and deep recursion raises the caps:
// VELMORA_FUZZ_POLLS (polls a line), VELMORA_FUZZ_DEPTH (recursion levels),
// VELMORA_FUZZ_MEMORY (bytes a line, with K, M or G) and VELMORA_FUZZ_SCAN (the largest scan
// quality kept). Unset, each keeps its default; 0 for polls means no bound.
std::uint64_t linePolls = kLinePolls;
std::string sessionFolder;

// What one input saved is gone before the next, which so replays alike alone.
void emptySessionFolder() {
    DIR* folder = opendir(sessionFolder.c_str());
    if (folder == nullptr) {
        return;
    }
    while (const dirent* entry = readdir(folder)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") {
            unlink((sessionFolder + "/" + name).c_str());
        }
    }
    closedir(folder);
}
double largestScanQuality = 1000;

std::uint64_t fromEnvironment(const char* name, std::uint64_t fallback) {
    const char* text = std::getenv(name);
    if (text == nullptr || *text == '\0') {
        return fallback;
    }
    const std::optional<std::size_t> value = memory::parseSize(text);
    return value ? *value : fallback;
}

void prepare() {
    static bool ready = false;
    if (ready) {
        return;
    }
    ready = true;
    // The seed file lands in the working directory; libFuzzer's relative corpus paths forbid
    // moving elsewhere.
    if (std::getenv("VELMORA_FUZZ_VERBOSE") == nullptr) {
        std::freopen("/dev/null", "w", stdout);
    }
    // A line that doubles its data ends within a millisecond instead of seconds: reaching the
    // budget at all is what matters, and no line of the golden transcripts but the doubling
    // ones comes near a megabyte.
    memory::setLineLimit(fromEnvironment("VELMORA_FUZZ_MEMORY", std::size_t{1} << 20));
    // Unwinding a recursion that ends in an error costs in proportion to its depth, and at a
    // few thousand levels it was half of all the fuzzer's time.
    DepthGuard::setLevelLimit(static_cast<long>(
        std::min<std::uint64_t>(fromEnvironment("VELMORA_FUZZ_DEPTH", 200), 1000000)));
    linePolls = fromEnvironment("VELMORA_FUZZ_POLLS", kLinePolls);
    // save and load write and read only files of a folder of the run's own.
    char folder[] = "/tmp/velmora-fuzz-XXXXXX";
    sessionFolder = mkdtemp(folder) != nullptr ? folder : "/nonexistent-velmora-fuzz";
    keepSessionFilesIn(sessionFolder);
    largestScanQuality = static_cast<double>(fromEnvironment("VELMORA_FUZZ_SCAN", 1000));
    // The algebra's work stays in the fuzzer's process: a forked worker would run outside its
    // coverage and make the polls of a line differ from run to run.
    algebra::runInline(true);
    resetSession();
}

// Raised scan settings are work a user asks for; a fuzzer must not wait for it.
void boundSettings() {
    if (!(scanQuality <= largestScanQuality && scanQuality >= -largestScanQuality)) {
        scanQuality = 100;
    }
    if (!(scanDepth <= 4 && scanDepth >= -4)) {
        scanDepth = 2;
    }
}

} // namespace

void runFuzzInput(const std::uint8_t* data, std::size_t size, PictureLayout layout) {
    // Each input from a fresh session: it costs what it holds, and it replays alike alone.
    // The reset ends the input rather than starting it, so that what the input made is freed
    // within its own run and the fuzzer's leak check stays quiet.
    prepare();
    setPictureLayout(layout);
    std::string line;
    auto flush = [&line] {
        line.resize(std::char_traits<char>::length(line.c_str()));
        if (!startsWith(line.c_str(), "exit") && !startsWith(line.c_str(), "help")) {
            setPollBudget(linePolls);
            runLine(line.c_str());
            setPollBudget(0);
            clearInterrupt();
            boundSettings();
        }
        line.clear();
    };
    for (std::size_t i = 0; i < size; ++i) {
        char ch = static_cast<char>(data[i]);
        if (ch == '\n') {
            flush();
            continue;
        }
        line.push_back(ch);
        if (line.size() == kLineLimit) {
            flush();
        }
    }
    if (!line.empty()) {
        flush();
    }
    resetSession();
    emptySessionFolder();
}

} // namespace velmora
