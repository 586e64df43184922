#include "algebra/Aside.h"

#include "algebra/Adapter.h"
#include "base/Error.h"
#include "base/Interrupt.h"
#include "base/Memory.h"

#include <cerrno>
#include <cln/integer.h>
#include <cln/integer_io.h>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <new>
#include <poll.h>
#include <sstream>
#include <stdexcept>
#include <string>
#if defined(__linux__)
#include <sys/prctl.h>
#endif
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace velmora::algebra {

namespace {

// What the worker sends first: the result, running out of memory, or the library's failure.
constexpr char kResult = 'R';
constexpr char kNumber = 'N';
constexpr char kOutOfMemory = 'M';
constexpr char kFailed = 'E';
// Velmora's own failures of the methods on the library: the interrupt a poll found, and an
// error that names no value (a value would be the worker's, which dies with it).
constexpr char kInterrupted = 'I';
constexpr char kError = 'V';

// How often the waiting side looks for Ctrl-C: well within the tenth of a second a user waits.
constexpr int kPollMilliseconds = 20;

bool writeAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// The address space the worker may take: what the process holds now and the line's limit
// beside it, so that memory the budget does not count (the number library's) is bounded too.
void limitWorkerMemory() {
    long pages = 0;
    if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld", &pages) != 1) {
            pages = 0;
        }
        std::fclose(statm);
    }
    if (pages <= 0) {
        return;
    }
    const rlim_t held = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE));
    const rlim_t limit = held + static_cast<rlim_t>(memory::lineLimit()) + (rlim_t{64} << 20);
    rlimit bound{limit, limit};
    setrlimit(RLIMIT_AS, &bound);
}

// The worker answers no signal and writes nothing of the dialogue's: the dialogue ends it, and
// output the dialogue holds (copied with the rest of the process) is the dialogue's to write,
// which a poll or an ending signal in the worker would write a second time. It ends with the
// dialogue however that ends, as by a timeout's SIGTERM, which reaches the dialogue alone.
void becomeWorker(pid_t parent) {
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        std::signal(signal, SIG_IGN);
    }
    setPollService(nullptr);
    interrupt_state::pending.store(0, std::memory_order_relaxed);
#if defined(__linux__)
    prctl(PR_SET_PDEATHSIG, SIGKILL);
#endif
    if (getppid() != parent) {
        _exit(1);
    }
}

// An exact number goes back as the hexadecimal digits of its parts, which both sides write and
// read in time linear in their length: the archive writes decimals, whose cost grows with the
// square of it (half a second for the 973,351 digits of 200000!).
std::string hexText(const GiNaC::numeric& integer) {
    std::ostringstream out;
    cln::fprinthexadecimal(out, cln::the<cln::cl_I>(integer.to_cl_N()));
    return out.str();
}

std::string numberMessage(const GiNaC::numeric& n) {
    const GiNaC::numeric re = n.real();
    const GiNaC::numeric im = n.imag();
    return kNumber + hexText(re.numer()) + ' ' + hexText(re.denom()) + ' ' + hexText(im.numer()) +
           ' ' + hexText(im.denom());
}

GiNaC::numeric fromHex(const std::string& text) {
    const bool negative = !text.empty() && text[0] == '-';
    const cln::cl_I magnitude(("#x" + text.substr(negative ? 1 : 0)).c_str());
    return GiNaC::numeric(cln::cl_N(negative ? -magnitude : magnitude));
}

GiNaC::numeric readNumberMessage(const std::string& bytes) {
    std::istringstream fields(bytes.substr(1));
    std::string parts[4];
    for (std::string& part : parts) {
        if (!(fields >> part)) {
            throw std::runtime_error("the algebra's worker sent a broken number");
        }
    }
    return fromHex(parts[0]) / fromHex(parts[1]) +
           GiNaC::I * (fromHex(parts[2]) / fromHex(parts[3]));
}

[[noreturn]] void runWorker(int fd, const std::function<GiNaC::ex()>& work) {
    std::string message;
    try {
        limitWorkerMemory();
        GiNaC::ex result = work();
        if (GiNaC::is_a<GiNaC::numeric>(result) &&
            GiNaC::ex_to<GiNaC::numeric>(result).is_crational()) {
            message = numberMessage(GiNaC::ex_to<GiNaC::numeric>(result));
        } else {
            GiNaC::archive archived;
            archived.archive_ex(result, "r");
            std::ostringstream out;
            out << archived;
            message = kResult + out.str();
        }
    } catch (const std::bad_alloc&) {
        message = std::string(1, kOutOfMemory);
    } catch (const Interrupted&) {
        message = std::string(1, kInterrupted);
    } catch (const Error& error) {
        if (error.value == nullptr) {
            // The handler is an address of the program both processes run.
            message = kError + std::to_string(static_cast<int>(error.code)) + ' ' +
                      std::to_string(reinterpret_cast<std::uintptr_t>(error.handler)) + ' ' +
                      error.message.c_str();
        } else {
            message = kFailed + std::string(error.message.c_str());
        }
    } catch (const std::exception& fault) {
        message = kFailed + std::string(fault.what());
    } catch (...) {
        message = std::string(1, kFailed);
    }
    // No flush, no destructors: the worker shares the dialogue's buffers and files.
    _exit(writeAll(fd, message) ? 0 : 1);
}

// The worker ends with the wait, however the wait ends.
class Worker {
public:
    Worker(pid_t pid, int fd) : pid_(pid), fd_(fd) {}
    ~Worker() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            reap();
        }
        close(fd_);
    }
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;

    std::string collect() {
        std::string bytes;
        char buffer[1 << 16];
        for (;;) {
            pollInterrupt();
            pollfd ready{fd_, POLLIN, 0};
            int n = poll(&ready, 1, kPollMilliseconds);
            if (n < 0 && errno != EINTR) {
                throw std::runtime_error("waiting for the algebra failed");
            }
            if (n <= 0) {
                continue;
            }
            ssize_t got = ::read(fd_, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got <= 0) {
                break;
            }
            bytes.append(buffer, static_cast<std::size_t>(got));
        }
        const int status = reap();
        if (bytes.empty()) {
            // Ctrl-C that came as the worker ended is still Ctrl-C.
            pollInterrupt();
            // Ended by a signal or without a word: the system took its memory away.
            (void)status;
            throw std::bad_alloc();
        }
        return bytes;
    }

private:
    int reap() {
        int status = 0;
        while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        pid_ = -1;
        return status;
    }

    pid_t pid_;
    int fd_;
};

bool asideDisabled = false;

// The library brings real symbols back from an archive as new ones of the same name: each is
// put back as the symbol its name stands for.
GiNaC::ex sameSymbols(const GiNaC::ex& e) {
    GiNaC::exmap back;
    for (GiNaC::const_preorder_iterator it = e.preorder_begin(); it != e.preorder_end(); ++it) {
        if (GiNaC::is_a<GiNaC::symbol>(*it)) {
            GiNaC::ex own = symbolOf(GiNaC::ex_to<GiNaC::symbol>(*it).get_name());
            if (!own.is_equal(*it)) {
                back[*it] = own;
            }
        }
    }
    return back.empty() ? e : e.subs(back);
}

} // namespace

bool small(std::initializer_list<GiNaC::ex> parts) {
    constexpr int kParts = 48;
    constexpr long kPower = 8;
    constexpr long kNumber = 1L << 20;
    int count = 0;
    for (const GiNaC::ex& part : parts) {
        for (GiNaC::const_preorder_iterator it = part.preorder_begin(); it != part.preorder_end();
             ++it) {
            if (++count > kParts) {
                return false;
            }
            if (GiNaC::is_a<GiNaC::power>(*it)) {
                const GiNaC::ex exponent = it->op(1);
                if (!GiNaC::is_a<GiNaC::numeric>(exponent) ||
                    abs(GiNaC::ex_to<GiNaC::numeric>(exponent)) > kPower) {
                    return false;
                }
            } else if (GiNaC::is_a<GiNaC::numeric>(*it)) {
                const GiNaC::numeric& n = GiNaC::ex_to<GiNaC::numeric>(*it);
                if (!n.is_rational() || abs(n.numer()) > kNumber || n.denom() > kNumber) {
                    return false;
                }
            }
        }
    }
    return true;
}

void runInline(bool inlineWork) {
    asideDisabled = inlineWork;
}

GiNaC::ex computeAside(Handler handler, const std::function<GiNaC::ex()>& work) {
    if (asideDisabled) {
        return guarded(handler, work);
    }
    int fds[2];
    if (pipe(fds) != 0) {
        return guarded(handler, work);
    }
    const pid_t parent = getpid();
    pid_t pid = fork();
    if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        return guarded(handler, work);
    }
    if (pid == 0) {
        close(fds[0]);
        becomeWorker(parent);
        runWorker(fds[1], work);
    }
    close(fds[1]);
    std::string bytes;
    {
        Worker worker(pid, fds[0]);
        bytes = worker.collect();
    }
    return guarded(handler, [&] {
        if (bytes[0] == kOutOfMemory) {
            throw std::bad_alloc();
        }
        if (bytes[0] == kInterrupted) {
            throw Interrupted{};
        }
        if (bytes[0] == kError) {
            std::istringstream fields(bytes.substr(1));
            int code = 0;
            std::uintptr_t named = 0;
            fields >> code >> named;
            fields.get();
            std::string text;
            std::getline(fields, text, '\0');
            Error error(static_cast<ErrorCode>(code), text, nullptr);
            error.handler = reinterpret_cast<Handler>(named);
            throw error;
        }
        if (bytes[0] == kNumber) {
            return GiNaC::ex(readNumberMessage(bytes));
        }
        if (bytes[0] != kResult) {
            throw std::runtime_error(bytes.substr(1));
        }
        std::istringstream in(bytes.substr(1));
        GiNaC::archive archived;
        in >> archived;
        return sameSymbols(archived.unarchive_ex(knownSymbols(), "r"));
    });
}

} // namespace velmora::algebra
