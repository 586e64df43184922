// Replays inputs that once crashed the fuzzer, so the normal test run keeps them fixed.
#include "FuzzHarness.h"
#include "values/DepthGuard.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <pthread.h>
#include <vector>

namespace {

// Each argument is a file or a folder, and subfolders of a folder are not entered.
int replay(int argc, char** argv) {
    int count = 0;
    for (int i = 1; i < argc; ++i) {
        std::vector<std::filesystem::path> files;
        std::filesystem::path root(argv[i]);
        if (std::filesystem::is_directory(root)) {
            for (const auto& entry : std::filesystem::directory_iterator(root)) {
                if (entry.is_regular_file()) {
                    files.push_back(entry.path());
                }
            }
        } else {
            files.push_back(root);
        }
        // A directory iterator gives no particular order; sorting makes runs comparable.
        std::sort(files.begin(), files.end());
        for (const auto& file : files) {
            std::ifstream in(file, std::ios::binary);
            std::vector<char> bytes{std::istreambuf_iterator<char>(in), {}};
            // Printed before the run, so that after a crash the last name shown is the input that
            // caused it.
            std::fprintf(stderr, "replaying %s\n", file.c_str());
            // Every input once with each layout.
            for (velmora::PictureLayout layout :
                 {velmora::PictureLayout::classic, velmora::PictureLayout::textbook}) {
                velmora::runFuzzInput(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                      bytes.size(), layout);
            }
            ++count;
        }
    }
    std::fprintf(stderr, "%d inputs replayed\n", count);
    // A failing input shows by ending the process, not through this status.
    return 0;
}

// Carries the arguments into the thread and the status back out. It lives on main's stack, so main
// must join the thread before returning.
struct Args {
    int argc;
    char** argv;
    int status;
};

} // namespace

int main(int argc, char** argv) {
    // The same large stack as the program, so depth limits behave alike.
    Args args{argc, argv, 1};
    pthread_attr_t attr;
    pthread_t thread;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, velmora::kDialogueStackSize);
    auto body = [](void* p) -> void* {
        auto* a = static_cast<Args*>(p);
        a->status = replay(a->argc, a->argv);
        return nullptr;
    };
    if (pthread_create(&thread, &attr, body, &args) != 0) {
        // Without the thread the inputs still run, but on whatever stack main has.
        return replay(argc, argv);
    }
    // After the join, the status written by the thread can be read.
    pthread_join(thread, nullptr);
    return args.status;
}
