/*
 * Runs the modal folder listing window. Run_Modul opens a session, fills the list and shows the
 * dialog. A double click records the picked path and accepts. A scope guard closes the session on
 * every exit.
 */
#include "ui/upgrade/ftp_file_list_window.h"

#include "ui/dialogs/error_boundary.h"
#include "ui/dialogs/window_placement.h"

#include <QListWidget>
#include <QShowEvent>

namespace korekta::upgrade {
namespace {

// Ends the session whichever way the modal show ends.
class SessionScope {
public:
    explicit SessionScope(FolderListSession& session) : session_(session) {}
    // Runs on a normal return and also when open, names or exec throws.
    ~SessionScope() { session_.close(); }
    SessionScope(const SessionScope&) = delete;
    SessionScope& operator=(const SessionScope&) = delete;

private:
    FolderListSession& session_;
};

} // namespace

TUpgFFtpL::TUpgFFtpL(QString hostUserKey, QString passwordKey, QWidget* parent)
    : QDialog(parent), session_(std::move(hostUserKey), std::move(passwordKey)) {
    setObjectName(QStringLiteral("UpgFFtpL"));
    dialogs::styleProgressWindow(*this, QStringLiteral("UpgFFtpL*"), 169, 268);
    setModal(true);
    LBx = new QListWidget(this);
    LBx->setObjectName(QStringLiteral("LBx"));
    LBx->setGeometry(0, 0, 169, 239);
    connect(LBx, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) { dialogs::guarded([this, item] { pick(item->text()); }); });
}

TUpgFFtpL::~TUpgFFtpL() = default;

void TUpgFFtpL::Run_Modul(const QString& FldFtp, const QString& FHst, const QString& FUsr, const QString& FPss) {
    // Clears the previous run's list and pick, so a close without a pick leaves ChosenPath empty.
    LBx->clear();
    ChosenPath.clear();
    Folder = FolderListSession::listedFolder(FldFtp);
    // Created before open, so a failing open still gets its close.
    SessionScope scope(session_);
    session_.open(FHst, FUsr, FPss);
    LBx->addItems(session_.names(Folder));
    dialogs::centreOnScreen(*this);
    exec();
}

void TUpgFFtpL::pick(const QString& name) {
    // For example, Folder "//Upgrade/" and name "Ramplo.cab" give "//Upgrade/Ramplo.cab".
    ChosenPath = Folder + name;
    accept();
}

} // namespace korekta::upgrade
