#include "shell/SessionFile.h"

#include "shell/Dialogue.h"
#include "shell/LineDriver.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora {
namespace {

class SessionFileTest : public testing::Test {
protected:
    void SetUp() override {
        char folder[] = "/tmp/velmora-session-XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        folder_ = folder;
        resetSession();
    }
    void TearDown() override {
        std::remove(path("s.vm").c_str());
        rmdir(folder_.c_str());
        resetSession();
    }
    std::string path(const char* name) const { return folder_ + "/" + name; }

    static LineOutcome run(const std::string& line) {
        return runLine(line.c_str(), LineOutput::silent);
    }
    static std::string terse(const std::string& line) {
        std::fflush(stdout);
        testing::internal::CaptureStdout();
        runLine(line.c_str(), LineOutput::terse);
        return testing::internal::GetCapturedStdout();
    }

    std::string folder_;
};

// A fresh session that loads the file has the same variables, formulas and definitions, its
// numbers to the last bit, in the same kinds.
TEST_F(SessionFileTest, AFreshSessionLoadsTheSameSession) {
    const char* lines[] = {
        "x<<(-3.25)",
        "y<<x^2+1/3",
        "tiny<<2^(-1074)",
        "huge<<10^300",
        "third<<1/3",
        "infinite<<(-ln(0))",
        "undefined<<ln(-1)",
        "zero<<(-0)",
        "big<<2^60+1",
        "s=tostring(12)",
        "f=x*0.1+y",
        "L=(1, y, s, [2, x])",
        "pi=3",
        "define(g(a, b), a*b+x)",
        "define(k(t), pi*t)",
        "h=g(1, 2)+k(1)",
    };
    for (const char* line : lines) {
        SCOPED_TRACE(line);
        ASSERT_FALSE(run(line).failed);
    }
    const std::string saved = sessionText();
    ASSERT_FALSE(run("save(\"" + path("s.vm") + "\")").failed);

    resetSession();
    ASSERT_FALSE(run("load(\"" + path("s.vm") + "\")").failed);
    EXPECT_EQ(sessionText(), saved);
    const struct {
        const char* line;
        const char* printed;
    } rows[] = {
        {"y==(-3.25)^2+1/3", "1\n"},
        {"tiny==2^(-1074)", "1\n"},
        {"huge==10^300", "1\n"},
        {"third==1/3", "1\n"},
        {"infinite", "inf\n"},
        {"isreal(undefined)", "1\n"},
        {"isreal(x)", "1\n"},
        {"isexp(f)", "1\n"},
        {"s", "12\n"},
        {"g(2, 5)", "6.75\n"},
        {"k(2)", "6\n"},
        {"h", "1.75\n"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.line);
        EXPECT_EQ(terse(row.line), row.printed);
    }
}

// The new text takes the old file's place at once, in the old file's mode; what fails names
// the file, and a failing line of a loaded file its place.
TEST_F(SessionFileTest, SaveReplacesAndFailuresNameTheFile) {
    const std::string file = path("s.vm");
    ASSERT_FALSE(run("a=1").failed);
    ASSERT_FALSE(run("save(\"" + file + "\")").failed);
    ASSERT_EQ(chmod(file.c_str(), 0640), 0);
    ASSERT_FALSE(run("a=2").failed);
    ASSERT_FALSE(run("save(\"" + file + "\")").failed);
    struct stat status = {};
    ASSERT_EQ(stat(file.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0640u);
    std::ifstream in(file);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "a=2\n");

    const std::string missing = path("no/such.vm");
    EXPECT_EQ(run("save(\"" + missing + "\")").report,
              "Cannot save to " + missing + ": No such file or directory: ");
    EXPECT_EQ(run("load(\"" + missing + "\")").report,
              "Cannot load " + missing + ": No such file or directory: ");
    {
        std::ofstream out(file);
        out << "b=1\nhelp\n1/0\nb=3\n";
    }
    const LineOutcome failed = run("load(\"" + file + "\")");
    EXPECT_EQ(failed.report.rfind(file + ":3: Divided by zero: ", 0), 0u) << failed.report;
    EXPECT_EQ(terse("b"), "1\n") << "what ran before the failing line stays done";
}

// Saved through a symbolic link, the file it names takes the text and the link stays; a pipe or
// a device is no file to replace, and stays what it is.
TEST_F(SessionFileTest, SaveKeepsLinksAndRefusesWhatIsNoFile) {
    const std::string file = path("s.vm");
    const std::string link = path("link.vm");
    const std::string pipe = path("pipe.vm");
    ASSERT_FALSE(run("a=1").failed);
    ASSERT_FALSE(run("save(\"" + file + "\")").failed);
    ASSERT_EQ(symlink(file.c_str(), link.c_str()), 0);
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    ASSERT_FALSE(run("a=2").failed);
    EXPECT_FALSE(run("save(\"" + link + "\")").failed);
    struct stat status = {};
    ASSERT_EQ(lstat(link.c_str(), &status), 0);
    EXPECT_TRUE(S_ISLNK(status.st_mode));
    std::ifstream in(file);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "a=2\n");

    EXPECT_EQ(run("save(\"" + pipe + "\")").report,
              "Cannot save to " + pipe + ": Not a regular file: ");
    ASSERT_EQ(lstat(pipe.c_str(), &status), 0);
    EXPECT_TRUE(S_ISFIFO(status.st_mode));
    std::remove(link.c_str());
    std::remove(pipe.c_str());
}

// A link to no file yet makes the file it names, through a chain and a relative target; links
// that only lead to each other are refused, and stay.
TEST_F(SessionFileTest, SaveThroughALinkToNoFileMakesTheFile) {
    const std::string file = path("new.vm");
    const std::string first = path("first.vm");
    const std::string second = path("second.vm");
    ASSERT_EQ(symlink("new.vm", second.c_str()), 0);
    ASSERT_EQ(symlink(second.c_str(), first.c_str()), 0);
    ASSERT_FALSE(run("a=3").failed);
    EXPECT_FALSE(run("save(\"" + first + "\")").failed);
    struct stat status = {};
    ASSERT_EQ(lstat(first.c_str(), &status), 0);
    EXPECT_TRUE(S_ISLNK(status.st_mode));
    ASSERT_EQ(lstat(second.c_str(), &status), 0);
    EXPECT_TRUE(S_ISLNK(status.st_mode));
    std::ifstream in(file);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "a=3\n");

    const std::string loop = path("loop.vm");
    const std::string back = path("back.vm");
    ASSERT_EQ(symlink(back.c_str(), loop.c_str()), 0);
    ASSERT_EQ(symlink(loop.c_str(), back.c_str()), 0);
    EXPECT_EQ(run("save(\"" + loop + "\")").report,
              "Cannot save to " + loop + ": Too many levels of symbolic links: ");
    ASSERT_EQ(lstat(loop.c_str(), &status), 0);
    EXPECT_TRUE(S_ISLNK(status.st_mode));
    for (const std::string& name : {file, first, second, loop, back}) {
        std::remove(name.c_str());
    }
}

// A file that loads itself, at once or through another, fails at the second load with one short
// report, and what ran before stays done; loading a file again afterwards works.
TEST_F(SessionFileTest, AFileThatLoadsItselfIsRefused) {
    const std::string file = path("s.vm");
    const std::string other = path("other.vm");
    {
        std::ofstream out(file);
        out << "c=1\nload(\"" << other << "\")\n";
        std::ofstream next(other);
        next << "d=2\nload(\"" << file << "\")\n";
    }
    EXPECT_EQ(run("load(\"" + file + "\")").report, file + ":2: " + other + ":2: Cannot load " +
                                                        file +
                                                        ": it is already being loaded: : : ");
    EXPECT_EQ(terse("c+d"), "3\n");
    {
        std::ofstream out(file);
        out << "c=5\n";
    }
    EXPECT_FALSE(run("load(\"" + file + "\")").failed);
    EXPECT_FALSE(run("load(\"" + file + "\")").failed);
    std::remove(other.c_str());
}

} // namespace
} // namespace velmora
