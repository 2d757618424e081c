// Outside files are read only when they are regular files of bounded size: no read of a
// device without end, no wait on a FIFO, no file larger than asked for.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "BoundedFile.h"
#include "LocalFiles.h"

namespace {

using TStatus = TBoundedFile::TStatus;

// One input path, the status that both the reading call and the checking call must report, and a
// fragment the reason text must contain.
struct TFileCase {
    const char* Name;
    std::string Path;
    TStatus Expected;
    const char* Reason;  // part of BoundedFileReason
};

class BoundedFileTest : public ::testing::Test {
protected:
    // 1000 bytes. The file of exactly 1000 bytes is read, and the one of 1001 is refused.
    static constexpr std::uint64_t Limit = 1000;
    TTempFolder Folder{"terrava-bounded"};

    std::string Write(const std::string& name, const std::string& bytes)
    {
        // The stream is a temporary, so it is flushed and closed before the path is returned.
        std::ofstream(Folder.File(name), std::ios::binary) << bytes;
        return Folder.File(name);
    }

    std::vector<TFileCase> Cases()
    {
        const std::string fifo = Folder.File("pipe");
        // A FIFO with no writer would block a reader. The case can only finish if the FIFO is
        // refused without waiting on it.
        EXPECT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        // Sparse: reported as huge without taking the space.
        const std::string sparse = Write("sparse", "");
        // Truncating the empty file to 1 << 30 bytes sets its size without writing data, so only
        // the reported size can cause TooLarge.
        EXPECT_EQ(truncate(sparse.c_str(), 1 << 30), 0);
        std::filesystem::create_directory(Folder.File("folder"));
        // The link is made while ok does not exist yet. Write creates ok in the list below, before
        // any case is run.
        std::filesystem::create_symlink(Folder.File("ok"), Folder.File("link"));
        return {
            {"regular file", Write("ok", "12,3\n"), TStatus::Read, ""},
            {"link to a regular file", Folder.File("link"), TStatus::Read, ""},
            {"empty file", Write("empty", ""), TStatus::Read, ""},
            {"at the limit", Write("limit", std::string(Limit, 'x')), TStatus::Read, ""},
            {"one byte over", Write("over", std::string(Limit + 1, 'x')), TStatus::TooLarge,
             "上限"},
            {"sparse gigabyte", sparse, TStatus::TooLarge, "1000 字节"},
            {"endless device", "/dev/zero", TStatus::NotRegular, "不是普通文件"},
            {"FIFO without writer", fifo, TStatus::NotRegular, "不是普通文件"},
            {"folder", Folder.File("folder"), TStatus::NotRegular, "不是普通文件"},
            {"missing", Folder.File("absent"), TStatus::Missing, "不存在"},
        };
    }
};

TEST_F(BoundedFileTest, ReadsOnlyRegularFilesWithinTheLimit)
{
    for (const TFileCase& c : Cases()) {
        SCOPED_TRACE(c.Name);
        // Both calls run on every case. ReadBoundedFile returns the bytes; CheckBoundedFile
        // returns only the status and leaves Bytes empty.
        const TBoundedFile read = ReadBoundedFile(c.Path, Limit);
        EXPECT_EQ(read.Status, c.Expected);
        const TBoundedFile checked = CheckBoundedFile(c.Path, Limit);
        EXPECT_EQ(checked.Status, c.Expected);
        EXPECT_TRUE(checked.Bytes.empty());
        if (c.Expected == TStatus::Read) {
            // The bounded read must give the same bytes as the plain reader from LocalFiles.h.
            EXPECT_EQ(read.Bytes, *ReadFileBytes(c.Path));
            EXPECT_EQ(BoundedFileReason(read, Limit), "");
        } else {
            EXPECT_TRUE(read.Bytes.empty());
            // On refusal no bytes are returned, and the reason must contain the case's fragment.
            EXPECT_NE(BoundedFileReason(read, Limit).find(c.Reason), std::string::npos)
                << BoundedFileReason(read, Limit);
        }
    }
}

TEST_F(BoundedFileTest, UnreadableFileGivesTheSystemsReason)
{
    // The superuser bypasses the mode bits, so chmod 0 would not stop the read.
    if (geteuid() == 0)
        GTEST_SKIP() << "permissions do not bind the superuser";
    const std::string path = Write("locked", "x");
    // Mode 0 leaves the file present and regular but unreadable, which gives Failed rather than
    // Missing or NotRegular.
    chmod(path.c_str(), 0);
    const TBoundedFile read = ReadBoundedFile(path, Limit);
    EXPECT_EQ(read.Status, TStatus::Failed);
    // The reason passes on the system's error text. The check expects that text in English.
    EXPECT_NE(BoundedFileReason(read, Limit).find("Permission denied"), std::string::npos);
}

TEST(ByteSizeText, WholeUnits)
{
    // Only whole units are used. 1024 and 1 << 20 become KB and MB, but 1536 is 1.5 KB and stays
    // in bytes, as does 1000.
    const std::vector<std::pair<std::uint64_t, std::string>> cases = {
        {0, "0 字节"}, {1000, "1000 字节"}, {1024, "1 KB"}, {1536, "1536 字节"},
        {1 << 20, "1 MB"}, {std::uint64_t{256} << 20, "256 MB"},
    };
    for (const auto& [bytes, text] : cases) EXPECT_EQ(ByteSizeText(bytes), text) << bytes;
}

}  // namespace
