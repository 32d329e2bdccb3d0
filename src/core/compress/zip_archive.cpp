/*
 * Writes a one-entry ZIP archive and unpacks one with libzip, each file going first to a
 * ".korekta-new" name beside its target and renamed over it only once complete. writeZip opens the
 * archive exclusively under that name, adds the source as a deflated entry with its time and Unix
 * mode, closes it and renames it. unpackZip first reads every entry's name, decoded and raw, and
 * refuses the whole archive on an unsafe name or a link entry. Then it makes the folders each
 * entry needs and streams each file through one 256 KiB buffer. ZipPtr discards an archive left
 * open on any early return.
 */
#include "core/compress/zip_archive.h"

#include "core/compress/archive_names.h"
#include "core/probes/probes.h"
#include "platform/files.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>
#include <memory>
#include <vector>
#include <zip.h>

namespace korekta::compress {
namespace {

// zip_discard closes without writing, so an archive abandoned on failure leaves no changes; a
// successful write must release the pointer before zip_close.
struct ZipCloser {
    void operator()(zip_t* z) const { zip_discard(z); }
};
using ZipPtr = std::unique_ptr<zip_t, ZipCloser>;

// Text for a code from zip_open, which fails before there is an archive to hold the error; the
// zip_error_t lives only inside this call.
QString zipError(int code) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    const QString text = QString::fromUtf8(zip_error_strerror(&error));
    zip_error_fini(&error);
    return text;
}

// The archive's own last error, for failures after it has been opened.
QString archiveError(zip_t* z) {
    return QString::fromUtf8(zip_error_strerror(zip_get_error(z)));
}

// True only for an entry whose attributes were made on Unix and whose file-type bits (the upper 16
// bits) equal the link type. For example, 0120777 << 16 is a link. Attributes that cannot be read
// count as no link.
bool isLinkEntry(zip_t* z, zip_uint64_t index) {
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(z, index, 0, &system, &attributes) != 0) {
        return false;
    }
    constexpr zip_uint32_t kTypeMask = 0170000;
    constexpr zip_uint32_t kLink = 0120000;
    return system == ZIP_OPSYS_UNIX && ((attributes >> 16) & kTypeMask) == kLink;
}

// Makes the folders of `relative` below `base`, refusing links and files on the way.
bool makeFolders(const QString& base, const QStringList& parts, QString& reason) {
    // The path grows one folder per part, so each level is checked before the next: base "out"
    // with parts a, b checks "out/a", then "out/a/b".
    QString walk = base;
    for (const QString& part : parts) {
        walk += QLatin1Char('/') + part;
        const std::string native = probes::nativePath(walk);
        switch (platform::pathKind(native)) {
        case platform::PathKind::Folder:
            break;
        case platform::PathKind::Missing:
            if (!platform::createFolder(native)) {
                reason = QStringLiteral("Cannot create the folder \"%1\".").arg(walk);
                return false;
            }
            break;
        // A file or a link where a folder belongs stops the unpacking instead of being written
        // through.
        default:
            reason = QStringLiteral("\"%1\" is in the way of a folder (a file or a link).").arg(walk);
            return false;
        }
    }
    return true;
}

} // namespace

bool writeZip(const QString& archiveName, const QString& fileName, QString& reason) {
    const std::string source = probes::nativePath(fileName);
    if (platform::pathKind(source) != platform::PathKind::File) {
        reason = QStringLiteral("No file \"%1\".").arg(fileName);
        return false;
    }
    const std::string target = probes::nativePath(archiveName);
    // zip_open with ZIP_EXCL fails on an existing file, so a leftover of a run that was cut short
    // is deleted first.
    const std::string fresh = target + ".korekta-new";
    platform::deleteFile(fresh);
    int error = 0;
    ZipPtr z(zip_open(fresh.c_str(), ZIP_CREATE | ZIP_EXCL, &error));
    if (!z) {
        reason = QStringLiteral("Cannot create \"%1\": %2").arg(archiveName, zipError(error));
        return false;
    }
    // The entry is stored under the file-name part only, flagged as UTF-8.
    const QString name = QFileInfo(QString::fromStdString(source)).fileName();
    zip_source_t* data = zip_source_file(z.get(), source.c_str(), 0, 0);
    const zip_int64_t index =
        data == nullptr ? -1 : zip_file_add(z.get(), name.toUtf8().constData(), data, ZIP_FL_ENC_UTF_8);
    // libzip takes the source only when zip_file_add succeeds, so on failure it is freed here.
    if (index < 0) {
        if (data != nullptr) {
            zip_source_free(data);
        }
        reason = QStringLiteral("Cannot add \"%1\": %2").arg(fileName, archiveError(z.get()));
        return false;
    }
    const QFileInfo info(QString::fromStdString(source));
    // 0644 when the owner may write, else 0444, with the regular-file type bit. It is shifted into
    // the upper 16 bits with Unix as maker, where isLinkEntry reads such bits.
    const auto mode = zip_uint32_t(info.permissions().testFlag(QFileDevice::WriteOwner) ? 0100644 : 0100444);
    if (zip_set_file_compression(z.get(), zip_uint64_t(index), ZIP_CM_DEFLATE, 0) != 0 ||
        zip_file_set_mtime(z.get(), zip_uint64_t(index), time_t(info.lastModified().toSecsSinceEpoch()), 0) != 0 ||
        zip_file_set_external_attributes(z.get(), zip_uint64_t(index), 0, ZIP_OPSYS_UNIX, mode << 16) != 0) {
        reason = QStringLiteral("Cannot describe \"%1\": %2").arg(fileName, archiveError(z.get()));
        return false;
    }
    // zip_close frees the archive only on success, so the pointer is released first and a failed
    // archive is discarded by hand.
    zip_t* open = z.release();
    if (zip_close(open) != 0) {
        reason = QStringLiteral("Cannot write \"%1\": %2").arg(archiveName, archiveError(open));
        zip_discard(open);
        platform::deleteFile(fresh);
        return false;
    }
    // The rename replaces an old archive in one step; when it fails, the new file is removed and
    // the old archive stays.
    if (!platform::renameFile(fresh, target)) {
        platform::deleteFile(fresh);
        reason = QStringLiteral("Cannot replace \"%1\".").arg(archiveName);
        return false;
    }
    return true;
}

bool unpackZip(const QString& archiveName, const QString& path, QString& reason) {
    int error = 0;
    // ZIP_CHECKCONS makes libzip check the archive's consistency when it opens it.
    ZipPtr z(zip_open(probes::nativePath(archiveName).c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &error));
    if (!z) {
        reason = QStringLiteral("\"%1\" is not a ZIP archive that can be read: %2").arg(archiveName, zipError(error));
        return false;
    }
    const zip_int64_t count = zip_get_num_entries(z.get(), 0);
    std::vector<QString> names;
    for (zip_int64_t i = 0; i < count; ++i) {
        // Both the guessed decoding and the raw bytes must pass, so a name that is harmless in one
        // form cannot be unsafe in the other; a missing decoded name becomes empty.
        const char* decoded = zip_get_name(z.get(), zip_uint64_t(i), ZIP_FL_ENC_GUESS);
        const char* raw = zip_get_name(z.get(), zip_uint64_t(i), ZIP_FL_ENC_RAW);
        const QString name = decoded == nullptr ? QString() : QString::fromUtf8(decoded);
        // Every name is checked, as stored and as decoded, before the first file is written.
        if (raw == nullptr || !isSafeArchiveName(raw) || !isSafeArchiveName(name.toUtf8()) ||
            isLinkEntry(z.get(), zip_uint64_t(i))) {
            reason =
                QStringLiteral("The entry \"%1\" would not stay below \"%2\"; nothing was written.").arg(name, path);
            return false;
        }
        names.push_back(name);
    }
    const std::string base = probes::nativePath(path);
    // Only a missing base folder is created here; the folders below it are made by makeFolders for
    // each entry.
    if (platform::pathKind(base) == platform::PathKind::Missing && !platform::createFolder(base)) {
        reason = QStringLiteral("Cannot create the folder \"%1\".").arg(path);
        return false;
    }
    std::vector<char> buffer(256 * 1024);
    for (std::size_t i = 0; i < names.size(); ++i) {
        // Both separators split, and empty parts are dropped: "a//b\\c.txt" gives a, b, c.txt. A
        // name ending in a separator is a folder entry only.
        QStringList parts = names[i].split(QRegularExpression(QStringLiteral("[/\\\\]")), Qt::SkipEmptyParts);
        const bool folderOnly = names[i].endsWith(u'/') || names[i].endsWith(u'\\');
        const QString file = folderOnly ? QString() : parts.takeLast();
        if (!makeFolders(path, parts, reason)) {
            return false;
        }
        if (folderOnly) {
            continue;
        }
        const QString targetPath = path + QLatin1Char('/') + (parts.isEmpty() ? file : parts.join(u'/') + u'/' + file);
        const std::string target = probes::nativePath(targetPath);
        // Each file is written under a fresh name and renamed over its target, so a target is
        // replaced only by complete data.
        const std::string fresh = target + ".korekta-new";
        platform::deleteFile(fresh);
        auto out = platform::OutputFile::createNew(fresh, error);
        zip_file_t* in = zip_fopen_index(z.get(), zip_uint64_t(i), 0);
        bool ok = out != nullptr && in != nullptr;
        // zip_fread returns 0 at the end and a negative count on an error; the loop stops at the
        // first failure.
        for (zip_int64_t n = 0; ok && (n = zip_fread(in, buffer.data(), buffer.size())) != 0;) {
            ok = n > 0 && out->write(buffer.data(), std::size_t(n)); // a failed check reads as an error
        }
        if (in != nullptr) {
            // Both handles are closed even after a failure, and a close error also fails the
            // entry.
            ok = zip_fclose(in) == 0 && ok;
        }
        ok = out != nullptr && out->close() && ok;
        zip_stat_t stat;
        // The stored modification time is set on the fresh file before the rename, when the entry
        // carries one; a file that cannot be reopened keeps the current time.
        if (ok && zip_stat_index(z.get(), zip_uint64_t(i), 0, &stat) == 0 && (stat.valid & ZIP_STAT_MTIME) != 0) {
            QFile written(QString::fromStdString(fresh));
            if (written.open(QIODevice::ReadWrite)) {
                written.setFileTime(QDateTime::fromSecsSinceEpoch(stat.mtime), QFileDevice::FileModificationTime);
            }
        }
        // The fresh file is removed, so a partial file never takes a target's place; files
        // unpacked before this one stay.
        if (!ok || !platform::renameFile(fresh, target)) {
            platform::deleteFile(fresh);
            reason = QStringLiteral("Cannot unpack \"%1\": %2").arg(names[i], archiveError(z.get()));
            return false;
        }
    }
    return true;
}

} // namespace korekta::compress
