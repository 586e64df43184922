#include "FuzzHarness.h"

#include "base/Memory.h"
#include "builtins/Settings.h"
#include "shell/Dialogue.h"
#include "shell/LineDriver.h"
#include "shell/LineReader.h"
#include "text/Text.h"
#include "values/DepthGuard.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace velmora {

namespace {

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
    // A line that rebuilds itself ends after a few milliseconds instead of seconds; reaching the
    // budget at all is what matters.
    memory::setLineLimit(std::size_t{32} << 20);
    DepthGuard::setLevelLimit(2000);
}

// Raised scan settings are work a user asks for; a fuzzer must not wait for it.
void boundSettings() {
    if (!(scanQuality <= 1000 && scanQuality >= -1000)) {
        scanQuality = 100;
    }
    if (!(scanDepth <= 4 && scanDepth >= -4)) {
        scanDepth = 2;
    }
}

} // namespace

void runFuzzInput(const std::uint8_t* data, std::size_t size) {
    prepare();
    // Each input from a fresh session: it costs what it holds, and it replays alike alone.
    resetSession();
    std::string line;
    auto flush = [&line] {
        line.resize(std::char_traits<char>::length(line.c_str()));
        if (!startsWith(line.c_str(), "exit") && !startsWith(line.c_str(), "help")) {
            runLine(line.c_str());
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
}

} // namespace velmora
