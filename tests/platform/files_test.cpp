// Files and folders through the platform layer, the same cases on both
// systems; where the systems differ by design, a row says what each does.

#include "platform/files.h"
#include "platform/input_file.h"
#include "platform/path_mapping.h"
#include "platform_test_support.h"

#include <fstream>
#include <gtest/gtest.h>
#include <thread>

using namespace korekta::platform;
using korekta::test::ScratchFolder;
using korekta::test::utf8;

namespace {

#if defined(_WIN32)
constexpr bool kWindows = true;
#else
constexpr bool kWindows = false;
#endif

void write(const std::string& path, const std::string& content) {
    std::ofstream(std::filesystem::u8path(path), std::ios::binary) << content;
}

std::string read(const std::string& path) {
    int error = 0;
    const auto file = InputFile::open(path, error);
    if (!file) {
        return "<missing>";
    }
    std::string all;
    char buffer[4096];
    long n = 0;
    while ((n = file->read(buffer, sizeof buffer)) > 0) {
        all.append(buffer, std::size_t(n));
    }
    return all;
}

} // namespace

TEST(PlatformFiles, FindsTheFirstMatch) {
    ScratchFolder dir;
    write(dir / "Prod.EXE", "program");
    std::filesystem::create_directory(dir.path() / "Sub");
    const std::string folder = utf8(dir.path());
    struct Case {
        const char* pattern;
        const char* found; // nullptr: nothing
    };
    const Case cases[] = {
        {"Prod.EXE", "Prod.EXE"}, {"prod.exe", "Prod.EXE"},
        {"p*.e?e", "Prod.EXE"},   {"S*", "Sub"},
        {"missing.exe", nullptr}, {"", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        const auto entry = findFirstFile(folder, c.pattern);
        ASSERT_EQ(entry.has_value(), c.found != nullptr);
        if (entry) {
            EXPECT_EQ(entry->name, c.found);
        }
    }
    const auto file = findFirstFile(folder, "Prod.EXE");
    ASSERT_TRUE(file);
    EXPECT_EQ(file->size, 7u);
    EXPECT_FALSE(file->isDirectory);
    EXPECT_TRUE(findFirstFile(folder, "Sub")->isDirectory);
    EXPECT_FALSE(findFirstFile(utf8(dir.path() / "none"), "*"));
}

TEST(PlatformFiles, CopyRenameDelete) {
    ScratchFolder dir;
    const std::string a = dir / "a.bin";
    const std::string b = dir / "b.bin";
    write(a, "first");
    const auto past = std::filesystem::file_time_type::clock::now() - std::chrono::hours(24 * 400);
    std::filesystem::last_write_time(std::filesystem::u8path(a), past);

    EXPECT_TRUE(copyFile(a, b, true));
    EXPECT_EQ(read(b), "first");
    EXPECT_EQ(findFirstFile(utf8(dir.path()), "b.bin")->lastWriteSeconds,
              findFirstFile(utf8(dir.path()), "a.bin")->lastWriteSeconds); // the time goes with the copy
    write(a, "second");
    EXPECT_FALSE(copyFile(a, b, true)); // an existing target is kept
    EXPECT_EQ(read(b), "first");
    EXPECT_TRUE(copyFile(a, b, false));
    EXPECT_EQ(read(b), "second");

    write(a, "third");
    EXPECT_TRUE(renameFile(a, b)); // replaces the target
    EXPECT_FALSE(fileExists(a));
    EXPECT_EQ(read(b), "third");
    EXPECT_EQ(fileSize(b), std::optional<std::uint64_t>(5));

    EXPECT_TRUE(deleteFile(b));
    EXPECT_FALSE(deleteFile(b));
    EXPECT_NE(lastFileError(), 0);
    EXPECT_FALSE(fileExists(b));
    EXPECT_FALSE(fileSize(b));

    const std::string folder = dir / "made";
    EXPECT_TRUE(createFolder(folder));
    EXPECT_FALSE(createFolder(folder));
    EXPECT_FALSE(fileExists(folder)); // a folder is no file
    const std::string before = currentFolder();
    EXPECT_TRUE(setCurrentFolder(folder));
    EXPECT_EQ(std::filesystem::u8path(currentFolder()), std::filesystem::u8path(folder));
    EXPECT_TRUE(setCurrentFolder(before));
    EXPECT_FALSE(temporaryFolder().empty());
}

TEST(PlatformFiles, NewFilesAndReading) {
    ScratchFolder dir;
    const std::string path = dir / "new.txt";
    int error = 0;
    auto out = OutputFile::createNew(path, error);
    ASSERT_TRUE(out);
    EXPECT_TRUE(out->write("abc", 3));
    // While one writer holds the file: readers get in; an exclusive open only
    // where the system has share modes.
    EXPECT_EQ(read(path), "abc");
    EXPECT_EQ(sizeByExclusiveOpen(path), kWindows ? -1 : 3);
    EXPECT_TRUE(out->close());
    EXPECT_EQ(sizeByExclusiveOpen(path), 3);
    EXPECT_FALSE(OutputFile::createNew(path, error)); // never over an existing file
    EXPECT_NE(error, 0);

    EXPECT_FALSE(InputFile::open(dir / "missing.txt", error));
    EXPECT_NE(error, 0);
    EXPECT_FALSE(systemErrorText(error).empty());
    EXPECT_FALSE(InputFile::open(utf8(dir.path()), error)); // a folder is not read as a file
    EXPECT_EQ(sizeByExclusiveOpen(dir / "missing.txt"), -1);

    // Names beyond ASCII, in UTF-8 through the interfaces.
    const std::string polish = dir / "Za\xc5\xbc\xc3\xb3\xc5\x82\xc4\x87.txt";
    write(polish, "tak");
    EXPECT_TRUE(fileExists(polish));
    EXPECT_EQ(read(polish), "tak");
}

TEST(PlatformFiles, PathsByDesign) {
    // The system's paths are Windows paths: native as they stand on Windows,
    // mapped below a drive root elsewhere.
    EXPECT_EQ(nativePath("C:\\Prod\\Prod.exe"), kWindows ? "C:\\Prod\\Prod.exe" : "/Prod/Prod.exe");
    EXPECT_EQ(nativePath("relative\\x.txt"), kWindows ? "relative\\x.txt" : "relative/x.txt");
}

TEST(PlatformFiles, PathKinds) {
    ScratchFolder dir;
    write(dir / "file.txt", "x");
    EXPECT_EQ(pathKind(dir / "file.txt"), PathKind::File);
    EXPECT_EQ(pathKind(utf8(dir.path())), PathKind::Folder);
    EXPECT_EQ(pathKind(dir / "missing"), PathKind::Missing);
    // A link is a link, also when it points nowhere; where links cannot be
    // made (Windows without the right), the row is left out.
    std::error_code error;
    std::filesystem::create_symlink(std::filesystem::u8path(dir / "nowhere"), std::filesystem::u8path(dir / "link"),
                                    error);
    if (!error) {
        EXPECT_EQ(pathKind(dir / "link"), PathKind::Link);
        EXPECT_FALSE(fileExists(dir / "link"));
    }
}
