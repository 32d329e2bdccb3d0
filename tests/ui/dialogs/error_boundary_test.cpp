/*
 * Checks that dialogs::guarded turns whatever its callable throws into one ErrorReport, and that
 * the Qt event loop keeps handling events after a guarded handler throws. The RecordingPresenter
 * built first in each test receives the reports.
 */
#include "core/text/errors.h"
#include "support/recorders.h"
#include "ui/dialogs/error_boundary.h"

#include <QCoreApplication>
#include <QTimer>
#include <gtest/gtest.h>
#include <stdexcept>

using namespace korekta;
using Entry = test::RecordingPresenter::Entry;

TEST(ErrorBoundary, ReportsEachKindOfFailure) {
    test::RecordingPresenter presenter;
    // An Error, a std::exception and a thrown int each give one report, with the message or a
    // fixed text, in the order they were thrown.
    dialogs::guarded([] { throw Error(QStringLiteral("Brak rejestru"), 712); });
    dialogs::guarded([] { throw std::runtime_error("plain failure"); });
    dialogs::guarded([] { throw 42; });
    // A callable that returns normally adds no entry, so three entries are expected, not four.
    dialogs::guarded([] {});
    const std::vector<Entry> expected = {
        {text::MessageKind::ErrorReport, QStringLiteral("Brak rejestru")},
        {text::MessageKind::ErrorReport, QStringLiteral("plain failure")},
        {text::MessageKind::ErrorReport, QStringLiteral("Unknown exception")},
    };
    EXPECT_EQ(presenter.entries, expected);
}

TEST(ErrorBoundary, TheLoopHandlesTheNextEventAfterAFailure) {
    test::RecordingPresenter presenter;
    int handled = 0;
    QTimer failing;
    failing.setSingleShot(true);
    QObject::connect(&failing, &QTimer::timeout, [&] {
        dialogs::guarded([&] {
            ++handled;
            throw RangeError(QStringLiteral("Tones: Freq > 20000"));
        });
    });
    QTimer next;
    next.setSingleShot(true);
    QObject::connect(&next, &QTimer::timeout, [&] {
        dialogs::guarded([&] {
            ++handled;
            QCoreApplication::exit(0);
        });
    });
    // The failing handler fires first at 0 ms. The second handler at 20 ms can only run if the
    // exception did not leave the loop, and it is also the one that ends exec.
    failing.start(0);
    next.start(20);
    EXPECT_EQ(QCoreApplication::exec(), 0);
    // Both handlers ran, and only the throw was reported.
    EXPECT_EQ(handled, 2);
    ASSERT_EQ(presenter.entries.size(), 1u);
    EXPECT_EQ(presenter.entries[0].text, QStringLiteral("Tones: Freq > 20000"));
}
