/*
 * Checks opening, appending to and trimming a history file, using real files in a temporary
 * directory. HistoryFile::open returns the newest lines up to a limit and reports on standard
 * error when it cannot save; append then writes a line, or does nothing when the file was refused.
 * Each test gets a new directory from the fixture, opens through a helper that captures the
 * warning, and compares the file's bytes, mode or type afterwards.
 */
#include "shell/HistoryFile.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace velmora {
namespace {

namespace fs = std::filesystem;

class HistoryFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "velmora-history-XXXXXX").string();
        // mkdtemp overwrites the X's in place, so pattern holds the real directory name
        // afterwards.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        directory_ = pattern;
    }
    void TearDown() override {
        // Deleting entries needs write and search rights on the directory, so the owner gets them
        // back first.
        fs::permissions(directory_, fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(directory_);
    }

    std::string path(const char* name) const { return (directory_ / name).string(); }

    static std::string contents(const std::string& file) {
        std::ifstream in(file, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    static void write(const std::string& file, const std::string& text) {
        // The temporary stream is closed at the end of the statement, so the text is in the file
        // before the test goes on.
        std::ofstream(file, std::ios::binary) << text;
    }
    static mode_t modeOf(const std::string& file) {
        struct stat info {};
        EXPECT_EQ(stat(file.c_str(), &info), 0);
        // Keeps the permission bits along with set-user-ID, set-group-ID and sticky, and drops the
        // file type.
        return info.st_mode & 07777;
    }

    // Opens `file` as a session would, with what it reports on standard error.
    static std::vector<std::string> open(HistoryFile& history, const std::string& file,
                                         std::string& warning, std::size_t limit = 1000) {
        testing::internal::CaptureStderr();
        std::vector<std::string> lines = history.open(file, limit);
        warning = testing::internal::GetCapturedStderr();
        return lines;
    }

    fs::path directory_;
};

// What cannot hold the history is refused at once, with one warning, and saves nothing; the
// session goes on.
TEST_F(HistoryFileTest, AnythingButAWritableFileIsReportedOnceAndNotUsed) {
    // Opening a FIFO for reading blocks while no writer has it open, so a plain open of this path
    // would hang the test.
    ASSERT_EQ(mkfifo(path("fifo").c_str(), 0600), 0);
    fs::create_directory(path("folder"));
    fs::create_symlink(path("nowhere"), path("dangling"));
    const struct {
        std::string file;
        std::string warning;
    } rows[] = {
        {path("fifo"), "ignoring history file " + path("fifo") + ": not a regular file\n"},
        {path("folder"), "ignoring history file " + path("folder") + ": not a regular file\n"},
        {path("missing/h"),
         "cannot write history file " + path("missing/h") + ": No such file or directory\n"},
        {path("dangling"),
         "cannot write history file " + path("dangling") + ": No such file or directory\n"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.file);
        HistoryFile history;
        std::string warning;
        EXPECT_TRUE(open(history, row.file, warning).empty());
        EXPECT_EQ(warning, "velmora: " + row.warning);
        EXPECT_FALSE(history.saving());
        testing::internal::CaptureStderr();
        history.append("1+1");
        history.append("2+2");
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    }
    // The refused paths are left alone: the FIFO is not replaced, and the dangling link's target
    // is not created.
    EXPECT_TRUE(fs::is_fifo(path("fifo")));
    EXPECT_FALSE(fs::exists(path("nowhere")));
}

// Read, not written: the lines are there to recall, and the file stays as it was.
TEST_F(HistoryFileTest, AnUnwritableFileIsReadAndReported) {
    if (geteuid() == 0) {
        GTEST_SKIP() << "permissions do not stop root";
    }
    write(path("h"), "a=1\nb=2\n");
    fs::permissions(path("h"), fs::perms::owner_read);
    HistoryFile history;
    std::string warning;
    EXPECT_EQ(open(history, path("h"), warning), (std::vector<std::string>{"a=1", "b=2"}));
    EXPECT_EQ(warning, "velmora: cannot write history file " + path("h") + ": Permission denied\n");
    history.append("c=3");
    EXPECT_EQ(contents(path("h")), "a=1\nb=2\n");
}

TEST_F(HistoryFileTest, ANewFileIsPrivateAndAnExistingOneKeepsItsMode) {
    // A mask of 022 would turn a usual 0666 into 0644, so the 0600 below shows that the file is
    // created with private rights of its own.
    const mode_t mask = umask(022);
    {
        HistoryFile history;
        std::string warning;
        EXPECT_TRUE(open(history, path("new"), warning).empty());
        EXPECT_EQ(warning, "");
        history.append("x=1");
    }
    EXPECT_EQ(modeOf(path("new")), 0600U);
    EXPECT_EQ(contents(path("new")), "x=1\n");

    // Appended to and cut in place, through a link: the file, its mode and the link stay.
    write(path("shared"), "old1\nold2\nold3");
    fs::permissions(path("shared"), static_cast<fs::perms>(0644));
    fs::create_symlink(path("shared"), path("link"));
    {
        HistoryFile history;
        std::string warning;
        EXPECT_EQ(open(history, path("link"), warning, 3),
                  (std::vector<std::string>{"old1", "old2", "old3"}));
        EXPECT_EQ(warning, "");
        history.append("new1");
        EXPECT_EQ(modeOf(path("shared")), 0644U);
        history.append("new2");
        EXPECT_EQ(modeOf(path("shared")), 0644U);
        EXPECT_TRUE(history.saving());
    }
    // Five lines under a limit of 3 leave the last three. The file began without a newline after
    // old3, so one has to be added before new1.
    EXPECT_EQ(contents(path("shared")), "old3\nnew1\nnew2\n");
    EXPECT_TRUE(fs::is_symlink(path("link")));
    // The mask belongs to the whole process, so later tests need the old one back.
    umask(mask);
}

// A file longer than the limit hands out its newest lines, and is cut to them by the next
// line saved.
TEST_F(HistoryFileTest, OnlyTheLastLinesAreKept) {
    std::string many;
    for (int i = 1; i <= 12; ++i) {
        many += "line" + std::to_string(i) + "\n";
    }
    write(path("h"), many);
    HistoryFile history;
    std::string warning;
    EXPECT_EQ(open(history, path("h"), warning, 4),
              (std::vector<std::string>{"line9", "line10", "line11", "line12"}));
    // Opening only reads: all twelve lines stay until something is appended.
    EXPECT_EQ(contents(path("h")), many);
    history.append("newest");
    // The limit of 4 counts the new line too, so line9, handed out above, makes room for newest.
    EXPECT_EQ(contents(path("h")), "line10\nline11\nline12\nnewest\n");
}

} // namespace
} // namespace velmora
