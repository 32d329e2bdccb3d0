#pragma once

// Paths inside the system are Windows paths ("\" separators, drive letters).
// This is the one place that turns them into the paths of this platform.

#include <string>
#include <string_view>

namespace korekta::platform {

// "C:\Temp\CONC.xml" -> "<root of C>/Temp/CONC.xml"; "\" becomes "/"; a path
// without a drive letter keeps its form. UTF-8 in and out.
std::string nativePath(std::string_view windowsPath);

// Where a drive letter's root lies on this platform (default "/"); tests
// point drives into temporary folders. An empty root restores the default.
void setDriveRoot(char drive, std::string root);

} // namespace korekta::platform
