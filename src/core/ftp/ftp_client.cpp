#include "core/ftp/ftp_client.h"

#include "core/ftp/ftp_errors.h"
#include "core/probes/probes.h"
#include "platform/files.h"
#include "platform/input_file.h"
#include "platform/tcp_socket.h"

#include <algorithm>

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

constexpr qsizetype kMaxListing = 64 * 1024 * 1024;

// A path or name with CR or LF would smuggle a second command onto the wire.
void checkArgument(const QString& text) {
    if (text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n'))) {
        throw Error(QStringLiteral("Invalid character in path."));
    }
}

// Blanks and control characters off both ends.
QByteArray stripped(const QByteArray& line) {
    qsizetype from = 0;
    qsizetype to = line.size();
    while (from < to && static_cast<unsigned char>(line[from]) <= 0x20) {
        ++from;
    }
    while (to > from && static_cast<unsigned char>(line[to - 1]) <= 0x20) {
        --to;
    }
    return line.mid(from, to - from);
}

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

QByteArray FtpClient::encode(const QString& text) const {
    return utf8_ ? text.toUtf8() : text.toLatin1();
}
QString FtpClient::decode(const QByteArray& bytes) const {
    return utf8_ ? QString::fromUtf8(bytes) : QString::fromLatin1(bytes);
}

void FtpClient::closeControl() {
    if (control_) {
        control_->close();
        control_.reset();
    }
    inbox_.clear();
}

// --- replies -------------------------------------------------------------------

QByteArray FtpClient::readLine(int timeoutMs) {
    for (;;) {
        const qsizetype lf = inbox_.indexOf('\n');
        if (lf >= 0) {
            if (lf > kMaxReplyLine) {
                throw FtpReplyTooLong();
            }
            QByteArray line = inbox_.left(lf);
            inbox_.remove(0, lf + 1);
            return line;
        }
        if (inbox_.size() > kMaxReplyLine) {
            throw FtpReplyTooLong();
        }
        char buffer[16 * 1024];
        int error = 0;
        const long n = control_->read(buffer, sizeof buffer, timeoutMs, error);
        if (n == 0) {
            closeControl();
            throw FtpConnectionClosed();
        }
        if (n < 0) {
            if (error != sockerr::kTimedOut) {
                closeControl();
            }
            throw FtpSocketError(error);
        }
        inbox_.append(buffer, n);
    }
}

FtpReply FtpClient::readReply(int timeoutMs) {
    requireConnected();
    const auto nextLine = [&] {
        for (;;) {
            QByteArray line = stripped(readLine(timeoutMs));
            if (!line.isEmpty()) {
                return line;
            }
        }
    };
    const QByteArray first = nextLine();
    FtpReply reply;
    const QByteArray code = first.left(3);
    bool numeric =
        code.size() == 3 && std::all_of(code.begin(), code.end(), [](char c) { return c >= '0' && c <= '9'; });
    reply.Code = numeric ? code.toInt() : 0;
    reply.Text << decode(first.mid(4));
    if (first.size() > 3 && first[3] == '-') {
        for (;;) {
            if (reply.Text.size() >= kMaxReplyLines) {
                throw FtpReplyTooLong();
            }
            const QByteArray line = nextLine();
            const bool last = line == code || (line.startsWith(code) && line.size() > 3 && line[3] == ' ');
            reply.Text << decode(line.startsWith(code) ? line.mid(4) : line);
            if (last) {
                break;
            }
        }
    }
    lastReply_ = reply;
    return reply;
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

void FtpClient::writeCommand(const QString& command) {
    checkArgument(command);
    requireConnected();
    const QByteArray line = encode(command) + "\r\n";
    int error = 0;
    if (!control_->writeAll(line.constData(), std::size_t(line.size()), IdleTimeoutMs, error)) {
        if (error != sockerr::kTimedOut) {
            closeControl();
        }
        throw FtpSocketError(error);
    }
}

int FtpClient::sendCommand(const QString& command, Codes accepted) {
    writeCommand(command);
    return checkReply(readReply(IdleTimeoutMs), accepted);
}

bool FtpClient::hasCapability(const QString& word) const {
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
    checkArgument(Username);
    checkArgument(Password);
    connectOnce(UseHOST);
}

void FtpClient::connectOnce(bool sendHost) {
    capabilities_.clear();
    canUseMls_ = false;
    utf8_ = false;
    serverDescription_.clear();
    systemDescription_.clear();
    utcOffsetMinutes_ = 0;
    listingLines_.clear();
    listing_.clear();
    listingParsed_ = false;

    int error = 0;
    const auto address = platform::resolveIpv4(Host.toStdString(), error);
    if (!address) {
        throw FtpSocketError(error);
    }
    control_ = platform::TcpSocket::connect(*address, Port, IdleTimeoutMs, error);
    if (!control_) {
        throw FtpSocketError(error);
    }
    // The greeting: a refused one closes the connection without QUIT.
    try {
        FtpReply greeting = readReply(IdleTimeoutMs);
        if (inClass(greeting.Code, 100)) {
            greeting = readReply(IdleTimeoutMs);
        }
        checkReply(greeting, {220});
        serverDescription_ = greeting.Text.value(0);
    } catch (...) {
        closeControl();
        throw;
    }
    try {
        // Whether the connection went away because of HOST: closed in order,
        // or reset or aborted by the peer.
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
        try {
            login();
        } catch (const Error& e) {
            // A server that refused HOST may hang up a moment later, after we
            // looked: the same as hanging up at once.
            if (!hostRefused || !isDrop(e) || control_) {
                throw;
            }
            connectOnce(false);
        }
    } catch (...) {
        Disconnect();
        throw;
    }
}

void FtpClient::login() {
    if (sendCommand(QStringLiteral("USER ") + Username, {230, 232, 331}) == 331) {
        if (sendCommand(QStringLiteral("PASS ") + Password, {230, 332}) == 332) {
            // The server wants an account, and none is configured.
            throw FtpReplyError(lastReply_.Code, lastReply_.Text);
        }
    }
    const int feat = sendCommand(QStringLiteral("FEAT"));
    if ((feat == 211 || feat == 221) && lastReply_.Text.size() >= 2) {
        capabilities_ = lastReply_.Text.mid(1, lastReply_.Text.size() - 2);
    }
    canUseMls_ = hasCapability(QStringLiteral("MLSD")) || hasCapability(QStringLiteral("MLST"));
    if (hasCapability(QStringLiteral("CLNT"))) {
        sendCommand(QStringLiteral("CLNT ") + ClientName);
    }
    if (hasCapability(QStringLiteral("UTF8"))) {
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
    sendCommand(QStringLiteral("CWD ") + folder, {200, 250, 257});
}

void FtpClient::MakeDir(const QString& folder) {
    BusyGuard guard(*this);
    sendCommand(QStringLiteral("MKD ") + folder, {257});
}

std::int64_t FtpClient::Size(const QString& remotePath) {
    BusyGuard guard(*this);
    checkArgument(remotePath);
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
    if (hasCapability(QStringLiteral("PRET"))) {
        sendCommand(QStringLiteral("PRET ") + transferCommand);
    }
    sendCommand(QStringLiteral("PASV"), {227});
    return pasvPort(lastReply_.Text.value(0));
}

std::unique_ptr<platform::TcpSocket> FtpClient::connectData(std::uint16_t port) {
    // Always the control connection's peer: a server must not steer our data
    // connection to another host.
    int error = 0;
    auto data = platform::TcpSocket::connect(control_->peerAddress(), port, IdleTimeoutMs, error,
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

void FtpClient::Get(const QString& remotePath, const QString& localPath, bool canOverwrite, bool resume) {
    BusyGuard guard(*this);
    (void)resume; // resumed transfers are not used
    checkArgument(remotePath);
    requireConnected();
    const std::string local = probes::nativePath(localPath);
    if (platform::fileExists(local)) {
        if (!canOverwrite) {
            throw Error(QStringLiteral("Destination file already exists."));
        }
        platform::deleteFile(local);
    }
    int error = 0;
    auto file = platform::OutputFile::createNew(local, error);
    if (!file) {
        throw fileError("create", localPath, error);
    }
    receive(QStringLiteral("RETR ") + remotePath, [&](const char* piece, std::size_t length) {
        if (!file->write(piece, length)) {
            throw Error(QStringLiteral("Cannot write file \"%1\".").arg(localPath));
        }
    });
    if (!file->close()) {
        throw Error(QStringLiteral("Cannot write file \"%1\".").arg(localPath));
    }
}

void FtpClient::Put(const QString& localPath, const QString& remotePath, bool append, std::int64_t startPosition) {
    BusyGuard guard(*this);
    (void)append; // appending and resuming are not used
    (void)startPosition;
    checkArgument(remotePath);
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
    checkReply(readReply(IdleTimeoutMs), {110, 125, 150});
    {
        beginWork(TWorkMode::wmWrite, size);
        struct EndWork {
            FtpClient* c;
            ~EndWork() { c->endWork(TWorkMode::wmWrite); }
        } endWork{this};
        // The file is read in larger blocks (fewer system calls); the socket
        // still gets pieces of at most 32768 bytes, each one counted.
        constexpr std::size_t kReadBlock = 8 * std::size_t(kPieceSize);
        std::unique_ptr<char[]> buffer(new char[kReadBlock]);
        bool gone = false;
        while (!gone) {
            const long n = file->read(buffer.get(), kReadBlock);
            if (n == 0) {
                break;
            }
            if (n < 0) {
                throw fileError("read", localPath, file->lastError());
            }
            for (long at = 0; at < n && !gone; at += kPieceSize) {
                const long piece = std::min<long>(kPieceSize, n - at);
                if (!data->writeAll(buffer.get() + at, std::size_t(piece), IdleTimeoutMs, error)) {
                    if (error != sockerr::kNotSocket) {
                        throw FtpSocketError(error);
                    }
                    gone = true; // the data socket is already gone
                    break;
                }
                doWork(TWorkMode::wmWrite, piece);
            }
        }
    }
    data->close();
    checkReply(readReply(IdleTimeoutMs), {226, 225, 250});
}

void FtpClient::receive(const QString& command, const std::function<void(const char*, std::size_t)>& sink) {
    auto data = connectData(enterPassive(command));
    const int code = sendCommand(command, {125, 150, 154, 450});
    if (code != 450) {
        beginWork(TWorkMode::wmRead, 0);
        struct EndWork {
            FtpClient* c;
            ~EndWork() { c->endWork(TWorkMode::wmRead); }
        } endWork{this};
        std::unique_ptr<char[]> buffer(new char[kPieceSize]);
        for (;;) {
            int error = 0;
            const long n = data->read(buffer.get(), std::size_t(kPieceSize), IdleTimeoutMs, error);
            if (n == 0) {
                break;
            }
            if (n < 0) {
                throw FtpSocketError(error);
            }
            sink(buffer.get(), std::size_t(n));
            doWork(TWorkMode::wmRead, n);
        }
    }
    data->close();
    if (inClass(code, 100) || inClass(code, 200)) {
        checkReply(readReply(IdleTimeoutMs), {226, 225, 250});
    }
}

QByteArray FtpClient::fetchToMemory(const QString& command) {
    QByteArray bytes;
    receive(command, [&bytes](const char* piece, std::size_t length) {
        if (bytes.size() + qsizetype(length) > kMaxListing) {
            throw Error(QStringLiteral("Listing too long."));
        }
        bytes.append(piece, qsizetype(length));
    });
    return bytes;
}

void FtpClient::List() {
    BusyGuard guard(*this);
    requireConnected();
    listingLines_.clear();
    listing_.clear();
    listingParsed_ = false;
    QByteArray bytes;
    if (UseMLIS && canUseMls_) {
        bytes = fetchToMemory(QStringLiteral("MLSD"));
        listingForm_ = ListingForm::Mlsd;
    } else {
        sendCommand(QStringLiteral("TYPE A"), {200});
        try {
            bytes = fetchToMemory(QStringLiteral("LIST"));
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
        listingForm_ = ListingForm::List;
    }
    for (QByteArray line : bytes.split('\n')) {
        if (line.endsWith('\r')) {
            line.chop(1);
        }
        if (!line.isEmpty()) {
            listingLines_.push_back(line);
        }
    }
}

const QList<FtpListItem>& FtpClient::DirectoryListing() {
    if (!listingParsed_) {
        if (listingForm_ == ListingForm::Mlsd) {
            listing_ = parseMlsd(listingLines_);
        } else {
            QStringList lines;
            for (const QByteArray& line : listingLines_) {
                lines << decode(line);
            }
            listing_ = parseList(lines);
        }
        listingParsed_ = true;
    }
    return listing_;
}

void FtpClient::Disconnect() {
    if (!control_) {
        return;
    }
    try {
        if (!control_->peerHasClosed()) {
            constexpr int kQuitWaitMs = 100;
            int error = 0;
            if (control_->writeAll("QUIT\r\n", 6, kQuitWaitMs, error) && control_->waitReadable(kQuitWaitMs)) {
                readReply(kQuitWaitMs);
            }
        }
    } catch (...) {
        // Leaving never fails.
    }
    closeControl();
}

} // namespace korekta::ftp
