/*
 * Checks that terminalSize reports a size for a terminal and nothing for other descriptors. The
 * second test opens a pseudo-terminal, sets its window size through one end and reads it back
 * through the other.
 */
#include "shell/TerminalSize.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace velmora {
namespace {

TEST(TerminalSizeTest, NothingForAPipe) {
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    EXPECT_FALSE(terminalSize(ends[0]).has_value());
    EXPECT_FALSE(terminalSize(ends[1]).has_value());
    close(ends[0]);
    close(ends[1]);
    EXPECT_FALSE(terminalSize(-1).has_value());
}

TEST(TerminalSizeTest, TheWindowOfAPseudoTerminal) {
    // O_NOCTTY keeps the pseudo-terminal from becoming the controlling terminal of the test
    // process.
    int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
        GTEST_SKIP() << "no pseudo-terminals here";
    }
    int slave = open(ptsname(master), O_RDWR | O_NOCTTY);
    ASSERT_GE(slave, 0);

    struct Row {
        unsigned short columns, rows;
        bool known;
    };
    // A zero in either dimension makes the whole size unknown, even if the other one is usable.
    const Row rows[] = {{100, 30, true}, {40, 12, true}, {0, 24, false}, {80, 0, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.columns);
        winsize size{};
        size.ws_col = row.columns;
        size.ws_row = row.rows;
        // Both ends share one window size, so setting it on the master is seen on the slave.
        ASSERT_EQ(ioctl(master, TIOCSWINSZ, &size), 0);
        auto seen = terminalSize(slave);
        ASSERT_EQ(seen.has_value(), row.known);
        if (row.known) {
            EXPECT_EQ(seen->columns, row.columns);
            EXPECT_EQ(seen->rows, row.rows);
        }
    }
    close(slave);
    close(master);
}

} // namespace
} // namespace velmora
