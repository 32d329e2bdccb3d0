#pragma once

// Files and folders. Every path here is native (see path_mapping.h).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace korekta::platform {

struct FileEntry {
    std::string name;
    std::uint64_t size = 0;
    std::int64_t lastWriteSeconds = 0; // since 1970-01-01 00:00 UTC
    std::int32_t lastWriteNanoseconds = 0;
    bool isDirectory = false;
    bool isReadOnly = false;
};

// The first entry of `folder` matching `pattern` (entries of every kind,
// folders included): the exact name if present, otherwise the first whose
// name matches with "*" and "?" wildcards and ASCII letter case ignored, as
// the workstations' file system matches. Nothing when none matches or the
// folder cannot be read.
std::optional<FileEntry> findFirstFile(const std::string& folder, const std::string& pattern);

// Copies content, permission bits and times. With `failIfExists` an existing
// target is left alone and the copy fails.
bool copyFile(const std::string& source, const std::string& target, bool failIfExists);

// Gives `target` the permission bits of `source`.
bool copyPermissions(const std::string& source, const std::string& target);

bool deleteFile(const std::string& path);
// The system's error number of this thread's last failed file call.
int lastFileError();
bool fileExists(const std::string& path);
// What is at a path, a link not followed: a link counts as a link whatever
// it points at (or when it points nowhere).
enum class PathKind { Missing, Folder, File, Link };
PathKind pathKind(const std::string& path);
bool renameFile(const std::string& source, const std::string& target);
bool createFolder(const std::string& path);

std::string currentFolder();
bool setCurrentFolder(const std::string& path);

// The size of a file opened for exclusive use, or -1 when it cannot be had.
std::int64_t sizeByExclusiveOpen(const std::string& path);

// A new file written from its start.
class OutputFile {
public:
    virtual ~OutputFile() = default;
    virtual bool write(const char* data, std::size_t length) = 0;
    // Closes the file; false when the last writes could not be completed.
    virtual bool close() = 0;
    // Creates the file, failing (with the system's error number) when it exists.
    static std::unique_ptr<OutputFile> createNew(const std::string& path, int& error);
};

// The size of a file, or nothing when it cannot be read.
std::optional<std::uint64_t> fileSize(const std::string& path);

// The folder for temporary files: TEMP, else TMPDIR, else /tmp.
std::string temporaryFolder();

} // namespace korekta::platform
