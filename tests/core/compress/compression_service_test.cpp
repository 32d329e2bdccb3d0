// The compression service without a window: what it shows, in order, and
// what it tells the operator.

#include "core/compress/cabinet_format.h"
#include "core/compress/compression_service.h"
#include "support/recorders.h"
#include "support/test_files.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace korekta;
using namespace korekta::compress;
using test::readFile;
using test::writeFile;

namespace {

// Drives CompressionService against a RecordingView that keeps each text it is given, each bar
// value, and every show and close call, so the tests can see what the operator would see without a
// window. The view goes to the service's constructor. The tests then call CCompres to pack files
// into a cabinet and DCompres to unpack one. Afterwards they read the view, the service's PlkCCmp
// and CCompr, the recording presenter's entries and the instant ticks' sleep total. The view's
// state carries over between calls within one test, so each check sees the values left by the
// latest call.
class RecordingView final : public CompressionView {
public:
    void showCompression() override {
        shown = true;
        calls.push_back("show");
    }
    void closeCompression() override {
        shown = false;
        calls.push_back("close");
    }
    void setEntryText(const QString& text) override { entry = text; }
    void setRatioText(const QString& text) override { ratio = text; }
    void setBarMaximum(std::int32_t value) override { maximum = value; }
    void setBarPosition(std::int32_t value) override { position = value; }
    void processPendingEvents() override {}

    bool shown = false;
    std::vector<std::string> calls;
    QString entry;
    QString ratio;
    std::int32_t maximum = 0;
    std::int32_t position = 0;
};

} // namespace

// percentOf rounds halves to the even neighbour, clamps its result to 0..100 and treats a zero
// total as complete; 1 of 8 is 12.5 and gives 12, and 3 of 8 is 37.5 and gives 38.
TEST(CompressionService, Percentages) {
    EXPECT_EQ(percentOf(1, 8), 12); // 12.5 to the even neighbour
    EXPECT_EQ(percentOf(3, 8), 38); // 37.5
    EXPECT_EQ(percentOf(-5, 10), 0);
    EXPECT_EQ(percentOf(15, 10), 100);
    EXPECT_EQ(percentOf(0, 0), 100); // nothing to do is all done
}

TEST(CompressionService, PackingShowsItsRatio) {
    QTemporaryDir dir;
    test::RecordingPresenter presenter;
    test::InstantTicks ticks;
    RecordingView view;
    CompressionService service(view);
    const QString source = dir.filePath(QStringLiteral("Ramplo.exe"));
    writeFile(source, QByteArray(100000, 'r'));
    struct Case {
        const char* target;
        const char* written;
    };
    // A target with no dot gets ".cab" added. A target with any dot, even a bare trailing one, is
    // written under exactly that name, and PlkCCmp reports the name actually written.
    const Case cases[] = {{"Ramplo", "Ramplo.cab"}, {"Ramplo.", "Ramplo."}, {"Ramplo.pak", "Ramplo.pak"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        service.CCompres({source}, dir.filePath(QLatin1String(c.target)));
        EXPECT_EQ(service.PlkCCmp, dir.filePath(QLatin1String(c.written)));
        EXPECT_TRUE(QFile::exists(dir.filePath(QLatin1String(c.written))));
    }
    // calls gathers entries across all three packs, so only its ends are fixed: the first pack
    // opens the view and the last one closes it.
    EXPECT_EQ(view.calls.front(), "show");
    EXPECT_EQ(view.calls.back(), "close");
    // The bar's maximum is the total input size and its position ends there, 100000 for the single
    // 100000-byte source.
    EXPECT_EQ(view.maximum, 100000);
    EXPECT_EQ(view.position, 100000);
    // The ratio shown is the saving: 100 minus the compressed size as a percent of the input, so a
    // 1000-byte cabinet gives percentOf 1 and shows "Wsp.: 99%".
    const int ratio = 100 - percentOf(service.CCompr.CompressedFileSize(), 100000);
    EXPECT_EQ(view.ratio, QStringLiteral("Wsp.: %1%").arg(ratio));
    // The entry line begins with the index 0, the full source path and a space; what follows is
    // not checked.
    EXPECT_TRUE(view.entry.startsWith(QStringLiteral("0: ") + source + QLatin1Char(' '))) << view.entry.toStdString();
    // A missing only file: "Błędy".
    service.CCompres({dir.filePath(QStringLiteral("missing.exe"))}, dir.filePath(QStringLiteral("m.cab")));
    EXPECT_EQ(view.ratio, QStringLiteral("Błędy"));
    // A failed pack reports only through the view's ratio line and sends nothing to the presenter.
    EXPECT_TRUE(presenter.entries.empty());
}

TEST(CompressionService, UnpackingTellsWhatItKept) {
    QTemporaryDir dir;
    test::RecordingPresenter presenter;
    test::InstantTicks ticks;
    RecordingView view;
    CompressionService service(view);
    writeFile(dir.filePath(QStringLiteral("in/a.exe")), QByteArray(100000, 'a'));
    writeFile(dir.filePath(QStringLiteral("in/b.dll")), QByteArray(60000, 'b'));
    const QString cabinet = dir.filePath(QStringLiteral("pack.cab"));
    // Two inputs of 100000 and 60000 bytes make the cabinet that every step below unpacks.
    service.CCompres({dir.filePath(QStringLiteral("in/a.exe")), dir.filePath(QStringLiteral("in/b.dll"))}, cabinet);
    const QString out = dir.filePath(QStringLiteral("out"));
    QDir().mkpath(out);
    QString first;
    // first receives the first entry's name, a.exe, without its folder.
    service.DCompres(cabinet, out, first);
    EXPECT_EQ(first, QStringLiteral("a.exe"));
    // The summary counts the entries and their total size, 100000 + 60000 = 160000. The entry line
    // shows the last index 1, that entry's own size and the running total.
    EXPECT_EQ(view.ratio, QStringLiteral("2 plików (160000 bajtów"));
    EXPECT_EQ(view.entry, QStringLiteral("1: b.dll 60000 160000"));
    // With InstantTicks no real time passes, but the service still asks for at least 1000 of sleep
    // before the view closes.
    EXPECT_GE(ticks.slept, 1000u);
    EXPECT_FALSE(view.shown);
    EXPECT_TRUE(presenter.entries.empty());
    // Again: both files exist and stay as they are.
    writeFile(out + QStringLiteral("/a.exe"), "mine");
    service.DCompres(cabinet, out, first);
    // Each entry already present in out adds one presenter message, in cabinet order, and the
    // existing file keeps its own content.
    ASSERT_EQ(presenter.entries.size(), 2u);
    EXPECT_TRUE(presenter.entries[0].text.endsWith(QStringLiteral("a.exe już istnieje")));
    EXPECT_TRUE(presenter.entries[1].text.endsWith(QStringLiteral("b.dll już istnieje")));
    EXPECT_EQ(readFile(out + QStringLiteral("/a.exe")), QByteArray("mine"));

    // A multi-part cabinet: the error leaves at once, the window stays, the name is not set.
    QByteArray bytes = readFile(cabinet);
    // Setting the header's cabinet index to 1 makes DCompres throw ECabError before it closes the
    // view or writes the out-name.
    bytes[int(cab::kHeaderCabinetIndex)] = 1;
    writeFile(cabinet, bytes);
    QString untouched = QStringLiteral("before");
    EXPECT_THROW(service.DCompres(cabinet, out, untouched), ECabError);
    EXPECT_TRUE(view.shown);
    EXPECT_EQ(untouched, QStringLiteral("before"));
    // Not a cabinet: the name is left as it was.
    const QString plain = dir.filePath(QStringLiteral("plain.cab"));
    writeFile(plain, "not a cabinet, though its name says so; long enough for a header");
    QString kept = QStringLiteral("kept");
    // A file that fails to parse returns normally: the ratio line carries the error text and the
    // out-name keeps its value.
    service.DCompres(plain, out, kept);
    EXPECT_EQ(kept, QStringLiteral("kept"));
    EXPECT_EQ(view.ratio, QStringLiteral("Errors occured"));
    // A cabinet without entries: the list's index error.
    service.CCompres({}, dir.filePath(QStringLiteral("empty.cab")));
    EXPECT_THROW(service.DCompres(dir.filePath(QStringLiteral("empty.cab")), out, untouched), Error);
    EXPECT_TRUE(view.shown);
}
