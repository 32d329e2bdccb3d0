#include "core/ftp/ftp_client.h"

#include "core/ftp/ftp_errors.h"
#include "core/probes/probes.h"
#include "platform/files.h"
#include "platform/input_file.h"
#include "platform/tcp_socket.h"

#include <algorithm>
#include <chrono>

namespace korekta::ftp {

namespace sockerr = platform::sockerr;

FtpSocketError::FtpSocketError(int socketError)
    : Error(QStringLiteral("Socket Error # %1\r\n%2")
                .arg(QString::number(socketError), QString::fromStdString(platform::socketErrorText(socketError))),
            socketError) {}

// Refuses a second operation started from inside the work events of a
// running one, which would interleave two conversations on one connection.
class BusyGuard {
public:
    explicit BusyGuard(FtpClient& client) : client_(client) {
        if (client_.busy_) {
            throw Error(QStringLiteral("Another FTP operation is in progress."));
        }
        client_.busy_ = true;
    }
    ~BusyGuard() { client_.busy_ = false; }
    BusyGuard(const BusyGuard&) = delete;
    BusyGuard& operator=(const BusyGuard&) = delete;

private:
    FtpClient& client_;
};

namespace {

// A path or name with CR, LF or NUL would smuggle a second command onto the
// wire or be cut short.
void checkArgument(const QString& text) {
    if (text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n')) || text.contains(QChar(0))) {
        throw Error(QStringLiteral("Invalid character in path."));
    }
}

using Clock = std::chrono::steady_clock;

int msUntil(Clock::time_point end) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - Clock::now()).count();
    return left <= 0 ? 0 : int(std::min<long long>(left, 24LL * 3600 * 1000));
}

// The low-speed rule of a data transfer: at least kLowSpeedBytes must move
// within every span of the time limit; each time that many have moved, a
// new span starts.
class SpeedWatch {
public:
    explicit SpeedWatch(int limitMs) : limit_(limitMs) { restart(); }
    // How long the next wait may last; 0 once the span is over.
    int waitMs() const { return msUntil(end_); }
    void moved(std::int64_t bytes) {
        bytes_ += bytes;
        if (bytes_ >= FtpClient::kLowSpeedBytes) {
            restart();
        }
    }
    // Raises 10060 when the span is over with too little moved.
    void check() const {
        if (Clock::now() >= end_ && bytes_ < FtpClient::kLowSpeedBytes) {
            throw FtpSocketError(sockerr::kTimedOut);
        }
    }

private:
    void restart() {
        bytes_ = 0;
        end_ = Clock::now() + std::chrono::milliseconds(limit_);
    }

    int limit_;
    std::int64_t bytes_ = 0;
    Clock::time_point end_;
};

bool inClass(int code, int hundreds) {
    return code >= hundreds && code < hundreds + 100;
}

// The data port of a PASV reply's first text line; the host part is checked
// but not used: data connections always go to the control connection's peer.
std::uint16_t pasvPort(const QString& firstLine) {
    const QString line = firstLine.trimmed();
    const qsizetype open = line.indexOf(QLatin1Char('('));
    const qsizetype start = open >= 0 ? open + 1 : line.lastIndexOf(QLatin1Char(' ')) + 1;
    const qsizetype close = line.indexOf(QLatin1Char(')'), start);
    const QStringList parts = line.mid(start, close >= 0 ? close - start : -1).split(QLatin1Char(','));
    int numbers[6] = {};
    bool valid = parts.size() >= 6;
    for (int i = 0; valid && i < 6; ++i) {
        bool ok = false;
        numbers[i] = parts[i].trimmed().toInt(&ok);
        valid = ok && numbers[i] >= 0 && numbers[i] <= 255;
    }
    const int port = numbers[4] * 256 + numbers[5];
    if (!valid || port == 0) {
        throw Error(QStringLiteral("Malformed PASV reply: %1").arg(line));
    }
    return static_cast<std::uint16_t>(port);
}

} // namespace

// The moment by which a wait must be over.
class FtpClient::Deadline {
public:
    explicit Deadline(int ms) : end_(Clock::now() + std::chrono::milliseconds(ms)) {}
    int remainingMs() const { return msUntil(end_); }

private:
    Clock::time_point end_;
};

FtpClient::FtpClient() = default;
FtpClient::~FtpClient() {
    Disconnect();
}

bool FtpClient::Connected() const {
    return control_ != nullptr;
}

void FtpClient::requireConnected() const {
    if (!control_) {
        throw Error(QStringLiteral("Not connected."));
    }
}

void FtpClient::checkName(const QString& text) const {
    checkArgument(text);
    if (utf8_) {
        if (!text.isValidUtf16()) {
            throw FtpUnsendableName(QStringLiteral("The name \"%1\" is not valid text.").arg(text));
        }
        return;
    }
    for (const QChar c : text) {
        if (c.unicode() > 0xff) {
            throw FtpUnsendableName(QStringLiteral("The name \"%1\" cannot be sent: the server does not take UTF-8 "
                                                   "names and \"%2\" has no 8-bit code.")
                                        .arg(text, c.isSurrogate() ? QStringLiteral("\uFFFD") : QString(c)));
        }
    }
}

QByteArray FtpClient::encode(const QString& text) const {
    return utf8_ ? text.toUtf8() : text.toLatin1();
}

void FtpClient::closeControl() {
    if (control_) {
        control_->close();
        control_.reset();
    }
    reader_.clear();
}

// --- replies -------------------------------------------------------------------

FtpReply FtpClient::readReply(const Deadline& deadline) {
    requireConnected();
    try {
        for (;;) {
            if (std::optional<FtpReply> reply = reader_.next(utf8_)) {
                lastReply_ = std::move(*reply);
                return lastReply_;
            }
            const int waitMs = deadline.remainingMs();
            if (waitMs <= 0) {
                throw FtpSocketError(sockerr::kTimedOut);
            }
            char buffer[16 * 1024];
            int error = 0;
            const long n = control_->read(buffer, sizeof buffer, waitMs, error);
            if (n == 0) {
                throw FtpConnectionClosed();
            }
            if (n < 0) {
                throw FtpSocketError(error);
            }
            reader_.feed(buffer, n);
        }
    } catch (...) {
        // Whatever stays unread would be taken as the answer to a later command.
        closeControl();
        throw;
    }
}

FtpReply FtpClient::readReply() {
    return readReply(Deadline(TimeLimitMs));
}

int FtpClient::checkReply(const FtpReply& reply, Codes accepted) {
    const bool named = std::find(accepted.begin(), accepted.end(), reply.Code) != accepted.end();
    if (reply.Code == 421 && !named) {
        closeControl();
        throw FtpServiceNotAvailable(reply.Code, reply.Text);
    }
    if (accepted.size() > 0 && !named) {
        throw FtpReplyError(reply.Code, reply.Text);
    }
    return reply.Code;
}

void FtpClient::writeControl(const QByteArray& bytes, const Deadline& deadline) {
    const char* at = bytes.constData();
    std::size_t left = std::size_t(bytes.size());
    while (left > 0) {
        const int waitMs = deadline.remainingMs();
        int error = sockerr::kTimedOut;
        const long n = waitMs > 0 ? control_->write(at, left, waitMs, error) : -1;
        if (n < 0) {
            closeControl();
            throw FtpSocketError(error);
        }
        at += n;
        left -= std::size_t(n);
    }
}

void FtpClient::writeCommand(const QString& command) {
    checkArgument(command);
    requireConnected();
    if (reader_.hasPending()) {
        // The server said more than the last command called for: its next
        // words would pass for the answer to this one.
        const QString text = escapedReplyText(reader_.pendingText());
        closeControl();
        throw FtpUnexpectedReply(text);
    }
    writeControl(encode(command) + "\r\n", Deadline(TimeLimitMs));
}

int FtpClient::sendCommand(const QString& command, Codes accepted) {
    writeCommand(command);
    return checkReply(readReply(), accepted);
}

bool FtpClient::offers(const QString& word) const {
    for (const QString& line : capabilities_) {
        const QString cap = line.trimmed();
        if (cap.startsWith(word, Qt::CaseInsensitive) && (cap.size() == word.size() || cap.at(word.size()) == u' ')) {
            return true;
        }
    }
    return false;
}

// --- connect and login -----------------------------------------------------------

void FtpClient::Connect() {
    BusyGuard guard(*this);
    if (control_) {
        throw Error(QStringLiteral("Already connected."));
    }
    if (Host.isEmpty()) {
        throw Error(QStringLiteral("A Host is required"));
    }
    checkArgument(Host);
    // The login goes out in 8-bit text: a letter without an 8-bit code would
    // turn into another name or password.
    utf8_ = false;
    checkName(Username);
    checkArgument(Password);
    if (std::any_of(Password.begin(), Password.end(), [](QChar c) { return c.unicode() > 0xff; })) {
        throw FtpUnsendableName(QStringLiteral("The password cannot be sent: it has a letter without an 8-bit code."));
    }
    connectOnce(UseHOST);
}

void FtpClient::connectOnce(bool sendHost) {
    capabilities_.clear();
    canUseMls_ = false;
    utf8_ = false;
    serverDescription_.clear();
    systemDescription_.clear();
    utcOffsetMinutes_ = 0;
    listing_.clear();
    listingError_.clear();

    int error = 0;
    const auto address = platform::resolveIpv4(Host.toStdString(), error);
    if (!address) {
        throw FtpSocketError(error);
    }
    // The connection and the greeting share one time limit.
    const Deadline greeted(TimeLimitMs);
    control_ = platform::TcpSocket::connect(*address, Port, std::max(1, greeted.remainingMs()), error);
    if (!control_) {
        throw FtpSocketError(error);
    }
    // The greeting: a refused one closes the connection without QUIT.
    try {
        FtpReply greeting = readReply(greeted);
        if (inClass(greeting.Code, 100)) {
            greeting = readReply(greeted);
        }
        checkReply(greeting, {220});
        serverDescription_ = greeting.Text.value(0);
    } catch (...) {
        closeControl();
        throw;
    }
    try {
        // Whether the connection went away: closed in order, or reset or
        // aborted by the peer.
        const auto isDrop = [](const Error& e) {
            return dynamic_cast<const FtpConnectionClosed*>(&e) != nullptr ||
                   (dynamic_cast<const FtpSocketError*>(&e) != nullptr &&
                    (e.code() == sockerr::kConnectionAborted || e.code() == sockerr::kConnectionReset));
        };
        bool hostRefused = false;
        if (sendHost) {
            bool dropped = false;
            try {
                const int code = sendCommand(QStringLiteral("HOST ") + Host);
                hostRefused = code != 220;
                dropped = hostRefused && control_->peerHasClosed();
            } catch (const Error& e) {
                if (!isDrop(e)) {
                    throw;
                }
                dropped = true;
            }
            if (dropped) {
                // The server does not take HOST and hung up: once more without it.
                closeControl();
                connectOnce(false);
                return;
            }
        }
        int userReply = 0;
        try {
            userReply = sendCommand(QStringLiteral("USER ") + Username, {230, 232, 331});
        } catch (const Error& e) {
            // A server that refused HOST may hang up a moment later, after we
            // looked: the same as hanging up at once, as long as USER went
            // unanswered. A drop after that is an error: the password is
            // never sent twice.
            if (!hostRefused || !isDrop(e)) {
                throw;
            }
            connectOnce(false);
            return;
        }
        finishLogin(userReply);
    } catch (...) {
        Disconnect();
        throw;
    }
}

void FtpClient::finishLogin(int userReply) {
    if (userReply == 331) {
        if (sendCommand(QStringLiteral("PASS ") + Password, {230, 332}) == 332) {
            // The server wants an account, and none is configured.
            throw FtpReplyError(lastReply_.Code, lastReply_.Text);
        }
    }
    const int feat = sendCommand(QStringLiteral("FEAT"));
    if ((feat == 211 || feat == 221) && lastReply_.Text.size() >= 2) {
        capabilities_ = lastReply_.Text.mid(1, lastReply_.Text.size() - 2);
    }
    canUseMls_ = offers(QStringLiteral("MLSD")) || offers(QStringLiteral("MLST"));
    if (offers(QStringLiteral("CLNT"))) {
        sendCommand(QStringLiteral("CLNT ") + ClientName);
    }
    if (offers(QStringLiteral("UTF8"))) {
        if (inClass(sendCommand(QStringLiteral("OPTS UTF8 ON")), 200)) {
            utf8_ = true;
        } else {
            sendCommand(QStringLiteral("OPTS UTF-8 NLST"));
            // A server that lists UTF8 takes UTF-8 names (RFC 2640) even when it
            // refuses both OPTS forms; 8-bit text would turn every letter past
            // U+00FF into "?" and name another file.
            utf8_ = true;
        }
    }
    sendCommand(QStringLiteral("TYPE I"), {200});
    const int syst = sendCommand(QStringLiteral("SYST"));
    systemDescription_ = syst == 500 ? QStringLiteral("Unknown") : lastReply_.Text.value(0);

    bool zone = false;
    for (const char* server : {"Serv-U ", "BPFTP Server ", "TitanFTP server ", "Titan FTP Server "}) {
        zone = zone || serverDescription_.startsWith(QLatin1String(server), Qt::CaseInsensitive);
    }
    for (const QString& line : capabilities_) {
        const QString cap = line.trimmed();
        if (cap.section(QLatin1Char(' '), 0, 0).compare(QLatin1String("SITE"), Qt::CaseInsensitive) == 0) {
            for (const QString& parameter : cap.section(QLatin1Char(' '), 1).split(QLatin1Char(';'))) {
                zone = zone || parameter.trimmed().compare(QLatin1String("ZONE"), Qt::CaseInsensitive) == 0;
            }
        }
    }
    if (zone && sendCommand(QStringLiteral("SITE ZONE")) == 210) {
        bool ok = false;
        const int offset = lastReply_.Text.value(0).section(QLatin1Char(' '), -1).toInt(&ok);
        utcOffsetMinutes_ = ok ? offset : 0;
    }
    sendCommand(QStringLiteral("TYPE I"), {200});
}

// --- commands ----------------------------------------------------------------------

void FtpClient::ChangeDir(const QString& folder) {
    BusyGuard guard(*this);
    checkName(folder);
    sendCommand(QStringLiteral("CWD ") + folder, {200, 250, 257});
}

void FtpClient::MakeDir(const QString& folder) {
    BusyGuard guard(*this);
    checkName(folder);
    sendCommand(QStringLiteral("MKD ") + folder, {257});
}

std::int64_t FtpClient::Size(const QString& remotePath) {
    BusyGuard guard(*this);
    checkName(remotePath);
    const bool switchType = TransferType != ftp::TransferType::ftBinary;
    if (switchType) {
        sendCommand(QStringLiteral("TYPE I"), {200});
    }
    const int code = sendCommand(QStringLiteral("SIZE ") + remotePath);
    const QStringList text = lastReply_.Text;
    if (switchType) {
        sendCommand(QStringLiteral("TYPE A"), {200});
    }
    if (code != 213) {
        return -1;
    }
    QString value = text.join(QString()).trimmed();
    const qsizetype blank = value.indexOf(QLatin1Char(' '));
    if (blank >= 0) {
        value = value.mid(blank + 1);
    }
    bool ok = false;
    const qint64 size = value.toLongLong(&ok);
    return ok ? size : -1;
}

std::uint16_t FtpClient::enterPassive(const QString& transferCommand) {
    if (offers(QStringLiteral("PRET"))) {
        sendCommand(QStringLiteral("PRET ") + transferCommand);
    }
    sendCommand(QStringLiteral("PASV"), {227});
    return pasvPort(lastReply_.Text.value(0));
}

std::unique_ptr<platform::TcpSocket> FtpClient::connectData(std::uint16_t port) {
    // Always the control connection's peer: a server must not steer our data
    // connection to another host.
    int error = 0;
    auto data = platform::TcpSocket::connect(control_->peerAddress(), port, TimeLimitMs, error,
                                             platform::TcpSocket::Traffic::Bulk);
    if (!data) {
        throw FtpSocketError(error);
    }
    return data;
}

void FtpClient::beginWork(TWorkMode mode, std::int64_t total) {
    WorkCounter& w = work_[int(mode)];
    if (++w.level == 1) {
        w.total = total;
        w.count = 0;
        if (OnWorkBegin) {
            OnWorkBegin(mode, total);
        }
    }
}

void FtpClient::doWork(TWorkMode mode, std::int64_t count) {
    WorkCounter& w = work_[int(mode)];
    if (w.level >= 1) {
        w.count += count;
        if (OnWork) {
            OnWork(mode, w.count);
        }
    }
}

void FtpClient::endWork(TWorkMode mode) {
    WorkCounter& w = work_[int(mode)];
    if (w.level == 1 && OnWorkEnd) {
        OnWorkEnd(mode);
    }
    w.level = std::max(0, w.level - 1);
}

void FtpClient::Get(const QString& remotePath, const QString& localPath, bool canOverwrite, bool resume,
                    std::int64_t expectedSize) {
    BusyGuard guard(*this);
    (void)resume; // resumed transfers are not used
    checkName(remotePath);
    requireConnected();
    const std::string local = probes::nativePath(localPath);
    const bool replacing = platform::fileExists(local);
    if (replacing && !canOverwrite) {
        throw Error(QStringLiteral("Destination file already exists."));
    }
    // A file being replaced keeps its bytes until the new ones are complete.
    const std::string target = replacing ? local + ".part" : local;
    int error = 0;
    auto file = platform::OutputFile::createNew(target, error);
    if (!file) {
        throw fileError("create", QString::fromStdString(target), error);
    }
    try {
        receive(
            QStringLiteral("RETR ") + remotePath,
            [&](const char* piece, std::size_t length) {
                if (!file->write(piece, length)) {
                    throw fileError("write", localPath, platform::lastFileError());
                }
            },
            expectedSize, remotePath);
        if (!file->close()) {
            throw fileError("write", localPath, platform::lastFileError());
        }
        if (replacing && !platform::renameFile(target, local)) {
            throw fileError("replace", localPath, platform::lastFileError());
        }
    } catch (...) {
        file.reset();
        platform::deleteFile(target);
        throw;
    }
}

void FtpClient::Put(const QString& localPath, const QString& remotePath, bool append, std::int64_t startPosition) {
    BusyGuard guard(*this);
    (void)append; // appending and resuming are not used
    (void)startPosition;
    checkName(remotePath);
    requireConnected();
    const std::string local = probes::nativePath(localPath);
    int error = 0;
    const auto file = platform::InputFile::open(local, error);
    if (!file) {
        throw fileError("open", localPath, error);
    }
    const std::int64_t size = std::int64_t(platform::fileSize(local).value_or(0));
    const QString command = QStringLiteral("STOR ") + remotePath;
    const std::uint16_t port = enterPassive(command);
    writeCommand(command); // the reply is read once the data connection is open
    auto data = connectData(port);
    checkReply(readReply(), {110, 125, 150});
    try {
        beginWork(TWorkMode::wmWrite, size);
        struct EndWork {
            FtpClient* c;
            ~EndWork() { c->endWork(TWorkMode::wmWrite); }
        } endWork{this};
        // The file is read in larger blocks (fewer system calls); the socket
        // still gets pieces of at most 32768 bytes, each one counted.
        constexpr std::size_t kReadBlock = 8 * std::size_t(kPieceSize);
        std::unique_ptr<char[]> buffer(new char[kReadBlock]);
        SpeedWatch watch(TimeLimitMs);
        bool gone = false;
        while (!gone) {
            const long n = file->read(buffer.get(), kReadBlock);
            if (n == 0) {
                break;
            }
            if (n < 0) {
                throw fileError("read", localPath, file->lastError());
            }
            for (long at = 0; at < n && !gone;) {
                const long piece = std::min<long>(kPieceSize, n - at);
                watch.check();
                const long sent =
                    data->write(buffer.get() + at, std::size_t(piece), std::max(1, watch.waitMs()), error);
                if (sent < 0) {
                    if (error == sockerr::kNotSocket) {
                        gone = true; // the data socket is already gone
                        break;
                    }
                    if (error == sockerr::kTimedOut) {
                        watch.check();
                        continue;
                    }
                    throw FtpSocketError(error);
                }
                watch.moved(sent);
                at += sent;
                doWork(TWorkMode::wmWrite, sent);
            }
        }
    } catch (...) {
        // The server's answer to STOR is still to come: the session is out of step.
        closeControl();
        throw;
    }
    data->close();
    checkReply(readReply(), {226, 225, 250});
}

void FtpClient::receive(const QString& command, const std::function<void(const char*, std::size_t)>& sink,
                        std::int64_t expectedSize, const QString& remotePath) {
    auto data = connectData(enterPassive(command));
    const int code = sendCommand(command, {125, 150, 154, 450});
    std::int64_t received = 0;
    if (code != 450) {
        try {
            beginWork(TWorkMode::wmRead, 0);
            struct EndWork {
                FtpClient* c;
                ~EndWork() { c->endWork(TWorkMode::wmRead); }
            } endWork{this};
            std::unique_ptr<char[]> buffer(new char[kPieceSize]);
            SpeedWatch watch(TimeLimitMs);
            for (;;) {
                // With a known size, one byte past it is enough to tell.
                const std::int64_t room = expectedSize >= 0 ? expectedSize + 1 - received : kPieceSize;
                int error = 0;
                watch.check();
                const long n = data->read(buffer.get(), std::size_t(std::min<std::int64_t>(kPieceSize, room)),
                                          std::max(1, watch.waitMs()), error);
                if (n == 0) {
                    break;
                }
                if (n < 0) {
                    if (error == sockerr::kTimedOut) {
                        watch.check();
                        continue;
                    }
                    throw FtpSocketError(error);
                }
                watch.moved(n);
                received += n;
                if (expectedSize >= 0 && received > expectedSize) {
                    throw FtpIncompleteDownload(
                        QStringLiteral("Download of \"%1\" went past the %2 bytes the server reported (%3 bytes read).")
                            .arg(remotePath)
                            .arg(expectedSize)
                            .arg(received));
                }
                sink(buffer.get(), std::size_t(n));
                doWork(TWorkMode::wmRead, n);
            }
        } catch (...) {
            // The server's final answer is still to come: the session is out of step.
            closeControl();
            throw;
        }
    }
    data->close();
    if (inClass(code, 100) || inClass(code, 200)) {
        checkReply(readReply(), {226, 225, 250});
    }
    if (expectedSize >= 0 && received != expectedSize) {
        throw FtpIncompleteDownload(
            QStringLiteral("Download of \"%1\" ended after %2 of the %3 bytes the server reported.")
                .arg(remotePath)
                .arg(received)
                .arg(expectedSize));
    }
}

void FtpClient::List() {
    BusyGuard guard(*this);
    requireConnected();
    listing_.clear();
    listingError_.clear();
    const bool mlsd = UseMLIS && canUseMls_;
    ListingBuilder builder(mlsd ? ListingForm::Mlsd : ListingForm::List, utf8_);
    const auto sink = [&builder](const char* piece, std::size_t length) { builder.feed(piece, qsizetype(length)); };
    if (mlsd) {
        receive(QStringLiteral("MLSD"), sink);
    } else {
        sendCommand(QStringLiteral("TYPE A"), {200});
        try {
            receive(QStringLiteral("LIST"), sink);
        } catch (...) {
            if (control_) {
                try {
                    sendCommand(QStringLiteral("TYPE I"), {200});
                } catch (...) {
                    // The listing's own error is the one to report.
                }
            }
            throw;
        }
        sendCommand(QStringLiteral("TYPE I"), {200});
    }
    builder.finish();
    listing_ = builder.takeItems();
    listingError_ = builder.error();
}

const QList<FtpListItem>& FtpClient::DirectoryListing() {
    if (!listingError_.isEmpty()) {
        throw FtpUnreadableListing();
    }
    return listing_;
}

void FtpClient::Disconnect() {
    if (!control_) {
        return;
    }
    try {
        if (!control_->peerHasClosed()) {
            // 100 ms in all for QUIT and its answer, whatever the server sends.
            const Deadline quit(100);
            writeControl("QUIT\r\n", quit);
            readReply(quit);
        }
    } catch (...) {
        // Leaving never fails.
    }
    closeControl();
}

} // namespace korekta::ftp
