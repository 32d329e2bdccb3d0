#pragma once

// The FTP client: one control connection, passive binary data connections,
// the login sequence and the few commands the program's operations use.

#include "core/ftp/ftp_listing.h"
#include "core/ftp/reply_reader.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>

namespace korekta::platform {
class TcpSocket;
}

namespace korekta::ftp {

enum class TWorkMode { wmRead, wmWrite };
enum class TransferType { ftASCII, ftBinary };

class FtpClient {
public:
    FtpClient();
    ~FtpClient();
    FtpClient(const FtpClient&) = delete;
    FtpClient& operator=(const FtpClient&) = delete;

    // Settings.
    QString Host;
    std::uint16_t Port = 21;
    QString Username;
    QString Password;
    bool Passive = true;
    ftp::TransferType TransferType = ftp::TransferType::ftBinary;
    bool UseHOST = true;
    bool UseMLIS = true;
    // A stalled or trickling server must not hang the operator's window: the
    // connection and the greeting, each command's line and each reply must be
    // complete within this long, and a data transfer must move at least
    // kLowSpeedBytes in every such span; otherwise the operation fails with
    // socket error 10060 and the session is closed.
    int TimeLimitMs = 60000;
    static constexpr std::int64_t kLowSpeedBytes = 1024;
    QString ClientName = QStringLiteral("korekta 1.0");

    // Work events of the data transfers.
    std::function<void(TWorkMode, std::int64_t)> OnWorkBegin;
    std::function<void(TWorkMode, std::int64_t)> OnWork;
    std::function<void(TWorkMode)> OnWorkEnd;

    // Connects and logs in; raises "Already connected." or "A Host is required".
    void Connect();
    bool Connected() const;
    void ChangeDir(const QString& folder);
    void MakeDir(const QString& folder);
    // The remote file's size, -1 when the server gives none.
    std::int64_t Size(const QString& remotePath);
    // With `expectedSize` at 0 or above (the size the server reported), a
    // download that ends with another byte count fails, and reading stops one
    // byte past it. A failed download leaves no file at `localPath`; a file
    // that is overwritten is replaced only by a complete download.
    void Get(const QString& remotePath, const QString& localPath, bool canOverwrite = false, bool resume = false,
             std::int64_t expectedSize = -1);
    void Put(const QString& localPath, const QString& remotePath, bool append = false, std::int64_t startPosition = -1);
    // Fetches the detailed listing of the current folder.
    void List();
    // The entries of the latest listing.
    const QList<FtpListItem>& DirectoryListing();
    // QUIT when still connected, waiting at most 100 ms in all for its
    // answer, then closes; never raises.
    void Disconnect();
    // Whether the server's capabilities (FEAT) name `word`.
    bool offers(const QString& word) const;

    // Session state.
    const FtpReply& LastReply() const { return lastReply_; }
    const QString& ServerDescription() const { return serverDescription_; }
    const QString& SystemDescription() const { return systemDescription_; }
    const QStringList& Capabilities() const { return capabilities_; }
    bool CanUseMLS() const { return canUseMls_; }
    bool UsesUtf8() const { return utf8_; }
    std::int32_t ServerUtcOffsetMinutes() const { return utcOffsetMinutes_; }

    static constexpr qsizetype kPieceSize = 32768;

private:
    using Codes = std::initializer_list<int>;
    class Deadline;

    void connectOnce(bool sendHost);
    void closeControl();
    void finishLogin(int userReply);
    // Refuses a name or path the session cannot send as it stands.
    void checkName(const QString& text) const;
    QByteArray encode(const QString& text) const;
    FtpReply readReply(const Deadline& deadline);
    FtpReply readReply();
    int checkReply(const FtpReply& reply, Codes accepted);
    int sendCommand(const QString& command, Codes accepted = {});
    void writeCommand(const QString& command);
    void writeControl(const QByteArray& bytes, const Deadline& deadline);
    // PRET (where offered) and PASV for a transfer command; the data port.
    std::uint16_t enterPassive(const QString& transferCommand);
    // The data connection to the control connection's peer at `port`.
    std::unique_ptr<platform::TcpSocket> connectData(std::uint16_t port);
    // Opens the data connection, sends `command` and hands every piece of
    // data that arrives to `sink`, counting it as read work; then the final
    // reply. With `expectedSize` at 0 or above, another byte count fails
    // (naming `remotePath`). Any failure but a refused command closes the session.
    void receive(const QString& command, const std::function<void(const char*, std::size_t)>& sink,
                 std::int64_t expectedSize = -1, const QString& remotePath = QString());
    void beginWork(TWorkMode mode, std::int64_t total);
    void doWork(TWorkMode mode, std::int64_t count);
    void endWork(TWorkMode mode);
    void requireConnected() const;

    struct WorkCounter {
        int level = 0;
        std::int64_t total = 0;
        std::int64_t count = 0;
    };

    std::unique_ptr<platform::TcpSocket> control_;
    ReplyReader reader_;
    FtpReply lastReply_;
    QString serverDescription_;
    QString systemDescription_;
    QStringList capabilities_;
    bool canUseMls_ = false;
    bool utf8_ = false;
    std::int32_t utcOffsetMinutes_ = 0;
    QList<FtpListItem> listing_;
    QString listingError_;
    WorkCounter work_[2];
    bool busy_ = false;
    friend class BusyGuard;
};

} // namespace korekta::ftp
