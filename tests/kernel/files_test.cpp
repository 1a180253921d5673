/*
 * Checks the Win32 file calls against real files, folders, links and FIFOs in a temporary folder,
 * with POSIX calls setting up what Win32 cannot express. The fixture records the number of open
 * kernel handles before a test and compares it afterwards, so a test has to close what it opens.
 * Most tests create a file, open it through the fixture's helper and then check return value, last
 * error and file position together. Last error is preset where a leftover code could pass for the
 * expected one, and some injected failures are counted down call by call, which makes the order of
 * calls significant.
 */
#include <windows.h>

#include "temp_dir.h"
#include "test_kernel.h"

#include <chrono>
#include <fcntl.h>
#include <fstream>
#include <future>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

// Where a move leaves the pointer, or -1 when it fails.
LONGLONG Move(HANDLE h, LONGLONG by, DWORD from)
{
    LARGE_INTEGER to{};
    to.QuadPart = by;
    LARGE_INTEGER now{};
    return SetFilePointerEx(h, to, &now, from) ? now.QuadPart : -1;
}

class Files : public ::testing::Test
{
protected:
    // The count is taken as a baseline rather than assumed to be zero, so handles opened before
    // this test do not fail it.
    void SetUp() override { m_handlesAtStart = posixtest::OpenKernelHandles(); }
    void TearDown() override
    {
        posixtest::ResetKernel();
        EXPECT_EQ(posixtest::OpenKernelHandles(), m_handlesAtStart) << "a handle leaked";
    }

    std::u16string WriteFileWith(const std::string& name, const std::string& bytes)
    {
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // it. The bytes are therefore on disk before the path is returned and opened.
        std::ofstream(m_dir.Path(name), std::ios::binary) << bytes;
        return m_dir.Wide(name);
    }

    static HANDLE Open(const std::u16string& path, DWORD access, DWORD disposition)
    {
        return CreateFileW(path.c_str(), access, FILE_SHARE_READ, nullptr, disposition,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    }

    TempDir m_dir;

private:
    std::size_t m_handlesAtStart = 0;
};

// Runs the five dispositions against an absent and a present file. The present one holds the 5
// bytes of "hello", so a size of 5 means the contents were kept and 0 means the file was emptied
// or newly made. CREATE_ALWAYS and OPEN_ALWAYS succeed on a present file and still report
// ERROR_ALREADY_EXISTS.
TEST_F(Files, DispositionsReportWhetherTheFileExisted)
{
    struct Case
    {
        DWORD disposition;
        bool exists;
        bool opens;
        DWORD error;
        // Compared only when the open succeeds; in the failing rows it has no effect.
        std::size_t sizeAfter;
    };
    const Case cases[] = {
        {CREATE_NEW, false, true, ERROR_SUCCESS, 0},
        {CREATE_NEW, true, false, ERROR_FILE_EXISTS, 5},
        {CREATE_ALWAYS, false, true, ERROR_SUCCESS, 0},
        {CREATE_ALWAYS, true, true, ERROR_ALREADY_EXISTS, 0},
        {OPEN_EXISTING, false, false, ERROR_FILE_NOT_FOUND, 0},
        {OPEN_EXISTING, true, true, ERROR_SUCCESS, 5},
        {OPEN_ALWAYS, false, true, ERROR_SUCCESS, 0},
        {OPEN_ALWAYS, true, true, ERROR_ALREADY_EXISTS, 5},
        {TRUNCATE_EXISTING, false, false, ERROR_FILE_NOT_FOUND, 0},
        {TRUNCATE_EXISTING, true, true, ERROR_SUCCESS, 0},
    };
    int n = 0;
    for (const Case& c : cases)
    {
        // A fresh name per case keeps one case's file from counting as existing in the next. The
        // increment happens here, so a failure message shows one more than the number in the file
        // name.
        const std::string name = "f" + std::to_string(n++);
        if (c.exists)
            WriteFileWith(name, "hello");
        // With this marker in place, a case expecting ERROR_SUCCESS passes only if the open itself
        // clears the last error.
        SetLastError(0xdeadbeef);
        HANDLE h = Open(m_dir.Wide(name), GENERIC_READ | GENERIC_WRITE, c.disposition);
        EXPECT_EQ(h != INVALID_HANDLE_VALUE, c.opens) << n;
        EXPECT_EQ(GetLastError(), c.error) << n;
        if (h != INVALID_HANDLE_VALUE)
        {
            EXPECT_EQ(GetFileSize(h, nullptr), c.sizeAfter) << n;
            EXPECT_TRUE(CloseHandle(h));
        }
    }
}

TEST_F(Files, OpenErrorsMapToWin32Codes)
{
    // One reset is enough: each code expected below differs from the one before it, so a stale
    // value cannot satisfy the next check.
    SetLastError(0);
    EXPECT_EQ(Open(m_dir.Wide("missing/file"), GENERIC_READ, OPEN_EXISTING), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    // An empty name yields the temporary folder itself, which exists but cannot be opened as a
    // file.
    EXPECT_EQ(Open(m_dir.Wide(""), GENERIC_READ, OPEN_EXISTING), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED) << "a folder";
    EXPECT_EQ(Open(u"", GENERIC_READ, OPEN_EXISTING), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    // Zero is not one of the dispositions, so the call is refused for its argument and not for the
    // absent file.
    EXPECT_EQ(Open(m_dir.Wide("x"), GENERIC_READ, 0), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    const std::u16string locked = WriteFileWith("locked", "x");
    chmod(m_dir.Path("locked").c_str(), 0);
    // Root may open a file whatever its mode bits say, so the denial can be expected only for
    // other users.
    if (geteuid() != 0)
    {
        EXPECT_EQ(Open(locked, GENERIC_READ, OPEN_EXISTING), INVALID_HANDLE_VALUE);
        EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    }
}

// Ten bytes read in blocks of 8 give 8, then 2, then 0. Reaching the end is a success with a count
// of zero, not an error, so a reading loop has to stop on the count.
TEST_F(Files, ReadsShortAtTheEndAndZeroAfterIt)
{
    HANDLE h = Open(WriteFileWith("data", "0123456789"), GENERIC_READ, OPEN_EXISTING);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    char buffer[8] = {};
    // Starts at a value no read here can give, so the count must have been written by the call.
    DWORD read = 99;
    ASSERT_TRUE(ReadFile(h, buffer, 8, &read, nullptr));
    EXPECT_EQ(read, 8u);
    ASSERT_TRUE(ReadFile(h, buffer, 8, &read, nullptr));
    EXPECT_EQ(read, 2u);
    EXPECT_EQ(std::string(buffer, 2), "89");
    ASSERT_TRUE(ReadFile(h, buffer, 8, &read, nullptr));
    EXPECT_EQ(read, 0u);

    SetLastError(0);
    DWORD written = 99;
    EXPECT_FALSE(WriteFile(h, "x", 1, &written, nullptr)) << "opened for reading only";
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    // The count is set to zero on failure as well, replacing the 99.
    EXPECT_EQ(written, 0u);
    EXPECT_TRUE(CloseHandle(h));
}

// An OVERLAPPED on a handle opened without FILE_FLAG_OVERLAPPED supplies the start position, while
// the call still completes before it returns.
TEST_F(Files, OverlappedOffsetsOnASynchronousHandle)
{
    HANDLE h = Open(WriteFileWith("o", "0123456789"), GENERIC_READ, OPEN_EXISTING);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    OVERLAPPED at{};
    at.Offset = 6;
    char buffer[8] = {};
    DWORD read = 0;
    // From offset 6 of 10 bytes, 4 remain although 8 are asked for. The file pointer then stands
    // at 6 + 4 = 10.
    ASSERT_TRUE(ReadFile(h, buffer, 8, &read, &at));
    EXPECT_EQ(std::string(buffer, read), "6789");
    EXPECT_EQ(Move(h, 0, FILE_CURRENT), 10) << "the pointer follows the read";
    // Starting past the end fails with ERROR_HANDLE_EOF here, unlike a read without OVERLAPPED,
    // which succeeds with zero bytes.
    at.Offset = 20;
    SetLastError(0);
    EXPECT_FALSE(ReadFile(h, buffer, 8, &read, &at));
    EXPECT_EQ(GetLastError(), ERROR_HANDLE_EOF);
    EXPECT_EQ(read, 0u);
    EXPECT_TRUE(CloseHandle(h));
}

TEST_F(Files, DeleteOnCloseRemovesTheFile)
{
    const std::u16string path = m_dir.Wide("temp");
    // Calls CreateFileW directly because the fixture's Open() has no parameter for the
    // delete-on-close flag.
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                           FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // The name must stay visible while the handle is open and vanish with the close, not earlier.
    EXPECT_NE(GetFileAttributesW(path.c_str()), INVALID_FILE_ATTRIBUTES);
    CloseHandle(h);
    EXPECT_EQ(GetFileAttributesW(path.c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(Files, PointerMovesAndSizes)
{
    const std::u16string path = m_dir.Wide("p");
    HANDLE h = Open(path, GENERIC_READ | GENERIC_WRITE, CREATE_ALWAYS);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(h, "abcdefghij", 10, &written, nullptr));
    EXPECT_EQ(written, 10u);
    // From the end, 10 - 3 = 7; one further is 8, where the byte is 'i'. Reading it leaves the
    // pointer at 9, the value checked after the failed move below.
    EXPECT_EQ(Move(h, -3, FILE_END), 7);
    EXPECT_EQ(Move(h, 1, FILE_CURRENT), 8);
    char c = 0;
    DWORD read = 0;
    ASSERT_TRUE(ReadFile(h, &c, 1, &read, nullptr));
    EXPECT_EQ(c, 'i');

    SetLastError(0);
    EXPECT_EQ(Move(h, -100, FILE_BEGIN), -1);
    EXPECT_EQ(GetLastError(), ERROR_NEGATIVE_SEEK);
    EXPECT_EQ(Move(h, 0, FILE_CURRENT), 9) << "a failed move changes nothing";
    // 7 is none of the three move methods FILE_BEGIN, FILE_CURRENT and FILE_END.
    EXPECT_EQ(Move(h, 0, 7), -1);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);

    LARGE_INTEGER to{};
    to.QuadPart = 0x100000000LL; // past 4 GiB: a sparse hole, nothing written
    LARGE_INTEGER now{};
    ASSERT_TRUE(SetFilePointerEx(h, to, &now, FILE_BEGIN));
    // 0x100000000 is 2 to the power 32, so the high half is 1 and the low half 0. An
    // implementation that cut the position to 32 bits would report 0.
    EXPECT_EQ(now.QuadPart, 0x100000000LL);
    EXPECT_EQ(now.HighPart, 1);
    EXPECT_EQ(now.LowPart, 0u);

    LARGE_INTEGER size{};
    ASSERT_TRUE(GetFileSizeEx(h, &size));
    EXPECT_EQ(size.QuadPart, 10) << "moving the pointer does not grow the file";
    // Preset to a nonzero value to show that GetFileSize writes the high half even when it is
    // zero.
    DWORD sizeHigh = 7;
    EXPECT_EQ(GetFileSize(h, &sizeHigh), 10u);
    EXPECT_EQ(sizeHigh, 0u);
    EXPECT_TRUE(FlushFileBuffers(h));
    EXPECT_TRUE(CloseHandle(h));
}

// Failures are queued for coming calls and used up in order, so adding or removing a call in this
// test shifts which one fails.
TEST_F(Files, InjectedFailuresCarryTheGivenError)
{
    HANDLE h = Open(WriteFileWith("i", "abc"), GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    char buffer[4];
    DWORD count = 99;

    posixtest::FailNextReadFile(1, ERROR_READ_FAULT);
    EXPECT_FALSE(ReadFile(h, buffer, 3, &count, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_READ_FAULT);
    EXPECT_EQ(count, 0u);
    // All 3 bytes arrive, which shows that the failed read did not move the pointer.
    EXPECT_TRUE(ReadFile(h, buffer, 3, &count, nullptr)) << "only the next call failed";
    EXPECT_EQ(count, 3u);
    posixtest::FailReadFileAfter(1, 1, ERROR_LOCK_VIOLATION);
    // The pointer is already at the end of the 3 bytes, so the passing reads here succeed with
    // nothing read.
    EXPECT_TRUE(ReadFile(h, buffer, 1, &count, nullptr)) << "the first call passes";
    EXPECT_FALSE(ReadFile(h, buffer, 1, &count, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_LOCK_VIOLATION);
    EXPECT_TRUE(ReadFile(h, buffer, 1, &count, nullptr));

    posixtest::FailNextWriteFile(2, ERROR_DISK_FULL);
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_FALSE(WriteFile(h, "x", 1, &count, nullptr));
        EXPECT_EQ(GetLastError(), ERROR_DISK_FULL);
    }
    // The two failed writes added nothing, so this one puts its byte at offset 3 and the file
    // grows from 3 to 4 bytes, the size checked further down.
    EXPECT_TRUE(WriteFile(h, "x", 1, &count, nullptr));

    // GetFileSize and GetFileSizeEx draw on the same count: one failure goes to each, and the
    // third call succeeds.
    posixtest::FailNextGetFileSize(2, ERROR_ACCESS_DENIED);
    EXPECT_EQ(GetFileSize(h, nullptr), INVALID_FILE_SIZE);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    LARGE_INTEGER size{};
    EXPECT_FALSE(GetFileSizeEx(h, &size));
    EXPECT_TRUE(GetFileSizeEx(h, &size));
    EXPECT_EQ(size.QuadPart, 4);
    EXPECT_TRUE(CloseHandle(h));
}

TEST_F(Files, ClosedAndForeignHandlesAreRejected)
{
    HANDLE h = Open(WriteFileWith("c", "abc"), GENERIC_READ, OPEN_EXISTING);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(CloseHandle(h));
    char buffer[4];
    DWORD count = 0;
    // Covers a handle that was valid and is now closed, the value of a failed open, and null.
    // Nothing is opened after the close, so no new handle can have taken over the old value.
    for (const HANDLE bad : {h, INVALID_HANDLE_VALUE, HANDLE{}})
    {
        SetLastError(0);
        EXPECT_FALSE(CloseHandle(bad));
        EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
        EXPECT_FALSE(ReadFile(bad, buffer, 1, &count, nullptr));
        EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
        EXPECT_EQ(GetFileSize(bad, nullptr), INVALID_FILE_SIZE);
        EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    }
    HGLOBAL block = GlobalAlloc(GHND, 4);
    EXPECT_FALSE(CloseHandle(block)) << "a global memory handle is not a kernel handle";
    GlobalFree(block);
}

TEST_F(Files, DeleteAndAttributes)
{
    const std::u16string path = WriteFileWith("d", "x");
    EXPECT_EQ(GetFileAttributesW(path.c_str()) & FILE_ATTRIBUTE_DIRECTORY, 0u);
    // Compared for equality, so a folder must carry the directory bit and no other.
    EXPECT_EQ(GetFileAttributesW(m_dir.Wide("").c_str()), FILE_ATTRIBUTE_DIRECTORY);
    // Taking away all write permission is what makes the file read-only in the Win32 sense.
    chmod(m_dir.Path("d").c_str(), 0444);
    EXPECT_NE(GetFileAttributesW(path.c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
    // Deletion succeeds despite the read-only attribute, which Windows itself would refuse: under
    // POSIX, removing a name depends on the permissions of the folder and not on those of the
    // file.
    EXPECT_TRUE(DeleteFileW(path.c_str()));
    SetLastError(0);
    EXPECT_EQ(GetFileAttributesW(path.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(DeleteFileW(path.c_str()));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    // A missing folder on the way gives ERROR_PATH_NOT_FOUND, while a missing last component gives
    // ERROR_FILE_NOT_FOUND.
    EXPECT_FALSE(DeleteFileW(m_dir.Wide("no/such").c_str()));
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
}

// CreateFileW on a FIFO, given a few seconds; a stuck open is let go by a peer that opens the
// other end and leaves, and then counts as a failure of the test.
HANDLE OpenFifoPromptly(const std::string& fifo, const std::u16string& wide, DWORD access)
{
    // The open runs on its own thread so that this one can time it. Capturing by reference works
    // because both ways out wait for the result before the parameters go away.
    auto open = std::async(std::launch::async,
                           [&]
                           {
                               return CreateFileW(wide.c_str(), access, FILE_SHARE_READ, nullptr,
                                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
                           });
    if (open.wait_for(std::chrono::seconds(5)) == std::future_status::timeout)
    {
        // Giving up without a peer would hang the test, since get() and the future's destructor
        // both wait for the thread. The peer takes the opposite direction, read for a writer and
        // write for a reader, and O_NONBLOCK keeps it from getting stuck itself.
        const int peer =
            ::open(fifo.c_str(), (access & GENERIC_WRITE ? O_RDONLY : O_WRONLY) | O_NONBLOCK);
        ADD_FAILURE() << "the open waited for the FIFO's other end";
        // The peer stays open until the stuck call has returned. The handle still goes to the
        // caller, who has to close it.
        const HANDLE h = open.get();
        ::close(peer);
        return h;
    }
    return open.get();
}

TEST_F(Files, AFifoOpensWithoutWaitingAndSaysWhatItIs)
{
    const std::string fifo = m_dir.Path("fifo").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::u16string wide = m_dir.Wide("fifo");

    const HANDLE reader = OpenFifoPromptly(fifo, wide, GENERIC_READ);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetFileType(reader), FILE_TYPE_PIPE);
    char byte = 0;
    // Preset to 1 so that the zero below must come from the read.
    DWORD got = 1;
    EXPECT_TRUE(ReadFile(reader, &byte, 1, &got, nullptr)) << "no writer: the end at once";
    EXPECT_EQ(got, 0u);
    CloseHandle(reader);

    // Without a reader there is no one to write to.
    const HANDLE writer = OpenFifoPromptly(fifo, wide, GENERIC_WRITE);
    EXPECT_EQ(writer, INVALID_HANDLE_VALUE);
    // Closes an unexpected handle, so that a wrong success is not reported a second time as a
    // leak.
    if (writer != INVALID_HANDLE_VALUE)
        CloseHandle(writer);
}

// A link reports the reparse-point bit together with the kind of its target, and opening it
// reaches the target: the link to the file has the type of a disk file. A dangling link has no
// target to describe and is reported with the archive bit, like a regular file.
TEST_F(Files, TypesAndAttributesOfWhatIsNotARegularFile)
{
    const std::u16string file = WriteFileWith("file", "x");
    ASSERT_EQ(mkdir(m_dir.Path("folder").c_str(), 0700), 0);
    ASSERT_EQ(mkfifo(m_dir.Path("fifo").c_str(), 0600), 0);
    ASSERT_EQ(symlink(m_dir.Path("file").c_str(), m_dir.Path("to-file").c_str()), 0);
    ASSERT_EQ(symlink(m_dir.Path("folder").c_str(), m_dir.Path("to-folder").c_str()), 0);
    ASSERT_EQ(symlink(m_dir.Path("none").c_str(), m_dir.Path("dangling").c_str()), 0);
    struct Case
    {
        std::u16string path;
        DWORD attributes;
        DWORD type; // of a handle opened on it, FILE_TYPE_UNKNOWN for none
    };
    const Case cases[] = {
        {file, FILE_ATTRIBUTE_ARCHIVE, FILE_TYPE_DISK},
        {m_dir.Wide("folder"), FILE_ATTRIBUTE_DIRECTORY, FILE_TYPE_UNKNOWN},
        {m_dir.Wide("fifo"), FILE_ATTRIBUTE_DEVICE, FILE_TYPE_PIPE},
        {u"/dev/null", FILE_ATTRIBUTE_DEVICE, FILE_TYPE_CHAR},
        {m_dir.Wide("to-file"), FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_ARCHIVE,
         FILE_TYPE_DISK},
        {m_dir.Wide("to-folder"), FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY,
         FILE_TYPE_UNKNOWN},
        {m_dir.Wide("dangling"), FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_ARCHIVE,
         FILE_TYPE_UNKNOWN},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(posix::ToUtf8(c.path));
        EXPECT_EQ(GetFileAttributesW(c.path.c_str()), c.attributes);
        // Folders, links to them and dangling links have no handle to ask, so only their
        // attributes are checked.
        if (c.type == FILE_TYPE_UNKNOWN)
            continue;
        const HANDLE h = Open(c.path, GENERIC_READ, OPEN_EXISTING);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        EXPECT_EQ(GetFileType(h), c.type);
        CloseHandle(h);
    }
    // FILE_TYPE_UNKNOWN alone does not say that the call failed; the last error does.
    SetLastError(0);
    EXPECT_EQ(GetFileType(INVALID_HANDLE_VALUE), FILE_TYPE_UNKNOWN);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST_F(Files, MoveFileExRenamesAndReplacesOnlyWhenAsked)
{
    const std::u16string from = WriteFileWith("from", "new");
    // The two files differ in content, so the text found after a move tells which one survived.
    const std::u16string to = WriteFileWith("to", "old");
    const auto text = [this](const std::string& name)
    {
        std::ifstream in(m_dir.Path(name), std::ios::binary);
        // Opens the file anew at each call and reads it unformatted, so the result is what is on
        // disk at that moment.
        return std::string(std::istreambuf_iterator<char>(in), {});
    };

    SetLastError(0);
    EXPECT_FALSE(MoveFileExW(from.c_str(), to.c_str(), 0));
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    EXPECT_EQ(text("from"), "new");
    EXPECT_EQ(text("to"), "old");

    EXPECT_FALSE(MoveFileExW(from.c_str(), to.c_str(), 0x4)); // MOVEFILE_DELAY_UNTIL_REBOOT
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);

    // The source must survive this refusal too, since the next move uses it.
    EXPECT_FALSE(MoveFileExW(from.c_str(), m_dir.Wide("no/such").c_str(), 0));
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);

    EXPECT_TRUE(
        MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH));
    EXPECT_EQ(GetFileAttributesW(from.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(text("to"), "new");

    // Without a file at the target, no replace flag is needed.
    EXPECT_TRUE(MoveFileExW(to.c_str(), m_dir.Wide("fresh").c_str(), 0));
    EXPECT_EQ(text("fresh"), "new");
}

TEST_F(Files, Utf16PathsBecomeUtf8)
{
    // The escapes are UTF-8 for U+00E9 in two bytes and U+20AC in three; in UTF-16 each is a
    // single unit, so neither length nor bytes carry over unchanged.
    const std::u16string path = m_dir.Wide("caf\xC3\xA9 \xE2\x82\xAC.txt");
    HANDLE h = Open(path, GENERIC_WRITE, CREATE_NEW);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    CloseHandle(h);
    // The keyword struct is needed because stat also names the function called below.
    struct stat info
    {
    };
    // Asks the file system directly, so a name encoded wrongly on creation cannot be hidden by the
    // same mistake on lookup.
    EXPECT_EQ(stat(m_dir.Path("caf\xC3\xA9 \xE2\x82\xAC.txt").c_str(), &info), 0);
}

} // namespace
