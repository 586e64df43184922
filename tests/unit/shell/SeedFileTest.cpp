#include "shell/SeedFile.h"

#include "builtins/Random.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora {
namespace {

namespace fs = std::filesystem;

// Each test runs in a fresh temporary working directory, where "random.txt" lives.
class SeedFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        previous_ = fs::current_path();
        std::string pattern = (fs::temp_directory_path() / "velmora-seed-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        directory_ = pattern;
        fs::current_path(directory_);
    }

    void TearDown() override {
        fs::current_path(previous_);
        fs::remove_all(directory_);
    }

    static void writeFile(const std::string& content) {
        std::ofstream out("random.txt", std::ios::binary);
        out << content;
    }

    static std::string readFile() {
        std::ifstream in("random.txt", std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    // The first draw after loadSeed equals the first draw after seeding with `seed`.
    static void expectSeededWith(unsigned int seed) {
        int drawn = drawRandom();
        seedRandom(seed);
        EXPECT_EQ(drawn, drawRandom()) << "seed " << seed;
    }

    fs::path previous_;
    fs::path directory_;
};

TEST_F(SeedFileTest, MissingFileIsCreatedHoldingZero) {
    EXPECT_TRUE(loadSeed());
    expectSeededWith(0);
    EXPECT_EQ(readFile(), "0");
}

TEST_F(SeedFileTest, ContentAdvancesByOne) {
    struct Row {
        std::string content;
        unsigned int seed;
        const char* after;
    } rows[] = {
        {"41", 42, "42"},
        {"0", 1, "1"},
        {"999999", 1000000, "1000000"},
        // The cycle starts again after 1000000; negative numbers lead to 0 too.
        {"1000000", 0, "0"},
        {"-5", 0, "0"},
        {"-1", 0, "0"},
        {"-2147483648", 0, "0"},
        // Leading blanks, a sign, and what follows the digits.
        {"  \n7", 8, "8"},
        {"+12", 13, "13"},
        {"41\n", 42, "42"},
        {"41abc", 42, "42"},
        // Content that holds no integer, or one outside 32 bits, counts as -1.
        {"", 0, "0"},
        {"abc", 0, "0"},
        {"-", 0, "0"},
        {"2147483647", 0, "0"},
        {"2147483648", 0, "0"},
        {"99999999999999999999", 0, "0"},
        // The file is read a block at a time: blanks and digits across a block's end.
        {std::string(5000, ' ') + "7", 8, "8"},
        {std::string(4094, ' ') + "123", 124, "124"},
        {std::string(4096, '\n'), 0, "0"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.content.size() > 40 ? row.content.substr(row.content.size() - 40)
                                             : row.content);
        writeFile(row.content);
        EXPECT_TRUE(loadSeed());
        expectSeededWith(row.seed);
        EXPECT_EQ(readFile(), row.after);
    }
}

TEST_F(SeedFileTest, ConsecutiveStartsUseConsecutiveSeeds) {
    EXPECT_TRUE(loadSeed());
    EXPECT_EQ(readFile(), "0");
    EXPECT_TRUE(loadSeed());
    EXPECT_EQ(readFile(), "1");
    expectSeededWith(1);
}

TEST_F(SeedFileTest, NewFileTakesTheUmaskAndAnOldOneKeepsItsMode) {
    const mode_t saved = umask(027);
    EXPECT_TRUE(loadSeed());
    umask(saved);
    EXPECT_EQ(fs::status("random.txt").permissions(), fs::perms(0640));
    fs::permissions("random.txt", fs::perms(0604));
    EXPECT_TRUE(loadSeed());
    EXPECT_EQ(fs::status("random.txt").permissions(), fs::perms(0604));
    EXPECT_EQ(readFile(), "1");
    // Nothing but the seed file is left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator("."), fs::directory_iterator()), 1);
}

TEST_F(SeedFileTest, UnwritableFileIsNoError) {
    // A directory in its place can be neither read as a number nor rewritten.
    fs::create_directory("random.txt");
    seedRandom(77);
    EXPECT_FALSE(loadSeed());
    expectSeededWith(0);
    EXPECT_TRUE(fs::is_directory("random.txt"));
}

} // namespace
} // namespace velmora
