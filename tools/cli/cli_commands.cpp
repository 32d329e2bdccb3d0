/*
 * Implements a command-line front end that looks up its first argument in a static command table,
 * checks the remaining argument count against that entry's bounds, and runs the handler with those
 * arguments and a Streams pair. Results go to the out stream one line at a time through
 * Streams::line. Diagnostics, cabinet callbacks and progress go straight to the err stream. A
 * handler returns a negative value for a usage error, which run turns into a usage message and
 * kUsage. Error and std::exception escaping a handler become a message on err and kFailed.
 * Handlers share the option parsers AccountOptions and WorkstationOptions, and the FTP-based ones
 * show progress through a ProgressView on err.
 */
#include "cli_commands.h"

#include "core/compress/cab_components.h"
#include "core/compress/cabinet_reader.h"
#include "core/compress/compression_service.h"
#include "core/compress/zip_archive.h"
#include "core/correction/correction_run.h"
#include "core/correction/refresh.h"
#include "core/ftp/account.h"
#include "core/ftp/builtin_account.h"
#include "core/ftp/ftp_client.h"
#include "core/ftp/gauge_model.h"
#include "core/ftp/transfer_service.h"
#include "core/probes/probes.h"
#include "core/register/mem_table.h"
#include "core/text/errors.h"
#include "core/text/format_settings.h"
#include "core/text/text_helpers.h"
#include "core/upgrade/package_service.h"
#include "progress_view.h"

#include <QVariantList>
#include <exception>
#include <functional>
#include <map>
#include <optional>

namespace korekta::cli {
namespace {

// Output handles handed to every command. Only out is written through line; everything on err is
// written directly with fprintf.
struct Streams {
    std::FILE* out;
    std::FILE* err;

    void line(const QString& text) const {
        // Encodes the text as UTF-8 and appends the newline so the whole line goes out in one
        // fwrite; nothing is flushed here.
        const QByteArray bytes = text.toUtf8() + '\n';
        std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), out);
    }
};

struct Command {
    const char* usage;
    const char* summary;
    // Returns the process exit status, or a negative value to ask run to print this usage line and
    // return kUsage.
    std::function<int(const QStringList&, const Streams&)> run; // arguments after the command name
};

// A value as the dump prints it: NULL as \N, and \ TAB CR LF NUL escaped.
QString dumpValue(const reg::TField& field) {
    // The NULL test comes first. A string that is literally \N gets its backslash doubled (\\N),
    // so NULL and that text stay distinct in the dump.
    if (field.IsNull()) {
        return QStringLiteral("\\N");
    }
    QString out;
    // Escaping keeps a row on one line and its tab-separated columns intact. For example, a value
    // a<TAB>b is printed as the four characters a, \, t, b.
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
        case u'\0':
            out += QStringLiteral("\\0");
            break;
        default:
            out += c;
        }
    }
    return out;
}

// Covers the current record's fields in field order, the same order registerDump uses for its
// header line.
QString dumpRow(const reg::TMemTable& table) {
    QStringList values;
    for (const reg::TField& f : table.Fields()) {
        values << dumpValue(f);
    }
    return values.join(QLatin1Char('\t'));
}

// A value as register-find takes it: the form register-dump prints, \N alone
// for NULL and \\, \t, \r, \n, \0 for their characters; any other backslash stays.
QVariant findValue(const QString& text) {
    // Only the whole argument \N means NULL (an invalid QVariant); x\N is taken as ordinary text.
    if (text == QLatin1String("\\N")) {
        return QVariant();
    }
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // At the end of the text next is a null QChar, so a trailing backslash falls into the copy
        // branch and is kept.
        const QChar next = i + 1 < text.size() ? text[i + 1] : QChar();
        // A backslash followed by anything other than \, t, r, n or 0 is copied alone, and the
        // next character is handled on the following pass: a\qb stays a\qb.
        if (text[i] != u'\\' || (next != u'\\' && next != u't' && next != u'r' && next != u'n' && next != u'0')) {
            out += text[i];
            continue;
        }
        // A doubled backslash reaches the last branch and yields one backslash. So \\t becomes a
        // backslash followed by a plain t, not a tab.
        out += next == u't'   ? QChar(u'\t')
               : next == u'r' ? QChar(u'\r')
               : next == u'n' ? QChar(u'\n')
               : next == u'0' ? QChar(0)
                              : next;
        // Skips the escape letter already consumed.
        ++i;
    }
    return out;
}

// The register's table, loaded and open; a file without a table is
// reported as the closed table it leaves.
void loadRegister(reg::TMemTable& table, const QString& path) {
    // Loads the XML form. Active is false afterwards when the file held no table.
    table.LoadFromFile(path, reg::StorageFormat::sfXML);
    if (!table.Active()) {
        // Thrown as Error, so run prints the message and returns kFailed.
        throw Error(QStringLiteral("%1: Cannot perform this operation on a closed dataset").arg(table.Name()));
    }
}

int registerDump(const QStringList& args, const Streams& io) {
    reg::TMemTable table;
    // args[0] exists because the command table requires exactly one argument here.
    loadRegister(table, args[0]);
    QStringList names;
    for (const reg::TField& f : table.Fields()) {
        names << f.FieldName();
    }
    io.line(names.join(QLatin1Char('\t')));
    // MoveTo makes each record current in turn so dumpRow reads its fields; records are printed in
    // index order from 0 to RecordCount minus one.
    for (int i = 0; i < table.RecordCount(); ++i) {
        table.MoveTo(i);
        io.line(dumpRow(table));
    }
    return kOk;
}

int registerFind(const QStringList& args, const Streams& io) {
    qsizetype fields = 0;
    // Counts the non-blank names in KEYFIELDS. For id; name; the count is 2, so exactly two values
    // must follow.
    for (const QString& part : args[1].split(QLatin1Char(';'))) {
        fields += part.trimmed().isEmpty() ? 0 : 1;
    }
    const QStringList values = args.mid(2);
    // Checked before the register is loaded, so a usage error never opens the file.
    if (fields == 0 || values.size() != fields) {
        return -1; // one value per key field
    }
    reg::TMemTable table;
    loadRegister(table, args[0]);
    QVariant key;
    // One value is passed as a scalar, several as a QVariantList in the order given; args[1] goes
    // to Locate unchanged, blank parts included.
    if (values.size() == 1) {
        key = findValue(values[0]);
    } else {
        QVariantList list;
        for (const QString& v : values) {
            list << findValue(v);
        }
        key = list;
    }
    if (!table.Locate(args[1], key)) {
        io.line(QStringLiteral("not found"));
        // A miss is reported on out as well as through the exit status.
        return kNotFound;
    }
    // RecNo is read after a successful Locate, so it names the matched record, and dumpRow prints
    // that same record.
    io.line(QStringLiteral("found %1").arg(table.RecNo()));
    io.line(dumpRow(table));
    return kOk;
}

int probe(const QStringList& args, const Streams& io) {
    const QString& what = args[0];
    // Each sub-form needs its exact argument count; probe running with no name falls through to
    // the usage result.
    if (what == QLatin1String("running") && args.size() == 2) {
        io.line(probes::IsProcessRunning(args[1]) ? QStringLiteral("true") : QStringLiteral("false"));
        return kOk;
    }
    if (what == QLatin1String("file") && args.size() == 2) {
        std::int32_t size = 0;
        QDateTime date;
        // The size and date are printed even when the probe reports failure, with the flag as the
        // third column.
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

// The options of an FTP account: --host, --port, --user, --password (the
// password also from KOREKTA_FTP_PASSWORD), and --progress.
struct AccountOptions {
    QString host;
    // Used only when --port is given; the default matches the standard FTP control port.
    std::uint16_t port = 21;
    QString user;
    // Taken from the environment at construction, so a later --password replaces it. The variable
    // alone does not set given.
    QString password = qEnvironmentVariable("KOREKTA_FTP_PASSWORD");
    bool progress = false;
    bool given = false; // any of --host, --port, --user, --password

    // Takes the options in front of the arguments; `i` ends on the first
    // argument. False for an unknown option or a bad value (a usage error).
    bool takeLeading(const QStringList& args, qsizetype& i) {
        // Stops at the first argument without a leading --, leaving i on it. For --progress get a
        // b, i ends at 1.
        for (i = 0; i < args.size() && args[i].startsWith(QLatin1String("--")); ++i) {
            bool usageError = false;
            // A missing value or a bad port also ends parsing, even though take reported the
            // option as known.
            if (!take(args, i, usageError) || usageError) {
                return false;
            }
        }
        return true;
    }

    // The account for the transfers of `transfer`: the given one (its port
    // set on the client) or the built-in one.
    ftp::AccountGiver giver(ftp::TransferService& transfer, const ftp::StoredAccount& builtIn) const {
        if (!given) {
            // Without given options, the stored built-in account is used and the port is left as
            // the transfer service has it.
            return ftp::giveStoredAccount(builtIn);
        }
        // The port goes onto the transfer's client because giveClearAccount carries only host,
        // user and password.
        transfer.FTP1.Port = port;
        return ftp::giveClearAccount(host, user, password);
    }

    // Takes the option at `i` (and its value); false when it is none of these.
    // A bad value is a usage error.
    bool take(const QStringList& args, qsizetype& i, bool& usageError) {
        const QString& option = args[i];
        // --progress takes no value and does not count as giving an account.
        if (option == QLatin1String("--progress")) {
            progress = true;
            return true;
        }
        if (option != QLatin1String("--host") && option != QLatin1String("--port") &&
            option != QLatin1String("--user") && option != QLatin1String("--password")) {
            return false;
        }
        // Set before the value is checked, so even a dangling --user marks the account as given.
        given = true;
        if (i + 1 >= args.size()) {
            usageError = true;
            return true;
        }
        // Pre-incrementing consumes the value, so the caller's loop continues after it.
        const QString& value = args[++i];
        if (option == QLatin1String("--host")) {
            host = value;
        } else if (option == QLatin1String("--port")) {
            bool ok = false;
            const uint number = value.toUInt(&ok);
            // Accepts 1 to 65535 only: 0, 70000 and abc are usage errors. The value is still
            // stored, but every caller stops on usageError.
            if (!ok || number == 0 || number > 65535) {
                usageError = true;
            }
            port = static_cast<std::uint16_t>(number);
        } else if (option == QLatin1String("--user")) {
            user = value;
        } else {
            password = value;
        }
        return true;
    }
};

// The start of a transfer as the transfer window shows it: the two paths,
// and the size as the gauge's maximum unless it is unknown (negative).
void showTransfer(ProgressView& view, const QString& local, const QString& remote, std::int32_t size) {
    // Opens the transfer display before the paths and gauge maximum are set on it.
    view.showTransfer();
    view.showPaths(local, remote);
    // A negative size means unknown, and the gauge maximum is then left as it was.
    if (size >= 0) {
        view.setGaugeMaximum(size);
    }
}

// ftp --host HOST [--port N] --user USER [--password PASS] [--progress] COMMAND ARGS
int ftpCommand(const QStringList& args, const Streams& io) {
    AccountOptions account;
    qsizetype i = 0;
    if (!account.takeLeading(args, i)) {
        // Options must come before the FTP command word; an unknown option is a usage error.
        return -1;
    }
    const QStringList rest = args.mid(i);
    if (rest.isEmpty()) {
        return -1;
    }
    const QString& command = rest[0];
    // Maps each command to the number of arguments it takes after its own word: get and put take
    // two, the rest take one.
    static const std::map<QString, qsizetype> arity = {{QStringLiteral("get"), 2},  {QStringLiteral("put"), 2},
                                                       {QStringLiteral("size"), 1}, {QStringLiteral("mkdir"), 1},
                                                       {QStringLiteral("cwd"), 1},  {QStringLiteral("ls"), 1}};
    const auto it = arity.find(command);
    // An unknown command or a wrong count returns -1 before any connection is made.
    if (it == arity.end() || rest.size() != it->second + 1) {
        return -1;
    }
    ftp::FtpClient client;
    client.Host = account.host;
    client.Port = account.port;
    client.Username = account.user;
    client.Password = account.password;
    // The progress a window would show: the two paths, the gauge's maximum
    // from the file's size, its position from the bytes moved.
    ProgressView view(io.err, account.progress);
    if (account.progress) {
        // The byte count is cut to its low 32 bits for the gauge position; the work mode is
        // ignored.
        client.OnWork = [&view](ftp::TWorkMode, std::int64_t count) { view.setGaugePosition(ftp::low32(count)); };
    }
    client.Connect();
    // The destructor runs on normal return and while an exception from a transfer unwinds, so the
    // session is closed and the view shut either way. It is declared after Connect, so it exists
    // only once Connect has returned.
    struct Leave {
        ftp::FtpClient& c;
        ProgressView& v;
        ~Leave() {
            c.Disconnect();
            v.closeTransfer();
        }
    } leave{client, view};
    if (command == QLatin1String("get")) {
        // Where the server tells the size, the download must bring exactly that many bytes.
        const std::int64_t size = client.offers(QStringLiteral("SIZE")) ? client.Size(rest[1]) : -1;
        if (account.progress) {
            // For get, the local path is the second argument and the remote path the first, the
            // reverse of put.
            showTransfer(view, rest[2], rest[1], ftp::low32(size));
        }
        client.Get(rest[1], rest[2], false, false, size);
    } else if (command == QLatin1String("put")) {
        if (account.progress) {
            // For put, the gauge maximum comes from opening the local file.
            showTransfer(view, rest[1], rest[2], probes::GetFileSizeByOpen(rest[1]));
        }
        client.Put(rest[1], rest[2], false, -1);
    } else if (command == QLatin1String("size")) {
        io.line(QString::number(client.Size(rest[1])));
    } else if (command == QLatin1String("mkdir")) {
        client.MakeDir(rest[1]);
    } else if (command == QLatin1String("cwd")) {
        client.ChangeDir(rest[1]);
    } else {
        // ls first changes to the directory, then lists the current one. Names are escaped so
        // control characters from the server do not reach the terminal raw.
        client.ChangeDir(rest[1]);
        client.List();
        for (const ftp::FtpListItem& item : client.DirectoryListing()) {
            io.line(text::escapeControls(item.FileName));
        }
    }
    return kOk;
}

// The options that name the workstation: --register FILE (a local register)
// and --address A (instead of this workstation's own address).
struct WorkstationOptions {
    QString registerFile;
    std::optional<QString> address;

    // Takes the option at `i` and its value; false when it is none of these
    // or its value is missing.
    bool take(const QStringList& args, qsizetype& i) {
        // The value check comes first, so a trailing option and an unknown trailing word both
        // return false.
        if (i + 1 >= args.size()) {
            return false;
        }
        if (args[i] == QLatin1String("--register")) {
            registerFile = args[++i];
        } else if (args[i] == QLatin1String("--address")) {
            address = args[++i];
        } else {
            return false;
        }
        return true;
    }

    // The local register, loaded and opened.
    void load(reg::TMemTable& table) const {
        table.LoadFromFile(registerFile, reg::StorageFormat::sfXML);
        // Unlike loadRegister, this path does not check Active and opens the table explicitly
        // after loading.
        table.Open();
    }

    // What the register says about the workstation.
    correction::Workstation lookUp(reg::TMemTable& table) const {
        correction::Workstation ws;
        // --address replaces the workstation's own address in the lookup.
        correction::LookupWorkstation(table, address ? *address : probes::LocalIPAddress(), ws);
        return ws;
    }
};

// status --register FILE [--address A]: the refresh on a local register.
int status(const QStringList& args, const Streams& io) {
    WorkstationOptions workstation;
    // take advances i past each value, so every argument must be one of the two options with its
    // value.
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (!workstation.take(args, i)) {
            return -1;
        }
    }
    // The register file is required for status, even though take accepts arguments without it.
    if (workstation.registerFile.isEmpty()) {
        return -1;
    }
    reg::TMemTable table;
    workstation.load(table);
    const correction::Workstation ws = workstation.lookUp(table);
    const auto statuses = correction::SlotStatuses(ws);
    // The printed name is looked up by the status's integer value, so this order follows the
    // values of the status enum.
    static const char* const kNames[] = {"stpBrak", "stpOK", "stpAKT", "stpRun", "stpNULL"};
    // Prints one line per slot from 0 to kSlots minus one. The path column is empty for a slot the
    // workstation does not have.
    for (int slot = 0; slot < correction::kSlots; ++slot) {
        io.line(QStringLiteral("%1\t%2\t%3\t%4")
                    .arg(QString::number(slot), correction::registerNames()[slot],
                         QLatin1String(kNames[static_cast<int>(statuses[slot])]),
                         ws.present[slot] ? ws.paths[slot] : QString()));
    }
    return kOk;
}

// One line of the correction's report: slot, register name, outcome.
void reportSlot(const Streams& io, const correction::SlotReport& r) {
    QString outcome;
    switch (r.outcome) {
    case correction::SlotOutcome::Updated:
        outcome = QStringLiteral("updated");
        break;
    case correction::SlotOutcome::Current:
        outcome = QStringLiteral("current");
        break;
    case correction::SlotOutcome::Running:
        outcome = QStringLiteral("running");
        break;
    case correction::SlotOutcome::Failed:
        // Only a failure carries a reason, appended after the word failed.
        outcome = QStringLiteral("failed: ") + r.reason;
        break;
    case correction::SlotOutcome::Absent:
        outcome = QStringLiteral("absent");
        break;
    }
    // The slot number indexes registerNames, so every reported slot must lie within that list.
    io.line(QStringLiteral("%1\t%2\t%3").arg(QString::number(r.slot), correction::registerNames()[r.slot], outcome));
}

// correct [--register FILE] [--address A] [--host H --port N --user U --password P] [--progress]:
// the main job without a window, as START does it.
// cab pack [--none] [--progress] ARCHIVE FILE... | list ARCHIVE | extract [--overwrite] [--progress] ARCHIVE DIR
int cabinet(const QStringList& args, const Streams& io) {
    if (args.isEmpty()) {
        return -1;
    }
    const QString& what = args[0];
    bool none = false;
    bool progress = false;
    bool overwrite = false;
    qsizetype i = 1;
    // Options sit between the subcommand and its operands. --none is accepted only by pack,
    // --overwrite only by extract, and --progress by pack and extract. Any other option, including
    // one given to list, is a usage error.
    for (; i < args.size() && args[i].startsWith(QLatin1String("--")); ++i) {
        if (args[i] == QLatin1String("--none") && what == QLatin1String("pack")) {
            none = true;
        } else if (args[i] == QLatin1String("--overwrite") && what == QLatin1String("extract")) {
            overwrite = true;
        } else if (args[i] == QLatin1String("--progress") && what != QLatin1String("list")) {
            progress = true;
        } else {
            return -1;
        }
    }
    const QStringList rest = args.mid(i);
    // Builds an error callback. The flag chooses which error-text table errorText uses: true for
    // the packer, false for the reader.
    const auto report = [&io](bool compressor) {
        return [&io, compressor](compress::TCustomCabComponent&, std::uint16_t code) {
            std::fprintf(io.err, "cabinet error %d: %s\n", int(code),
                         compress::TCustomCabComponent::errorText(compressor, code).toUtf8().constData());
        };
    };
    // Progress lines go to err as index, escaped name, size and total, separated by tabs.
    const auto showProgress = [&io](compress::TCustomCabComponent&, const QString& name, std::int32_t index,
                                    std::int64_t size, std::int64_t total) {
        std::fprintf(io.err, "%d\t%s\t%lld\t%lld\n", index, text::escapeControls(name).toUtf8().constData(),
                     static_cast<long long>(size), static_cast<long long>(total));
    };
    // pack needs the archive name and at least one file.
    if (what == QLatin1String("pack") && rest.size() >= 2) {
        compress::TCabCompress packer;
        packer.FileName = rest[0];
        packer.CompressionType =
            none ? compress::TCabCompressionType::cctNone : compress::TCabCompressionType::cctMSZIP;
        packer.OnError = report(true);
        if (progress) {
            packer.OnProgress = showProgress;
        }
        for (const QString& file : rest.mid(1)) {
            packer.AddFile(file);
        }
        return packer.Compress() ? kOk : kFailed;
    }
    if (what == QLatin1String("list") && rest.size() == 1) {
        compress::TCabDeCompress reader;
        reader.OnError = report(false);
        reader.FileName = rest[0];
        // A file that is not a cabinet is reported through the same error callback with
        // kNotCabinet, and the command fails without reading it.
        if (compress::TCabDeCompress::IsCabFile(rest[0])) {
            reader.Refresh();
        } else {
            report(false)(reader, compress::cabread::kNotCabinet);
            return kFailed;
        }
        // Errors from Refresh are held in LastError; the callback has already printed them.
        if (reader.LastError() != 0) {
            return kFailed;
        }
        for (const compress::TCabinetItem& item : reader.Items) {
            io.line(QStringLiteral("%1\t%2\t%3")
                        .arg(text::escapeControls(item.FileName), QString::number(item.FileSize),
                             item.FileDate.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))));
        }
        return kOk;
    }
    if (what == QLatin1String("extract") && rest.size() == 2) {
        compress::TCabDeCompress reader;
        reader.FileName = rest[0];
        reader.DestinationPath = rest[1];
        // Missing folders under the destination are created.
        reader.ForceDirectories = true;
        reader.OverwriteFiles = overwrite;
        reader.OnError = report(false);
        // Only reports: the path is printed when cancel arrives set, and the flag is passed back
        // unchanged.
        reader.OnFileExists = [&io](compress::TCustomCabComponent&, const QString& path, bool& cancel) {
            if (cancel) {
                std::fprintf(io.err, "exists: %s\n", text::escapeControls(path).toUtf8().constData());
            }
        };
        if (progress) {
            reader.OnProgress = showProgress;
        }
        // Success needs both a true result from Extract and no recorded error.
        return reader.Extract(false) && reader.LastError() == 0 ? kOk : kFailed;
    }
    return -1;
}

// zip create ARCHIVE FILE | zip extract ARCHIVE DIR
int zipCommand(const QStringList& args, const Streams& io) {
    // Exactly the subcommand and two paths; the command table enforces the same count.
    if (args.size() != 3) {
        return -1;
    }
    QString reason;
    bool ok = false;
    if (args[0] == QLatin1String("create")) {
        ok = compress::writeZip(args[1], args[2], reason);
    } else if (args[0] == QLatin1String("extract")) {
        ok = compress::unpackZip(args[1], args[2], reason);
    } else {
        return -1;
    }
    if (!ok) {
        // The reason is escaped before it goes to err.
        std::fprintf(io.err, "%s\n", text::escapeControls(reason).toUtf8().constData());
    }
    return ok ? kOk : kFailed;
}

// package [ACCOUNT] send EXE SERVER_FOLDER | fetch SERVER_FILE [LOCAL_FOLDER] | list SERVER_FOLDER
int package(const QStringList& args, const Streams& io) {
    AccountOptions account;
    qsizetype i = 0;
    if (!account.takeLeading(args, i)) {
        return -1;
    }
    const QStringList rest = args.mid(i);
    // A given account must name a host and a user. --port 2121 alone sets given and fails here as
    // a usage error.
    if (rest.isEmpty() || (account.given && (account.host.isEmpty() || account.user.isEmpty()))) {
        return -1;
    }
    const QString& what = rest[0];
    // send takes two operands, fetch one or two, and list one.
    const bool send = what == QLatin1String("send") && rest.size() == 3;
    const bool fetch = what == QLatin1String("fetch") && (rest.size() == 2 || rest.size() == 3);
    const bool list = what == QLatin1String("list") && rest.size() == 2;
    if (!send && !fetch && !list) {
        return -1;
    }
    const ftp::StoredAccount builtIn = ftp::builtInAccount();
    ProgressView view(io.err, account.progress);
    // The transfer service is built with the built-in account's keys even when options supply the
    // account; giver then picks the account actually used.
    ftp::TransferService transfer(builtIn.hostUserKey, builtIn.passwordKey, view);
    const ftp::AccountGiver giveAccount = account.giver(transfer, builtIn);
    // Compression reports nothing on screen; a send failure is explained from the compressor's
    // LastError instead.
    compress::SilentCompressionView quiet; // the command line prints its own lines
    compress::CompressionService compression(quiet);
    upgrade::PackageService packages(transfer, compression, giveAccount);
    if (send) {
        QString serverPath;
        if (!packages.WyslijToFtp(rest[1], rest[2], serverPath)) {
            // Uses the compressor's error text when it recorded an error, and a generic upload
            // message otherwise.
            std::fprintf(io.err, "package not sent: %s\n",
                         compression.CCompr.LastError() != 0
                             ? compress::TCustomCabComponent::errorText(true, compression.CCompr.LastError())
                                   .toUtf8()
                                   .constData()
                             : "the upload failed");
            return kFailed;
        }
        io.line(serverPath);
        return kOk;
    }
    if (fetch) {
        QString local;
        // An empty QString stands for no local folder. On success the local path is printed in
        // native form.
        if (!packages.PobierzFromFtp(rest[1], rest.size() == 3 ? rest[2] : QString(), local)) {
            std::fprintf(io.err, "package not fetched: %s\n", text::escapeControls(rest[1]).toUtf8().constData());
            return kFailed;
        }
        io.line(QString::fromStdString(probes::nativePath(local)));
        return kOk;
    }
    QStringList names;
    // The result of the listing is not checked; whatever names it filled are printed and kOk is
    // returned.
    packages.PobListFromFtp(rest[1], names);
    for (const QString& name : names) {
        io.line(text::escapeControls(name));
    }
    return kOk;
}

int correct(const QStringList& args, const Streams& io) {
    WorkstationOptions workstation;
    AccountOptions account;
    for (qsizetype i = 0; i < args.size(); ++i) {
        bool usageError = false;
        // Each argument is tried as an account option first, then as a workstation option. An
        // argument matching neither, or a bad value, is a usage error.
        if (account.take(args, i, usageError)) {
            if (usageError) {
                return -1;
            }
        } else if (!workstation.take(args, i)) {
            return -1;
        }
    }
    if (account.given && (account.host.isEmpty() || account.user.isEmpty())) {
        return -1; // a given account names at least its host and user
    }

    const ftp::StoredAccount builtIn = ftp::builtInAccount();
    ProgressView view(io.err, account.progress);
    ftp::TransferService transfer(builtIn.hostUserKey, builtIn.passwordKey, view);
    const ftp::AccountGiver giveAccount = account.giver(transfer, builtIn);

    // Declared before the try block so it outlives loading and serves the lookup and the
    // correction.
    reg::TMemTable table(QStringLiteral("MTab_"));
    try {
        // Without --register, the register is downloaded with the chosen account; with it, the
        // local file is loaded.
        if (workstation.registerFile.isEmpty()) {
            correction::LoadRegister(transfer, giveAccount, table);
        } else {
            workstation.load(table);
        }
    } catch (const Error& e) {
        // Nothing can be checked: every slot's status is unknown, nothing is touched.
        std::fprintf(io.err, "%s\n", text::escapeControls(e.message(), true).toUtf8().constData());
        // Prints one line per slot from the run that marks every slot unknown, so the report keeps
        // the same shape as a real run.
        for (const correction::SlotReport& r : correction::UnknownRegisterRun().reports) {
            reportSlot(io, r);
        }
        return kIncomplete;
    }
    const correction::Workstation ws = workstation.lookUp(table);
    const auto statuses = correction::SlotStatuses(ws);

    // A negative index means no slot is running; otherwise its index selects the message printed.
    if (const int running = correction::FirstRunningSlot(statuses); running >= 0) {
        // Refused, as START refuses: nothing is touched.
        std::fprintf(io.err, "%s\n", correction::runningMessages()[running].toUtf8().constData());
        for (const correction::SlotReport& r : correction::RefusedRun(statuses).reports) {
            reportSlot(io, r);
        }
        return kRefused;
    }

    const correction::CorrectionResult result = correction::CorrectSlots(
        transfer, giveAccount, statuses, ws.paths, [&io](const correction::SlotReport& r) { reportSlot(io, r); });
    return result.complete() ? kOk : kIncomplete;
}

struct CommandEntry {
    Command command;
    qsizetype minArgs;
    // The minimum and maximum count only the arguments after the command name, and run checks them
    // before calling the handler.
    qsizetype maxArgs; // -1: no upper bound
};

const std::map<QString, CommandEntry>& commands() {
    // Built once on first use. std::map keeps the names sorted, so help lists the commands in that
    // order.
    static const std::map<QString, CommandEntry> table = {
        {QStringLiteral("register-dump"),
         {{"register-dump FILE", "print the register's columns and visible rows", registerDump}, 1, 1}},
        {QStringLiteral("register-find"),
         {{"register-find FILE KEYFIELDS VALUE...",
           "locate a row by key fields (separated by ';') and one value per field, written as register-dump prints it",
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
        {QStringLiteral("cab"),
         {{"cab pack [--none] [--progress] ARCHIVE FILE... | cab list ARCHIVE | "
           "cab extract [--overwrite] [--progress] ARCHIVE DIR",
           "cabinet archives: pack files under their bare names (MSZIP, or stored with --none), list the entries "
           "(name, size, date and time), extract every entry (existing files kept unless --overwrite)",
           cabinet},
          1,
          -1}},
        {QStringLiteral("zip"),
         {{"zip create ARCHIVE FILE | zip extract ARCHIVE DIR",
           "single-file ZIP archives: create one holding FILE (deflated), or unpack every entry below DIR", zipCommand},
          3,
          3}},
        {QStringLiteral("package"),
         {{"package [--host H --port N --user U --password P] [--progress] send EXE SERVER_FOLDER | "
           "fetch SERVER_FILE [LOCAL_FOLDER] | list SERVER_FOLDER",
           "program packages (built-in account unless one is given): pack an executable into a cabinet and upload "
           "it (prints the server path); download a file and unpack a .cab (prints the local path); list a folder",
           package},
          2,
          -1}},
        {QStringLiteral("correct"),
         {{"correct [--register FILE] [--address A] [--host H --port N --user U --password P] [--progress]",
           "the main job without a window: download the register (built-in account unless one is given), "
           "refresh, replace every out-of-date executable as START does; one line per slot "
           "(slot, name, outcome); exit 2 when a program runs, 3 when the correction is incomplete",
           correct},
          0,
          -1}},
        {QStringLiteral("ftp"),
         {{"ftp --host HOST [--port N] --user USER [--password PASS] [--progress] "
           "get REMOTE LOCAL | put LOCAL REMOTE | size REMOTE | mkdir DIR | cwd DIR | ls DIR",
           "one FTP session (password also from KOREKTA_FTP_PASSWORD); --progress: the transfer's progress line on "
           "stderr",
           ftpCommand},
          2,
          -1}},
    };
    return table;
}

void printHelp(std::FILE* to) {
    std::fprintf(to, "usage: korekta-cli COMMAND [ARGUMENTS]\n\ncommands:\n");
    // Each entry is printed as its usage line followed by its summary, indented beneath it.
    for (const auto& [name, entry] : commands()) {
        std::fprintf(to, "  %s\n      %s\n", entry.command.usage, entry.command.summary);
    }
}

} // namespace

int run(const QStringList& args, std::FILE* out, std::FILE* err) {
    const Streams io{out, err};
    // With no arguments, help goes to err as a usage error; with --help or -h it goes to out with
    // kOk.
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
    // For example, zip create a has two arguments, below zip's minimum of three, so only the usage
    // line is printed.
    if (rest.size() < entry.minArgs || (entry.maxArgs >= 0 && rest.size() > entry.maxArgs)) {
        std::fprintf(err, "usage: korekta-cli %s\n", entry.command.usage);
        return kUsage;
    }
    try {
        const int status = entry.command.run(rest, io);
        // A negative status from a handler is shown the same way as a count mismatch.
        if (status < 0) {
            std::fprintf(err, "usage: korekta-cli %s\n", entry.command.usage);
            return kUsage;
        }
        return status;
    } catch (const Error& e) {
        // Messages may carry a server's words: no control character reaches the terminal raw.
        std::fprintf(err, "%s\n", text::escapeControls(e.message(), true).toUtf8().constData());
    } catch (const std::exception& e) {
        // Other exceptions print their what text unchanged.
        std::fprintf(err, "%s\n", e.what());
    }
    // Both catch branches fall through to this single failure status.
    return kFailed;
}

} // namespace korekta::cli
