// Makes the manual's pictures of both viewers with the program itself: a small
// device (five days of sale with their daily reports in both memories, the
// receipts with their printouts) is written into a scratch folder with the
// builders of tests/support, the program is started as `main` starts it, the
// device folder is opened with the generic open command, and the main window
// is grabbed with each viewer maximised in it.
// Usage: orm_viewerpictures OUTPUT_FOLDER   (run with QT_QPA_PLATFORM=offscreen)
#include "app/MainFormCommands.h"
#include "app/gui/MainForm.h"
#include "app/gui/ProgramEntry.h"
#include "device_model/DeviceInfo.h"
#include "protected_memory/PM.h"
#include "rendering/PrintoutAttributes.h"
#include "support/FMStoreBuilder.h"
#include "support/PairedMemories.h"
#include "support/PrintoutRecordBuilder.h"
#include "support/RecordingServices.h"
#include "viewers/gui/FiscalMemoryViewer.h"
#include "viewers/gui/ProtectedMemoryViewer.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPixmap>
#include <QTabWidget>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <map>

namespace {

// Records of a 54-character device; the text of a line in the printout's
// usual font fills 36 characters.
constexpr int LineLength = 54;
// Lines printed double width take two columns per character, so they are laid out in half of this
// width: 18 characters.
constexpr int TextWidth = 36;

// One basket line. Price and the values derived from it stay in hundredths throughout. Rate must
// be a key of the rates table in Receipt (A, B or C), because rates.at throws for any other
// letter.
struct TItem {
    const char* Name;
    int Quantity;
    int Price; // hundredths
    char Rate;
};

// Splits hundredths into whole units and a two-digit remainder, for example 2899 gives "28,99" and
// 50 gives "0,50".
QByteArray Amount(int hundredths)
{
    return QByteArray::number(hundredths / 100) + ',' + QByteArray::number(hundredths % 100).rightJustified(2, '0');
}

// A text line of the printout: left text and right text on one line.
QByteArray Line(const QByteArray& left, const QByteArray& right = {}, int width = TextWidth)
{
    QByteArray l = left;
    // The gap is at least one space, so right text ends at column width when both parts fit. For
    // example, a 16-character date and "nr wydr. 000101" (15 characters) get 36 - 31 = 5 spaces.
    // When the parts are too long, the line simply overruns the width.
    l.append(QByteArray(std::max<qsizetype>(1, width - left.size() - right.size()), ' '));
    return l + right;
}

QByteArray Centred(const QByteArray& text, int width = TextWidth)
{
    // Uses the floor of half the spare room, for example "ul. Testowa 1" (13 characters) gets (36
    // - 13) / 2 = 11 leading spaces.
    return QByteArray((width - text.size()) / 2, ' ') + text;
}

QByteArray Record(uint32_t attrs, const QByteArray& text)
{
    // The length passed is capped at LineLength, so text longer than a record line counts as 54
    // characters.
    return PrintoutRecordBytes(attrs, static_cast<int>(std::min<qsizetype>(text.size(), LineLength)), 0, text,
                               LineLength);
}

QByteArray Rule()
{
    return Record(0, QByteArray(TextWidth, '-'));
}

QString IsoTime(int day, int hour, int minute)
{
    // Zero-padded UTC time of a day in May 2024, used for the JPK time fields.
    return QStringLiteral("2024-05-%1T%2:%3:00Z")
        .arg(day, 2, 10, QLatin1Char('0'))
        .arg(hour, 2, 10, QLatin1Char('0'))
        .arg(minute, 2, 10, QLatin1Char('0'));
}

// The printout and the JPK of receipt `number` of the day.
void Receipt(int number, int day, int hour, int minute, const std::vector<TItem>& items, QByteArray& prn,
             QByteArray& jpk)
{
    // The date as printed on the receipt, without seconds or zone.
    const QByteArray date = QStringLiteral("2024-05-%1 %2:%3")
                                .arg(day, 2, 10, QLatin1Char('0'))
                                .arg(hour, 2, 10, QLatin1Char('0'))
                                .arg(minute, 2, 10, QLatin1Char('0'))
                                .toLatin1();
    // The title is centred in TextWidth / 2 because double-width characters fill two columns each.
    prn = Record(paPaper54, Centred("SKLEP SPOZYWCZY \"PRZYKLAD\"")) + Record(0, Centred("ul. Testowa 1")) +
          Record(0, Centred("00-001 Warszawa")) + Record(0, Centred("NIP 000-000-00-00")) +
          Record(0, Line(date, "nr wydr. " + QByteArray::number(number).rightJustified(6, '0'))) + Rule() +
          Record(paDoubleWidth, Centred("PARAGON FISKALNY", TextWidth / 2));
    QString lines;
    int total = 0;
    // std::map keeps the letters sorted, so the summary lines come out in A, B, C order.
    std::map<char, int> sale; // gross sale per tax-rate letter
    for (const TItem& item : items) {
        const int value = item.Quantity * item.Price;
        total += value;
        sale[item.Rate] += value;
        prn += Record(0, Line(item.Name, QByteArray::number(item.Quantity) + " x" + Amount(item.Price) + " " +
                                             Amount(value) + ' ' + item.Rate));
        if (!lines.isEmpty())
            lines += QLatin1Char(',');
        // Quantity, unit price and value go into the JSON as integers in hundredths, the same
        // numbers that Amount formats on paper.
        lines += QStringLiteral(R"({"nazwa":"%1","ilosc":%2,"cenaJedn":%3,"wartBrutto":%4,"stPTU":"%5"})")
                     .arg(QString::fromLatin1(item.Name))
                     .arg(item.Quantity)
                     .arg(item.Price)
                     .arg(value)
                     .arg(QLatin1Char(item.Rate));
    }
    prn += Rule();
    // Rates A 23 %, B 8 %, C 5 %; the tax is the part of the gross sale.
    const std::map<char, std::pair<int, QByteArray>> rates = {
        {'A', {23, "23,00%"}}, {'B', {8, "8,00%"}}, {'C', {5, "5,00%"}}};
    int tax = 0;
    // Every sale line is written before the first PTU line, which is why the map is walked twice.
    for (const auto& [letter, value] : sale)
        prn += Record(0, Line("SPRZEDAZ OPODATKOWANA " + QByteArray(1, letter), Amount(value)));
    for (const auto& [letter, value] : sale) {
        const auto& [percent, text] = rates.at(letter);
        // The tax is contained in the gross sale: value * p / (100 + p), rounded to nearest by
        // adding half the divisor. For the first basket, A = 1494 gives (34362 + 61) / 123 = 279,
        // and C = 2248 gives (11240 + 52) / 105 = 107, so SUMA PTU is 3,86.
        const int part = (value * percent + (100 + percent) / 2) / (100 + percent);
        tax += part;
        prn += Record(0, Line("PTU " + QByteArray(1, letter) + ' ' + text, Amount(part)));
    }
    // SUMA PLN is both double width and double height, so it is also laid out in 18 columns.
    prn += Record(0, Line("SUMA PTU", Amount(tax))) +
           Record(paDoubleWidth | paDoubleHeight, Line("SUMA PLN", Amount(total), TextWidth / 2)) + Rule() +
           Record(0, Line("Gotowka", Amount(total))) + Record(0, Line("00123 #Kasa 1", "Kasjer nr 1")) +
           Record(0, Centred("ABC12345678"));
    // QString::arg fills every occurrence of the lowest marker, so total fills both %4 places. The
    // two-string arg fills %2 and %3 at once.
    jpk = QStringLiteral(R"({"naglowek":{"nrUnik":"ABC12345678","nrEwid":"0000000001"},"content":[{"paragon":{)"
                         R"("nrDok":%1,"dataCzasWydruku":"%2","pozycje":[%3],"sumaBrutto":%4,"sumaPod":%5,)"
                         R"("waluta":"PLN","formyPlatnosci":[{"forma":"gotowka","kwota":%4}]}}],)"
                         R"("podpis":{"RSA":"%6"}})")
              .arg(number)
              .arg(IsoTime(day, hour, minute), lines)
              .arg(total)
              .arg(tax)
              .arg(QString::fromLatin1(PairedMemories::Signature(number, 32).toHex()))
              .toUtf8();
}

QByteArray DailyJPK(int number, int day)
{
    // The rates, totals and receipt count are fixed numbers, not sums of that day's receipts. Sale
    // runs from 08:00 to 22:00 and the report is dated 23:59.
    return QStringLiteral(R"({"naglowek":{"nrUnik":"ABC12345678","nrEwid":"0000000001"},"content":[{"rapDob":{)"
                          R"("nrRap":%1,"rozpSprzed":"%2","zakSprzed":"%3","stPTU":[{"id":"A","wart":2300},)"
                          R"({"id":"B","wart":800},{"id":"C","wart":500},{"id":"D","wart":0},{"id":"E","wart":"ZW"}],)"
                          R"("sprzedPar":{"sumaPod":230,"sumaBrutto":1230},"waluta":"PLN","liczbaPar":3,)"
                          R"("zakRap":"%4","podpis":{"RSA":"%5"}}}]})")
        .arg(number)
        .arg(IsoTime(day, 8, 0), IsoTime(day, 22, 0), IsoTime(day, 23, 59),
             QString::fromLatin1(PairedMemories::Signature(number, 256).toHex()))
        .toUtf8();
}

void WriteDevice(const TDeviceInfo& device)
{
    using PairedMemories::TEntry;
    // Each day gets three receipts numbered day * 10 + hour (13 * 10 + 9 = 139 on the first) and
    // one daily report numbered day - 12, so reports 1 to 5.
    std::vector<TEntry> fm;
    for (int day = 13; day <= 17; ++day) {
        for (int hour : {9, 12, 16})
            fm.push_back({TEntry::Receipt, day * 10 + hour, day, hour, true, false});
        fm.push_back({TEntry::DailyReport, day - 12, day, 23, true, false});
    }
    PairedMemories::Write(device, fm);

    const std::vector<std::vector<TItem>> baskets = {
        {{"Chleb zytni", 1, 650, 'C'}, {"Maslo 200 g", 2, 799, 'C'}, {"Woda 1,5 l", 6, 249, 'A'}},
        {{"Kawa mielona 500 g", 1, 2899, 'A'}, {"Mleko 2%", 2, 389, 'C'}},
        {{"Jablka luz", 2, 499, 'C'}, {"Baterie AA", 1, 1599, 'A'}, {"Torba papierowa", 1, 50, 'A'}},
    };
    // The protected memory is filled after the paired memories are written.
    TPM pm(TPMStorageType::IndexAndData, device.GetProtectedMemoryStorageFolder(true));
    int64_t id = 0;
    int printout = 100;
    for (int day = 13; day <= 17; ++day) {
        int minute = 5;
        for (const auto& basket : baskets) {
            QByteArray prn, jpk;
            // The hour comes from the basket's index in baskets: 9, 12 and 15.
            const int hour = 9 + int(&basket - baskets.data()) * 3;
            // Printout numbers run from 101 to 115 over the five days. Minutes within a day are 5,
            // 12 and 19.
            Receipt(++printout, day, hour, minute, basket, prn, jpk);
            pm.Append(++id, FMStoreBuilder::DateTime(2024, 5, day, hour, minute),
                      PairedMemories::TypeBit(TPMDocumentType::Receipt), jpk, {}, prn, {}, false);
            minute += 7;
        }
        // Ids advance by four per day, the day's three receipts and then its report.
        pm.Append(++id, FMStoreBuilder::DateTime(2024, 5, day, 23, 59),
                  PairedMemories::TypeBit(TPMDocumentType::DailyReport), DailyJPK(day - 12, day), {}, {}, {}, false);
    }
    // Called once, after every document has been appended.
    pm.SortAndSaveIndex();
}

template <class TViewer> QMdiSubWindow* Find(TMainForm& w)
{
    // Returns the first MDI child whose widget is a TViewer, or null when the open command made
    // none.
    for (QMdiSubWindow* s : w.MdiArea()->subWindowList())
        if (qobject_cast<TViewer*>(s->widget()))
            return s;
    return nullptr;
}

bool Grab(TMainForm& w, QMdiSubWindow* s, const QString& file)
{
    // Five rounds of event processing let the activation, maximising and layout reach the widgets
    // before the whole main window is grabbed. The conversion to RGB32 drops any alpha channel.
    w.MdiArea()->setActiveSubWindow(s);
    s->showMaximized();
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    if (!w.grab().toImage().convertToFormat(QImage::Format_RGB32).save(file)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
        return false;
    }
    std::printf("%s\n", qPrintable(file));
    return true;
}

} // namespace

int main(int argc, char* argv[])
{
    // Exit code 2 marks bad usage. Any failure after that gives 1.
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_FOLDER\n", argv[0]);
        return 2;
    }
    // The output folder must already exist, because only the saves report errors.
    const QString out = QString::fromLocal8Bit(argv[1]) + QLatin1Char('/');
    // The scratch folder is removed when main returns. The XDG variables point configuration and
    // data into it, away from the user's own.
    QTemporaryDir tmp;
    qputenv("XDG_CONFIG_HOME", (tmp.path() + "/config").toUtf8());
    qputenv("XDG_DATA_HOME", (tmp.path() + "/data").toUtf8());
    // The same string configures the device here and, through the ConfigString argument, the
    // started program, so both use one storage folder.
    const QString config = "StorageFolderName=" + tmp.path() + "/storage;CreateLog=0;CheckUpdates=0;";
    TDeviceInfo device(config);
    device.SetNumerUnikatowy(QStringLiteral("ABC12345678"));
    device.SetIloscZnakowWLiniiMax(LineLength);
    device.SetRodzajProtokolu(TRodzajProtokolu::ProtokolVLT);
    device.SaveTo(device.GetDeviceStorageFolder(true));
    WriteDevice(device);

    QByteArray name("orm_viewerpictures");
    QByteArray argument = ("ConfigString=" + config).toUtf8();
    // The array points into name and argument, which must stay alive while RunProgram runs.
    char* args[] = {name.data(), argument.data(), nullptr};
    int count = 2;
    bool ok = false;
    const int rc = RunProgram(count, args, QStringLiteral("1.0.0"), [&](TMainForm& w) {
        TRecordingServicesScope services;
        w.resize(1120, 720);
        // The queued folder answers the file dialog of the open command, so no real dialog is
        // shown.
        services.Dialogs->FileAnswers.push_back(device.GetDeviceStorageFolder(false));
        w.Action(TMainCommand::Open)->trigger();
        QMdiSubWindow* fm = Find<TFiscalMemoryViewer>(w);
        QMdiSubWindow* pm = Find<TProtectedMemoryViewer>(w);
        // The early quit leaves ok false, so main exits with 1.
        if (!fm || !pm) {
            std::fprintf(stderr, "the viewers did not open\n");
            QCoreApplication::quit();
            return;
        }
        // The fiscal memory: the last daily report with its printout.
        auto* fmViewer = static_cast<TFiscalMemoryViewer*>(fm->widget());
        fmViewer->Model().SelectRecord(fmViewer->Model().ListedCount() - 1);
        // When no tab widget has this object name, the viewer stays on its current page.
        if (auto* pages = fmViewer->findChild<QTabWidget*>(QStringLiteral("PageControl")))
            pages->setCurrentIndex(1);
        // The protected memory: a receipt, its JPK and its printout.
        auto* pmViewer = static_cast<TProtectedMemoryViewer*>(pm->widget());
        pmViewer->Model().ShowDocument(5);
        auto* pages = pmViewer->findChild<QTabWidget*>(QStringLiteral("JPKPageControl"));
        // The && chain stops at the first failure: the protected memory is grabbed only if the
        // first picture was saved and its JPK tabs exist.
        ok = Grab(w, fm, out + "fm-viewer.png") && pages && Grab(w, pm, out + "pm-viewer-jpk.png");
        if (ok) {
            // Index 1 of the JPK tabs is shown for the printout picture.
            pages->setCurrentIndex(1);
            ok = Grab(w, pm, out + "pm-viewer-printout.png");
        }
        // Ends the event loop so that RunProgram returns.
        QCoreApplication::quit();
    });
    // Success needs both a zero return from the program and all three pictures written.
    return rc == 0 && ok ? 0 : 1;
}
