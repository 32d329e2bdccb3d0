// korekta-cli: the program's own register reader (and later its FTP client
// and archive tools) for scripts. A thin layer: every command calls the code
// the program runs and prints what it returns.

#include "cli_commands.h"
#include "core/text/format_settings.h"

#include <QCoreApplication>
#include <QStringList>
#include <cstdio>

int main(int argc, char** argv) {
    korekta::text::applyProcessFormats();
    QCoreApplication application(argc, argv);
    QStringList args = QCoreApplication::arguments();
    args.removeFirst();
    return korekta::cli::run(args, stdout, stderr);
}
