#pragma once

// Single-file ZIP archives on libzip: one deflated entry written under a
// temporary name and put in place only when complete; unpacking that checks
// every name before the first file is written.

#include <QString>

namespace korekta::compress {

// Writes `archiveName` holding `fileName` as its only entry, stored under its
// file-name part, deflated, with its modification time and attributes. The
// old archive is replaced only by a complete new one. False with `reason` set
// on any failure.
bool writeZip(const QString& archiveName, const QString& fileName, QString& reason);

// Unpacks every entry below `path` ("/" separates folders; missing folders
// are made; existing files are replaced). An archive with an empty, absolute,
// drive-carrying or ".." name, a control character in a name, or a symbolic
// link entry writes nothing; links below `path` are never followed; a file
// whose data fails its check is removed. False with `reason` set on any
// failure.
bool unpackZip(const QString& archiveName, const QString& path, QString& reason);

} // namespace korekta::compress
