// The manual the program carries ("Manual_PDF", written at first start): made
// by the build from tools/manualgen, read back with poppler's tools as a
// user's PDF reader would, with the chapters a technician looks for, every
// chapter of its source and the viewer pictures in it.
#include "support/TempFolderTest.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>

namespace {

QString RunTool(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return QStringLiteral("<failed %1>").arg(QString::fromLocal8Bit(p.readAllStandardError()));
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Text as a reader finds it: ligatures taken apart, any run of blanks and
// line breaks one blank.
QString Searchable(const QString& text)
{
    return text.normalized(QString::NormalizationForm_KC).simplified();
}

QString ManualSource()
{
    return QString::fromUtf8(TempFolder::ReadFile(QStringLiteral(ORM_TEST_SOURCE_DIR "/../tools/manualgen/Manual.md")));
}

// The chapters the guide covers.
const char* const Chapters[] = {
    "Okno główne",
    "Połączenie z urządzeniem",
    "Odczyt danych z urządzenia",
    "Otwieranie zapisanych danych",
    "Przeglądarka pamięci fiskalnej",
    "Przeglądarka pamięci chronionej",
    "Weryfikacja i kontrole danych",
    "Sparowanie pamięci fiskalnej i chronionej",
    "Raport okresowy",
    "Raporty sprzedaży i towarów",
    "Protokół z odczytu pamięci fiskalnej",
    "Drukowanie i pliki PDF",
    "Przesyłanie danych pocztą elektroniczną",
    "Odczyt automatyczny z wiersza poleceń",
    "Gdzie program przechowuje pliki",
};

class ManualTest : public TTempFolderTest {};

TEST_F(ManualTest, IsAReadablePdfWithEveryChapterAndTheViewerPictures)
{
    const QString pdfinfo = QStandardPaths::findExecutable("pdfinfo");
    const QString pdftotext = QStandardPaths::findExecutable("pdftotext");
    const QString pdfimages = QStandardPaths::findExecutable("pdfimages");
    if (pdfinfo.isEmpty() || pdftotext.isEmpty() || pdfimages.isEmpty())
        GTEST_SKIP() << "pdfinfo/pdftotext/pdfimages not found (Debian package poppler-utils)";

    QFile carried(":/Manual_PDF");
    ASSERT_TRUE(carried.open(QIODevice::ReadOnly));
    const QByteArray pdf = carried.readAll();
    ASSERT_TRUE(pdf.startsWith("%PDF-")) << pdf.left(16).toStdString();
    const QString file = P("manual.pdf");
    TempFolder::WriteFile(file, pdf);

    const QString info = RunTool(pdfinfo, {file});
    EXPECT_TRUE(info.contains(QRegularExpression("Title:\\s+Instrukcja programu Quorvel\\n"))) << info.toStdString();
    EXPECT_TRUE(info.contains(QRegularExpression("Page size:\\s+595(\\.\\d+)? x 842(\\.\\d+)? pts \\(A4\\)")))
        << info.toStdString();

    // A heading is a line of its own (the same words in the text around do
    // not count).
    QSet<QString> lines;
    for (const QString& line : RunTool(pdftotext, {"-enc", "UTF-8", file, "-"}).split(QLatin1Char('\n')))
        lines.insert(Searchable(line));
    for (const char* chapter : Chapters)
        EXPECT_TRUE(lines.contains(QString::fromUtf8(chapter))) << chapter;

    // The build made the manual from the source as it is now: each of its
    // chapters and sections is in the PDF.
    const QString source = ManualSource();
    QStringList headings;
    for (const QString& line : source.split(QLatin1Char('\n')))
        if (line.startsWith(QLatin1String("## ")) || line.startsWith(QLatin1String("### ")))
            headings << Searchable(line.section(QLatin1Char(' '), 1));
    ASSERT_GE(headings.size(), std::size(Chapters));
    for (const QString& heading : headings)
        EXPECT_TRUE(lines.contains(heading)) << heading.toStdString();

    // Every picture the source shows is drawn in the PDF (pdfimages lists a
    // row per image drawn, after two heading lines; its third column is the
    // kind, "image" for a picture, "smask" for a transparency mask).
    const auto pictures = QRegularExpression(QStringLiteral("!\\[[^\\]]*\\]\\(([^)]+)\\)")).globalMatch(source);
    QStringList named;
    for (auto it = pictures; it.hasNext();)
        named << it.next().captured(1);
    EXPECT_TRUE(named.contains("pictures/fm-viewer.png")) << named.join(", ").toStdString();
    EXPECT_TRUE(named.contains("pictures/pm-viewer-jpk.png")) << named.join(", ").toStdString();
    const QString images = RunTool(pdfimages, {"-list", file});
    ASSERT_FALSE(images.startsWith("<failed")) << images.toStdString();
    qsizetype drawn = 0;
    for (const QString& row : images.split(QLatin1Char('\n')).mid(2))
        drawn += row.split(QLatin1Char(' '), Qt::SkipEmptyParts).value(2) == QLatin1String("image");
    EXPECT_EQ(drawn, named.size()) << images.toStdString();
}

} // namespace
