#include "core/probes/probes.h"

#include "core/text/errors.h"
#include "core/text/format_settings.h"
#include "core/text/text_helpers.h"
#include "platform/files.h"
#include "platform/network.h"
#include "platform/os_error.h"
#include "platform/path_mapping.h"
#include "platform/processes.h"

#include <algorithm>
#include <vector>

namespace korekta::probes {
namespace {

platform::TickSource* installedTicks = nullptr;

// A running process's executable name, ASCII letters folded.
struct RunningName {
    std::string folded;
    bool prefixOnly = false;
};

// The names of the scope's process list; taken on first use.
struct ProcessList {
    bool taken = false;
    std::vector<RunningName> names;
};
ProcessList* scopeList = nullptr;

platform::TickSource& ticks() {
    return installedTicks != nullptr ? *installedTicks : platform::systemTicks();
}

// Folds A to Z to a to z and nothing else.
std::string foldAscii(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') {
            c = char(c - 'A' + 'a');
        }
    }
    return text;
}

// Visits the folded executable name of every running process until `visit`
// returns false; a list that cannot be had is the operating system's error.
template <class Visit> void forEachProcess(Visit&& visit) {
    try {
        platform::forEachRunningExecutable([&visit](const platform::RunningExecutable& executable) {
            return visit(RunningName{foldAscii(executable.name), executable.prefixOnly});
        });
    } catch (const platform::OsError& e) {
        throw Error(QString::fromLocal8Bit(e.what()), e.code());
    }
}

} // namespace

std::string nativePath(const QString& windowsPath) {
    return platform::nativePath(windowsPath.toStdString());
}

ProcessListScope::ProcessListScope() : owner_(scopeList == nullptr) {
    if (owner_) {
        scopeList = new ProcessList;
    }
}

ProcessListScope::~ProcessListScope() {
    // A scope inside another leaves the outer one's list alone.
    if (owner_) {
        delete scopeList;
        scopeList = nullptr;
    }
}

bool IsProcessRunning(const QString& name) {
    if (name.isEmpty()) {
        return false;
    }
    const std::string wanted = foldAscii(name.toStdString());
    // A running name matches when it starts with the wanted one; a name that
    // is only the start of the real one also matches when it starts the wanted one.
    const auto matches = [&wanted](const RunningName& running) {
        return running.folded.starts_with(wanted) || (running.prefixOnly && wanted.starts_with(running.folded));
    };
    if (scopeList != nullptr) {
        if (!scopeList->taken) {
            forEachProcess([](const RunningName& running) {
                scopeList->names.push_back(running);
                return true;
            });
            scopeList->taken = true;
        }
        return std::any_of(scopeList->names.begin(), scopeList->names.end(), matches);
    }
    bool found = false;
    forEachProcess([&](const RunningName& running) {
        found = matches(running);
        return !found;
    });
    return found;
}

QDateTime notFoundDate() {
    return QDateTime(text::textToDate(QStringLiteral("1900-01-01")).value(), QTime(0, 0));
}

bool GetFileSizeAndDate(const QString& path, std::int32_t& size, QDateTime& date) {
    // The folder is searched directly; the process's current folder is never
    // touched, which gives the same results as changing into it and back.
    const QString folder = text::FolderPart(path);
    const QString fileName = text::FileNamePart(path);
    try {
        const auto entry =
            platform::findFirstFile(folder.isEmpty() ? std::string() : nativePath(folder), fileName.toStdString());
        if (!entry) {
            size = 0;
            date = notFoundDate();
            return true;
        }
        size = static_cast<std::int32_t>(static_cast<std::uint32_t>(entry->size & 0xFFFFFFFFu));
        date = QDateTime::fromMSecsSinceEpoch(entry->lastWriteSeconds * 1000 + entry->lastWriteNanoseconds / 1000000,
                                              Qt::LocalTime);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

std::int32_t GetFileSizeByOpen(const QString& path) {
    const std::int64_t size = platform::sizeByExclusiveOpen(nativePath(path));
    return size < 0 ? -1 : static_cast<std::int32_t>(static_cast<std::uint32_t>(size & 0xFFFFFFFF));
}

void WaitMs(std::int32_t ms) {
    if (ms <= 0) {
        return;
    }
    platform::TickSource& source = ticks();
    const std::uint32_t start = source.now();
    const auto wanted = static_cast<std::uint32_t>(ms);
    for (;;) {
        const std::uint32_t elapsed = source.now() - start; // modulo 2^32: survives the wrap
        if (elapsed >= wanted) {
            return;
        }
        source.sleep(std::min<std::uint32_t>(wanted - elapsed, 10));
    }
}

bool CopyFileOver(const QString& source, const QString& target, bool failIfExists) {
    return platform::copyFile(nativePath(source), nativePath(target), failIfExists);
}

QString LocalIPAddress() {
    const auto host = platform::hostName();
    if (!host) {
        return QString();
    }
    const auto addresses = platform::ipv4Addresses(*host);
    if (!addresses || addresses->empty()) {
        return QString();
    }
    return QString::fromStdString(addresses->back());
}

platform::TickSource* installTickSource(platform::TickSource* source) {
    platform::TickSource* previous = installedTicks;
    installedTicks = source;
    return previous;
}

} // namespace korekta::probes
