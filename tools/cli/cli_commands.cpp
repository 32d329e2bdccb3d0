#include "cli_commands.h"

#include "core/text/format_settings.h"
#include "core/correction/refresh.h"
#include "core/ftp/ftp_client.h"
#include "core/register/mem_table.h"
#include "core/text/errors.h"
#include "core/probes/probes.h"

#include <QVariantList>
#include <exception>
#include <functional>
#include <map>

namespace korekta::cli {
namespace {

struct Streams {
    std::FILE* out;
    std::FILE* err;

    void line(const QString& text) const { std::fprintf(out, "%s\n", text.toUtf8().constData()); }
};

struct Command {
    const char* usage;
    const char* summary;
    std::function<int(const QStringList&, const Streams&)> run; // arguments after the command name
};

// A value as the dump prints it: NULL as \N, and \ TAB CR LF escaped.
QString dumpValue(const reg::TField& field) {
    if (field.IsNull()) {
        return QStringLiteral("\\N");
    }
    QString out;
    for (const QChar c : field.AsString()) {
        switch (c.unicode()) {
        case u'\\':
            out += QStringLiteral("\\\\");
            break;
        case u'\t':
            out += QStringLiteral("\\t");
            break;
        case u'\r':
            out += QStringLiteral("\\r");
            break;
        case u'\n':
            out += QStringLiteral("\\n");
            break;
        default:
            out += c;
        }
    }
    return out;
}

QString dumpRow(const reg::TMemTable& table) {
    QStringList values;
    for (const reg::TField& f : table.Fields()) {
        values << dumpValue(f);
    }
    return values.join(QLatin1Char('\t'));
}

int registerDump(const QStringList& args, const Streams& io) {
    reg::TMemTable table;
    table.LoadFromFile(args[0], reg::StorageFormat::sfXML);
    QStringList names;
    for (const reg::TField& f : table.Fields()) {
        names << f.FieldName();
    }
    io.line(names.join(QLatin1Char('\t')));
    for (int i = 0; i < table.RecordCount(); ++i) {
        table.MoveTo(i);
        io.line(dumpRow(table));
    }
    return kOk;
}

int registerFind(const QStringList& args, const Streams& io) {
    reg::TMemTable table;
    table.LoadFromFile(args[0], reg::StorageFormat::sfXML);
    const QStringList values = args.mid(2);
    QVariant key;
    if (values.size() == 1) {
        key = values[0];
    } else {
        QVariantList list;
        for (const QString& v : values) {
            list << v;
        }
        key = list;
    }
    if (!table.Locate(args[1], key, {})) {
        io.line(QStringLiteral("not found"));
        return kNotFound;
    }
    io.line(QStringLiteral("found %1").arg(table.RecNo()));
    io.line(dumpRow(table));
    return kOk;
}

int probe(const QStringList& args, const Streams& io) {
    const QString& what = args[0];
    if (what == QLatin1String("running") && args.size() == 2) {
        io.line(probes::IsProcessRunning(args[1]) ? QStringLiteral("true") : QStringLiteral("false"));
        return kOk;
    }
    if (what == QLatin1String("file") && args.size() == 2) {
        std::int32_t size = 0;
        QDateTime date;
        const bool ok = probes::GetFileSizeAndDate(args[1], size, date);
        const text::FormatSettings& f = text::formatSettings();
        io.line(QStringLiteral("%1 %2 %3")
                    .arg(QString::number(size),
                         text::formatDateTime(f.shortDateFormat + QLatin1Char(' ') + f.longTimeFormat, date),
                         ok ? QStringLiteral("true") : QStringLiteral("false")));
        return kOk;
    }
    if (what == QLatin1String("address") && args.size() == 1) {
        io.line(probes::LocalIPAddress());
        return kOk;
    }
    return -1; // wrong usage
}

// ftp --host HOST [--port N] --user USER [--password PASS] [--progress] COMMAND ARGS
int ftpCommand(const QStringList& args, const Streams& io) {
    ftp::FtpClient client;
    client.Password = qEnvironmentVariable("KOREKTA_FTP_PASSWORD");
    bool progress = false;
    qsizetype i = 0;
    for (; i < args.size() && args[i].startsWith(QLatin1String("--")); ++i) {
        const QString& option = args[i];
        if (option == QLatin1String("--progress")) {
            progress = true;
            continue;
        }
        if (i + 1 >= args.size()) {
            return -1;
        }
        const QString& value = args[++i];
        if (option == QLatin1String("--host")) {
            client.Host = value;
        } else if (option == QLatin1String("--port")) {
            bool ok = false;
            const uint port = value.toUInt(&ok);
            if (!ok || port == 0 || port > 65535) {
                return -1;
            }
            client.Port = static_cast<std::uint16_t>(port);
        } else if (option == QLatin1String("--user")) {
            client.Username = value;
        } else if (option == QLatin1String("--password")) {
            client.Password = value;
        } else {
            return -1;
        }
    }
    const QStringList rest = args.mid(i);
    if (rest.isEmpty()) {
        return -1;
    }
    const QString& command = rest[0];
    static const std::map<QString, qsizetype> arity = {{QStringLiteral("get"), 2},  {QStringLiteral("put"), 2},
                                                       {QStringLiteral("size"), 1}, {QStringLiteral("mkdir"), 1},
                                                       {QStringLiteral("cwd"), 1},  {QStringLiteral("ls"), 1}};
    const auto it = arity.find(command);
    if (it == arity.end() || rest.size() != it->second + 1) {
        return -1;
    }
    if (progress) {
        const auto modeName = [](ftp::TWorkMode m) { return m == ftp::TWorkMode::wmRead ? "read" : "write"; };
        client.OnWorkBegin = [&io, modeName](ftp::TWorkMode m, std::int64_t total) {
            std::fprintf(io.err, "begin %s %lld\n", modeName(m), static_cast<long long>(total));
        };
        client.OnWork = [&io, modeName](ftp::TWorkMode m, std::int64_t count) {
            std::fprintf(io.err, "work %s %lld\n", modeName(m), static_cast<long long>(count));
        };
        client.OnWorkEnd = [&io, modeName](ftp::TWorkMode m) { std::fprintf(io.err, "end %s\n", modeName(m)); };
    }
    client.Connect();
    struct Leave {
        ftp::FtpClient& c;
        ~Leave() { c.Disconnect(); }
    } leave{client};
    if (command == QLatin1String("get")) {
        client.Get(rest[1], rest[2], false, false);
    } else if (command == QLatin1String("put")) {
        client.Put(rest[1], rest[2], false, -1);
    } else if (command == QLatin1String("size")) {
        io.line(QString::number(client.Size(rest[1])));
    } else if (command == QLatin1String("mkdir")) {
        client.MakeDir(rest[1]);
    } else if (command == QLatin1String("cwd")) {
        client.ChangeDir(rest[1]);
    } else {
        client.ChangeDir(rest[1]);
        client.List();
        for (const ftp::FtpListItem& item : client.DirectoryListing()) {
            io.line(item.FileName);
        }
    }
    return kOk;
}

// status --register FILE [--address A]: the refresh on a local register.
int status(const QStringList& args, const Streams& io) {
    QString file;
    QString address;
    bool haveAddress = false;
    for (qsizetype i = 0; i < args.size(); i += 2) {
        if (i + 1 >= args.size()) {
            return -1;
        }
        if (args[i] == QLatin1String("--register")) {
            file = args[i + 1];
        } else if (args[i] == QLatin1String("--address")) {
            address = args[i + 1];
            haveAddress = true;
        } else {
            return -1;
        }
    }
    if (file.isEmpty()) {
        return -1;
    }
    reg::TMemTable table;
    table.LoadFromFile(file, reg::StorageFormat::sfXML);
    table.Open();
    correction::Workstation ws;
    correction::LookupWorkstation(table, haveAddress ? address : probes::LocalIPAddress(), ws);
    const auto statuses = correction::SlotStatuses(ws);
    static const char* const kNames[] = {"stpBrak", "stpOK", "stpAKT", "stpRun", "stpNULL"};
    for (int slot = 0; slot < correction::kSlots; ++slot) {
        io.line(QStringLiteral("%1\t%2\t%3\t%4")
                    .arg(QString::number(slot), correction::registerNames()[slot],
                         QLatin1String(kNames[static_cast<int>(statuses[slot])]),
                         ws.present[slot] ? ws.paths[slot] : QString()));
    }
    return kOk;
}

struct CommandEntry {
    Command command;
    qsizetype minArgs;
    qsizetype maxArgs; // -1: no upper bound
};

const std::map<QString, CommandEntry>& commands() {
    static const std::map<QString, CommandEntry> table = {
        {QStringLiteral("register-dump"),
         {{"register-dump FILE", "print the register's columns and visible rows", registerDump}, 1, 1}},
        {QStringLiteral("register-find"),
         {{"register-find FILE KEYFIELDS VALUE...", "locate a row by key fields (separated by ';') and values",
           registerFind},
          3,
          -1}},
        {QStringLiteral("probe"),
         {{"probe running NAME | probe file PATH | probe address",
           "is a program running; a file's size, date and result flag; this workstation's address", probe},
          1,
          2}},
        {QStringLiteral("status"),
         {{"status --register FILE [--address A]",
           "the status of the three programs from a local register (slot, name, status, path)", status},
          2,
          4}},
        {QStringLiteral("ftp"),
         {{"ftp --host HOST [--port N] --user USER [--password PASS] [--progress] "
           "get REMOTE LOCAL | put LOCAL REMOTE | size REMOTE | mkdir DIR | cwd DIR | ls DIR",
           "one FTP session (password also from KOREKTA_FTP_PASSWORD)", ftpCommand},
          2,
          -1}},
    };
    return table;
}

void printHelp(std::FILE* to) {
    std::fprintf(to, "usage: korekta-cli COMMAND [ARGUMENTS]\n\ncommands:\n");
    for (const auto& [name, entry] : commands()) {
        std::fprintf(to, "  %s\n      %s\n", entry.command.usage, entry.command.summary);
    }
}

} // namespace

int run(const QStringList& args, std::FILE* out, std::FILE* err) {
    const Streams io{out, err};
    if (args.isEmpty()) {
        printHelp(err);
        return kUsage;
    }
    if (args[0] == QLatin1String("--help") || args[0] == QLatin1String("-h")) {
        printHelp(out);
        return kOk;
    }
    const auto it = commands().find(args[0]);
    if (it == commands().end()) {
        std::fprintf(err, "korekta-cli: unknown command '%s'; see korekta-cli --help\n", args[0].toUtf8().constData());
        return kUsage;
    }
    const CommandEntry& entry = it->second;
    const QStringList rest = args.mid(1);
    if (rest.size() < entry.minArgs || (entry.maxArgs >= 0 && rest.size() > entry.maxArgs)) {
        std::fprintf(err, "usage: korekta-cli %s\n", entry.command.usage);
        return kUsage;
    }
    try {
        const int status = entry.command.run(rest, io);
        if (status < 0) {
            std::fprintf(err, "usage: korekta-cli %s\n", entry.command.usage);
            return kUsage;
        }
        return status;
    } catch (const Error& e) {
        std::fprintf(err, "%s\n", e.message().toUtf8().constData());
    } catch (const std::exception& e) {
        std::fprintf(err, "%s\n", e.what());
    }
    return kFailed;
}

} // namespace korekta::cli
