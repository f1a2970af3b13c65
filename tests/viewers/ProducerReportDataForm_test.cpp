// The readout protocol form, offscreen: the software register's net sale
// through save and load, the tax-rate pages coming and going, currency
// groups, the rate group's marking, the other reason, required fields on
// another tab, the zero protocol, generation into the view, the view saved
// as RTF (read back by unrtf) and printed into a PDF (read by pdftotext), the
// sums window, and the empty protocol of the main window's command.
#include "common/Folders.h"
#include "common/Format.h"
#include "common/IniFile.h"
#include "common/ShortDateFormat.h"
#include "common/gui/DateTimeSelector.h"
#include "device_model/DeviceInfo.h"
#include "support/CpuClock.h"
#include "support/Python.h"
#include "support/OwnProgramNameScope.h"
#include "support/RecordingServices.h"
#include "support/TempFolderTest.h"
#include "viewers/ProducerReportData.h"
#include "viewers/ProducerReportText.h"
#include "viewers/gui/ProducerReport.h"
#include "viewers/gui/ProducerReportDataForm.h"
#include "viewers/gui/ProducerReportFieldMarks.h"
#include "viewers/gui/TaxRatesSummaryForm.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QProcess>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>

#include <algorithm>

namespace {

// One QApplication shared by every test in the binary, created on the first call and never
// deleted. argc and argv are static because QApplication keeps references to them. Test mode is
// switched on before construction so that standard paths point to test locations.
QApplication& App()
{
    static int argc = 1;
    static char name[] = "ProducerReportDataForm_test";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        QStandardPaths::setTestModeEnabled(true);
        return new QApplication(argc, argv);
    }();
    return *app;
}

QString U(const char* s) { return QString::fromUtf8(s); }

// Runs an external tool and returns its standard output. A timeout of 8 minutes or a nonzero exit
// code fails the test, but whatever output was read is still returned.
QString RunTool(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    EXPECT_TRUE(p.waitForFinished(8 * 60 * 1000)) << program.toStdString();
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

class ProducerReportFormTest : public ::testing::Test {
protected:
    // Always writes to the same file, unrtf.html, so each call replaces the previous content.
    QString WriteTemp(const QString& text)
    {
        const QString name = P(QStringLiteral("unrtf.html"));
        QFile f(name);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text.toUtf8());
        return name;
    }
    // Settings go into the temporary folder through XDG_CONFIG_HOME. The decimal comma and the
    // DD.MM.YYYY date are fixed because the expected texts use them. The form's file and print
    // dialogs are replaced by the hooks below.
    void SetUp() override
    {
        App();
        FSavedConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", Dir.path().toUtf8() + "/config");
        FSavedSeparator = GetDecimalSeparator();
        SetDecimalSeparator(QLatin1Char(','));
        FSavedDate = GetShortDateFormat();
        SetShortDateFormat(QStringLiteral("DD.MM.YYYY"));
        TProducerReportDialogs d;
        // Logs "title|proposed name" to Asked, then takes the next answer. With no answers left it
        // returns false, which acts as Cancel. An answer without a dot gets the suffix, so "net"
        // becomes "net.dane".
        d.SaveFileName = [this](const QString& title, const QString&, const QString& suffix, QString& name) {
            Asked << title + QLatin1Char('|') + name;
            if (Answers.isEmpty())
                return false;
            name = Answers.takeFirst();
            if (!name.contains(QLatin1Char('.')))
                name += QLatin1Char('.') + suffix;
            return true;
        };
        // Open and save share one hook, so both draw from the same Answers queue.
        d.OpenFileName = d.SaveFileName;
        // Records the preset copy count, cancels while PdfFile is empty, and otherwise sends the
        // output to that PDF file.
        d.Print = [this](QPrinter& printer) {
            PrintedCopies = printer.copyCount();
            if (PdfFile.isEmpty())
                return false;
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(PdfFile);
            return true;
        };
        FSavedDialogs = SetProducerReportDialogs(d);
    }
    // Restores the dialogs, formats and environment. XDG_CONFIG_HOME is removed if it had no value
    // before.
    void TearDown() override
    {
        SetProducerReportDialogs(FSavedDialogs);
        SetShortDateFormat(FSavedDate);
        SetDecimalSeparator(FSavedSeparator);
        if (FSavedConfig.isNull())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", FSavedConfig);
    }
    QString P(const QString& name) const { return Dir.filePath(name); }

    template <typename T = QWidget>
    T* W(TProducerReportDataForm& f, const QString& name)
    {
        T* w = f.findChild<T*>(name);
        EXPECT_NE(w, nullptr) << name.toStdString();
        return w;
    }

    QTemporaryDir Dir;
    TRecordingServicesScope Services;
    QStringList Answers; // file names the dialogs answer with; empty: Cancel
    // One "title|proposed name" entry for each file dialog the form opened.
    QStringList Asked;
    QString PdfFile;
    int PrintedCopies = 0;

private:
    QByteArray FSavedConfig;
    QChar FSavedSeparator;
    QString FSavedDate;
    TProducerReportDialogs FSavedDialogs;
};

// A device info built from an empty string, with only its device type set.
std::unique_ptr<TDeviceInfo> Device(TTypUrzadzenia type)
{
    auto d = std::make_unique<TDeviceInfo>(QString());
    d->SetTypUrzadzenia(type);
    return d;
}

// A protocol whose every required field is filled.
TProducerReportData Complete()
{
    TProducerReportData d;
    d.NaczelnikUS = U("Naczelnik US w Radomiu");
    d.NIP = U("7960001122");
    d.Nazwa = U("Sklep Ola");
    d.Ulica = U("Polna");
    d.NrDomu = U("7");
    d.Miejscowosc = U("Radom");
    d.KodPocztowy = U("26-600");
    d.SerwisantNazwa = U("Jan Nowak");
    d.SerwisantId = U("ID-7");
    d.SerwisantIdData = 44000;
    d.Miejsce = U("Radom, Polna 7");
    d.NrUnikatowy = U("ABC1234567890");
    d.NrFabryczny = U("F1");
    d.NrEwidencyjny = U("E1");
    d.DataFiskalizacji = 43000.5;
    d.PrzyczynaDokonaniaOdczytu = U("Wymiana pamięci fiskalnej");
    d.PrzegladyTechniczne << U("2021-06-07 08:09:10");
    TVATData& p = d.VATData.Add();
    p.OdRaportu = U("5");
    p.DoRaportu = U("6");
    p.OdDaty = 45000;
    p.DoDaty = 45001;
    p.VAT[0].Stawka = 2300;
    // Appears in the generated text as "1234,56".
    p.VAT[0].SprzedazPar = 123456;
    // Appears as "230,85" in the RTF check below.
    p.VAT[0].PodatekPar = 23085;
    return d;
}

} // namespace

TEST_F(ProducerReportFormTest, SoftwareRegisterShowsTheSaleNetOnceThroughSaveAndLoad)
{
    // A software register, for which the form shows net sales and disables some fields.
    const auto device = Device(TTypUrzadzenia::TypKasaWirtualna);
    TProducerReportData d;
    TVATData& p = d.VATData.Add();
    p.VAT[0].Stawka = 2300;
    // 12300 gross less 2300 tax shows as 100,00 net.
    p.VAT[0].SprzedazPar = 12300;
    p.VAT[0].PodatekPar = 2300;
    TProducerReportDataForm f;
    f.SetDeviceInfo(device.get());
    f.SetReportData(&d);
    auto* sale = W<QLineEdit>(f, QStringLiteral("Zmiana1SprzedazParA"));
    EXPECT_EQ(sale->text(), QStringLiteral("100,00"));
    // For this device type, invoice fields and the service name are disabled, while the tax office
    // stays editable.
    EXPECT_FALSE(W(f, QStringLiteral("Zmiana1SprzedazFakA"))->isEnabled());
    EXPECT_FALSE(W(f, QStringLiteral("Zmiana1SprzedazFakLabel"))->isEnabled());
    EXPECT_FALSE(W(f, QStringLiteral("SerwisNazwa"))->isEnabled());
    EXPECT_TRUE(W(f, QStringLiteral("NaczelnikUS"))->isEnabled());
    // Reading the data back keeps the net 10000 rather than the gross.
    EXPECT_EQ(f.ReportData()->VATData[0].VAT[0].SprzedazPar, 10000);

    // The answer has no dot, so the hook adds .dane, the suffix checked next.
    Answers << P(QStringLiteral("net"));
    f.ZapiszClick();
    ASSERT_TRUE(QFile::exists(P(QStringLiteral("net.dane"))));
    Answers << P(QStringLiteral("net.dane"));
    f.WczytajClick();
    // After a save and a load, the field still shows the net once, not with the tax taken off a
    // second time.
    EXPECT_EQ(sale->text(), QStringLiteral("100,00"));
    EXPECT_EQ(f.ReportData()->VATData[0].VAT[0].SprzedazPar, 10000);
    // Both proposed the unique number (empty here) as the file name.
    EXPECT_EQ(Asked, (QStringList{U("Zapisz dane protokołu do pliku|"), U("Wczytaj dane protokołu z pliku|")}));
}

TEST_F(ProducerReportFormTest, TaxRatePagesComeAndGo)
{
    TProducerReportData d;
    d.VATData.Add();
    TProducerReportDataForm f;
    f.SetReportData(&d);
    auto* count = W<QSpinBox>(f, QStringLiteral("IloscZmianVAT"));
    auto* firstCurrency = W<QComboBox>(f, QStringLiteral("Zmiana1WalutaA"));
    // Index 1 is EUR, and new pages take the first page's currency.
    firstCurrency->setCurrentIndex(1); // EUR for the whole first page
    // Growing to three pages adds the tabs and shows the last new one.
    count->setValue(3);
    EXPECT_EQ(f.TaxRatePageCount(), 3);
    EXPECT_EQ(f.PageControl->tabText(2), QStringLiteral("Stawki 3"));
    EXPECT_EQ(f.PageControl->currentIndex(), 2);
    W<QLineEdit>(f, QStringLiteral("Zmiana2OdRaportu"))->setText(QStringLiteral("9"));
    // Dropping to one page removes the period-2 widgets. The "9" typed there does not come back:
    // the rebuilt page is empty, and its empty fields are marked.
    count->setValue(1);
    EXPECT_EQ(f.TaxRatePageCount(), 1);
    EXPECT_EQ(f.findChild<QWidget*>(QStringLiteral("Zmiana2OdRaportu")), nullptr);
    count->setValue(3);
    auto* again = W<QLineEdit>(f, QStringLiteral("Zmiana2OdRaportu"));
    EXPECT_EQ(again->text(), QString());
    EXPECT_TRUE(FieldIsMarked(again));
    EXPECT_TRUE(W<TDateTimeSelector>(f, QStringLiteral("Zmiana3OdDaty"))->IsEmpty());
    EXPECT_TRUE(FieldIsMarked(W(f, QStringLiteral("Zmiana3OdDaty"))));
    EXPECT_EQ(W<QComboBox>(f, QStringLiteral("Zmiana3WalutaPodatkuB"))->currentText(), QStringLiteral("EUR"));
    EXPECT_EQ(f.ReportData()->VATData.Count(), 3);

    // A count of 0 still leaves one page, but it is hidden and the data holds no periods.
    count->setValue(0);
    EXPECT_EQ(f.TaxRatePageCount(), 1);
    EXPECT_FALSE(f.PageControl->isTabVisible(0));
    EXPECT_EQ(f.ReportData()->VATData.Count(), 0);

    // Data without periods: one hidden, emptied page.
    TProducerReportData none;
    f.SetReportData(&none);
    EXPECT_EQ(count->value(), 0);
    EXPECT_FALSE(f.PageControl->isTabVisible(0));
    EXPECT_EQ(W<QComboBox>(f, QStringLiteral("Zmiana1WalutaA"))->currentText(), QString());
    EXPECT_EQ(W<QLineEdit>(f, QStringLiteral("Zmiana1SprzedazParA"))->text(), QString());
}

// A data file of as many periods as the up-down offers fills and leaves the
// pages in time linear in their number: the rate group is painted once, the
// shown page chosen once, the fields of the pages that go leave the list in
// one pass (once per edit, page and field it took five times as long). Held
// against a tenth as many periods coming and going on the same form: linear,
// the many take ten times as long, once per edit, page and field over thirty.
TEST_F(ProducerReportFormTest, ManyPeriodsComeAndGoAtOnce)
{
    const int periods = 100;
    TProducerReportData many;
    for (int i = 0; i < periods; ++i)
        many.VATData.Add().OdRaportu = QString::number(i + 1);
    TProducerReportData few;
    for (int i = 0; i < periods / 10; ++i)
        few.VATData.Add().OdRaportu = QString::number(i + 1);
    TProducerReportDataForm f;
    // The fields outside the rate pages. Every page adds as many fields as page 1.
    const size_t base = f.Fields().size() - f.TaxRatePage(1).Fields.size();
    TCpuClock clock;
    clock.start();
    f.SetReportData(&few);
    ASSERT_EQ(f.TaxRatePageCount(), periods / 10);
    TProducerReportData single;
    single.VATData.Add();
    f.SetReportData(&single);
    // The time to grow to ten periods and shrink back to one. It is at least 1 ms, so the bound
    // below is never zero.
    const int64_t reference = std::max<int64_t>(clock.elapsed(), 1);
    clock.start();
    f.SetReportData(&many);
    ASSERT_EQ(f.TaxRatePageCount(), periods);
    EXPECT_EQ(f.Fields().size(), base + periods * f.TaxRatePage(1).Fields.size());
    // The last new page is shown.
    EXPECT_EQ(f.PageControl->currentIndex(), periods - 1);
    EXPECT_EQ(W<QLineEdit>(f, QStringLiteral("Zmiana100OdRaportu"))->text(), QStringLiteral("100"));
    // Rate G of page 100 is marked because no rate is typed on any page.
    EXPECT_TRUE(FieldIsMarked(W(f, QStringLiteral("Zmiana100StawkaG"))));

    TProducerReportData one;
    one.VATData.Add().VAT[1].Stawka = 800;
    // One rate set on the single page, so the rate group is unmarked after the shrink.
    f.SetReportData(&one);
    EXPECT_LT(clock.elapsed(), 20 * reference) << "against " << reference << " ms";
    ASSERT_EQ(f.TaxRatePageCount(), 1);
    EXPECT_EQ(f.Fields().size(), base + f.TaxRatePage(1).Fields.size());
    EXPECT_EQ(f.PageControl->currentIndex(), 0);
    EXPECT_EQ(f.findChild<QWidget*>(QStringLiteral("Zmiana2OdRaportu")), nullptr);
    EXPECT_FALSE(FieldIsMarked(W(f, QStringLiteral("Zmiana1StawkaA"))));
    EXPECT_EQ(f.ReportData()->VATData.Count(), 1);
    EXPECT_EQ(f.ReportData()->VATData[0].VAT[1].Stawka, 800);
}

TEST_F(ProducerReportFormTest, CurrencyGroupsChangeTogether)
{
    TProducerReportData d;
    d.VATData.Add();
    d.VATData.Add();
    TProducerReportDataForm f;
    f.SetReportData(&d);
    // Index 1 is EUR. Changing the non-taxable currency of period 2 moves every currency box of
    // that page.
    W<QComboBox>(f, QStringLiteral("Zmiana2WalutaNO"))->setCurrentIndex(1);
    int eur1 = 0, eur2 = 0;
    for (QComboBox* c : f.findChildren<QComboBox*>()) {
        if (c->currentText() != QStringLiteral("EUR"))
            continue;
        eur1 += c->objectName().startsWith(QStringLiteral("Zmiana1"));
        eur2 += c->objectName().startsWith(QStringLiteral("Zmiana2"));
    }
    EXPECT_EQ(eur1, 0);
    // All 14 currency boxes of page 2 follow the change, and none of page 1 does.
    EXPECT_EQ(eur2, 14);
    W<QComboBox>(f, QStringLiteral("WartoscFakturAnulowanychWaluta"))->setCurrentIndex(1);
    int totals = 0;
    for (QComboBox* c : f.findChildren<QComboBox*>())
        totals += !c->objectName().startsWith(QStringLiteral("Zmiana")) && c->currentText() == QStringLiteral("EUR");
    // All eight totals currencies follow one change, and the data reads back EUR.
    EXPECT_EQ(totals, 8);
    EXPECT_EQ(f.ReportData()->LacznaNaleznoscWalutaPar, QStringLiteral("EUR"));
    EXPECT_EQ(d.VATData[1].VAT[6].WalutaPodatku, QStringLiteral("PLN")); // no control for G's tax
}

TEST_F(ProducerReportFormTest, OneRateUnmarksEveryRateEdit)
{
    TProducerReportData d;
    d.VATData.Add();
    d.VATData.Add();
    TProducerReportDataForm f;
    f.SetReportData(&d);
    // Counts the rate-group fields and how many of them are marked.
    auto rates = [&f] {
        int marked = 0, all = 0;
        for (QWidget* w : f.Fields())
            if (FieldMark(w) == MarkRateGroup) {
                ++all;
                marked += FieldIsMarked(w);
            }
        return std::make_pair(marked, all);
    };
    // Seven rates on each of two pages, all marked while every rate is empty.
    EXPECT_EQ(rates(), std::make_pair(14, 14));
    // One rate typed on either page unmarks every rate field on every page; clearing it marks them
    // all again.
    W<QLineEdit>(f, QStringLiteral("Zmiana2StawkaC"))->setText(QStringLiteral("8"));
    EXPECT_EQ(rates(), std::make_pair(0, 14));
    W<QLineEdit>(f, QStringLiteral("Zmiana2StawkaC"))->clear();
    EXPECT_EQ(rates(), std::make_pair(14, 14));
}

TEST_F(ProducerReportFormTest, RateTextsAndTheConversionError)
{
    TProducerReportData d;
    d.VATData.Add();
    TProducerReportDataForm f;
    f.SetReportData(&d);
    W<QLineEdit>(f, QStringLiteral("Zmiana1StawkaA"))->setText(QStringLiteral("ZW"));
    W<QLineEdit>(f, QStringLiteral("Zmiana1StawkaB"))->setText(QStringLiteral("23"));
    W<QLineEdit>(f, QStringLiteral("Zmiana1SprzedazParA"))->setText(QStringLiteral("0,375"));
    W<QLineEdit>(f, QStringLiteral("Zmiana1SprzedazParB"))->setText(QStringLiteral("12abc"));
    const TProducerReportData* r = f.ReportData();
    EXPECT_EQ(r->VATData[0].VAT[0].Stawka, 9899);
    EXPECT_EQ(r->VATData[0].VAT[1].Stawka, 2300);
    // The untouched rate C stays 9999.
    EXPECT_EQ(r->VATData[0].VAT[2].Stawka, 9999);
    // 37.5 grosz rounds half to even, giving 38.
    EXPECT_EQ(r->VATData[0].VAT[0].SprzedazPar, 38);
    // Text that fails to parse gives 0 rather than an error.
    EXPECT_EQ(r->VATData[0].VAT[1].SprzedazPar, 0);
    W<QLineEdit>(f, QStringLiteral("Zmiana1StawkaC"))->setText(QStringLiteral("zw"));
    // An invalid rate text throws EConvertError out of ReportData, and so does a rate above 655.
    EXPECT_THROW(f.ReportData(), EConvertError);
    W<QLineEdit>(f, QStringLiteral("Zmiana1StawkaC"))->setText(QStringLiteral("700"));
    EXPECT_THROW(f.ReportData(), EConvertError);
}

TEST_F(ProducerReportFormTest, OtherReasonIsRequiredOnlyWhenChosen)
{
    TProducerReportData d = Complete();
    TProducerReportDataForm f;
    f.SetReportData(&d);
    auto* reason = W<QComboBox>(f, QStringLiteral("PrzyczynaDokonaniaOdczytu"));
    auto* other = W<QLineEdit>(f, QStringLiteral("InnaPrzyczyna"));
    // The entry at index 3 makes InnaPrzyczyna required and marked.
    reason->setCurrentIndex(3);
    EXPECT_EQ(FieldMark(other), MarkRequired);
    EXPECT_TRUE(FieldIsMarked(other));
    EXPECT_FALSE(f.CheckRequiredFields());
    // The warning names the field by its label.
    EXPECT_EQ(Services.Dialogs->Texts(QStringLiteral("Warning")).last(), U("Uzupełnij pole \"Inna przyczyna\"."));
    other->setText(QStringLiteral("kontrola"));
    EXPECT_FALSE(FieldIsMarked(other));
    // Choosing another reason clears the other-reason text and drops its mark.
    reason->setCurrentIndex(0);
    EXPECT_EQ(other->text(), QString());
    EXPECT_FALSE(FieldIsMarked(other));
    EXPECT_TRUE(f.CheckRequiredFields());
}

TEST_F(ProducerReportFormTest, ARequiredFieldOnAnotherTabIsNamedAndShown)
{
    TProducerReportData d = Complete();
    // Two required fields left empty, each on a different tab.
    d.Kraj.clear();
    d.SerwisPoczta.clear();
    TProducerReportDataForm f;
    f.SetReportData(&d);
    f.PageControl1->setCurrentWidget(f.DaneSerwisanta);
    // The check stops at the first empty field, switches to its tab and focuses it.
    EXPECT_FALSE(f.CheckRequiredFields());
    EXPECT_EQ(Services.Dialogs->Texts(QStringLiteral("Warning")).last(), U("Uzupełnij pole \"Kraj\"."));
    EXPECT_EQ(f.PageControl1->currentWidget(), f.DanePodatnika);
    EXPECT_EQ(f.focusWidget(), f.Kraj);
    f.Kraj->setText(QStringLiteral("Polska"));
    // With Kraj filled, the next empty field is on the service tab.
    EXPECT_FALSE(f.CheckRequiredFields());
    EXPECT_EQ(f.PageControl1->currentWidget(), f.DaneSerwisu);
    EXPECT_EQ(f.focusWidget(), f.SerwisPoczta);
    // A currency of the totals without a choice; named by its own name.
    d.Kraj = QStringLiteral("Polska");
    d.SerwisPoczta = QStringLiteral("WARSZAWA");
    // USD is not among the choices, so the box has no selection.
    d.LacznaKwotaPTUWalutaFak = QStringLiteral("USD");
    // The data is changed in place and pushed into the controls again.
    f.ReportDataToControls();
    EXPECT_FALSE(f.CheckRequiredFields());
    // This field has no label, so its object name appears in the warning.
    EXPECT_EQ(Services.Dialogs->Texts(QStringLiteral("Warning")).last(),
              U("Dokonaj wyboru w polu \"LacznaKwotaPTUWalutaFak\"."));
    EXPECT_EQ(f.focusWidget(), f.LacznaKwotaPTUWalutaFak);
}

TEST_F(ProducerReportFormTest, ZeroProtocolLeavesDatesUnmarkedAndAsksForTheTaxOfficeFirst)
{
    TProducerReportData d = Complete();
    TProducerReportDataForm f;
    f.SetReportData(&d);
    f.ProtokolZerowyClick(); // answered No: nothing changes
    EXPECT_EQ(f.NaczelnikUS->text(), U("Naczelnik US w Radomiu"));
    // The next confirmation is answered Yes.
    Services.Dialogs->ConfirmAnswers = {true};
    f.ProtokolZerowyClick();
    EXPECT_EQ(Services.Dialogs->Texts(QStringLiteral("Confirm")).last(),
              U("Czy rzeczywiście chcesz wygenerować protokół zerowy?"));
    // The zero protocol keeps the serviceman and clears the tax office.
    EXPECT_EQ(f.SerwisantNazwa->text(), U("Jan Nowak"));
    EXPECT_EQ(f.NaczelnikUS->text(), QString());
    // Dates become optional, while rates and the NIP stay marked as required.
    EXPECT_FALSE(FieldIsMarked(W(f, QStringLiteral("Zmiana1OdDaty"))));
    EXPECT_FALSE(FieldIsMarked(f.DataFiskalizacji));
    EXPECT_TRUE(FieldIsMarked(W(f, QStringLiteral("Zmiana1StawkaA"))));
    EXPECT_TRUE(FieldIsMarked(f.NIP));
    // Generating with the tax office empty warns and stays on the data tab.
    f.WygenerujProtokolClick();
    EXPECT_EQ(Services.Dialogs->Texts(QStringLiteral("Warning")).last(),
              U("Uzupełnij pole \"Naczelnik urzędu skarbowego, do którego jest składany protokół\"."));
    EXPECT_EQ(f.MainPageControl->currentWidget(), f.DataTabSheet);
}

TEST_F(ProducerReportFormTest, ResetShowsTheZeroIdentifierDateAndNoPeriods)
{
    TProducerReportData d = Complete();
    TProducerReportDataForm f;
    f.SetReportData(&d);
    Services.Dialogs->ConfirmAnswers = {true};
    // Confirmed reset: the serviceman's id date becomes 0, no periods remain and their tab is
    // hidden, and the protocol date is today.
    f.WyzerujClick();
    EXPECT_EQ(f.SerwisantIdData->DateTime(), 0);
    EXPECT_EQ(f.IloscZmianVAT->value(), 0);
    EXPECT_FALSE(f.PageControl->isTabVisible(0));
    EXPECT_EQ(f.DataProtokolu->DateTime(), TodayDate());
}

TEST_F(ProducerReportFormTest, GeneratesTheTextSavesItAsRtfAndPrintsIt)
{
    TProducerReportData d = Complete();
    TProducerReportDataForm f;
    f.SetReportData(&d);
    // Complete data generates the protocol with no warning and shows it on the report tab.
    f.WygenerujProtokolClick();
    EXPECT_TRUE(Services.Dialogs->Texts(QStringLiteral("Warning")).isEmpty());
    EXPECT_EQ(f.MainPageControl->currentWidget(), f.ReportTabSheet);
    const QStringList lines = f.ReportLines();
    // The view holds exactly the lines that ProducerReportText gives for the same data.
    EXPECT_EQ(lines, ProducerReportText(d));
    EXPECT_TRUE(lines.contains(U("Sprzedaż PTU A (23%): 1234,56 PLN")));

    // The view as RTF, read back by unrtf and by our own reader.
    Answers << P(QStringLiteral("protokol"));
    f.SaveReportClick();
    EXPECT_EQ(Asked.last(), U("Zapisz protokół do pliku|Protkół.rtf"));
    // The answer "protokol" had .rtf added.
    const QString rtf = P(QStringLiteral("protokol.rtf"));
    // unrtf's text output writes only the low byte of a letter beyond ASCII;
    // its HTML output names every letter, read back by python3.
    const QString text = RunTool(QStringLiteral("unrtf"), {QStringLiteral("--text"), rtf});
    EXPECT_TRUE(text.contains(QStringLiteral("\nNr unikatowy: ABC1234567890\n"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("\nPTU A: 230,85 PLN\n")));
    const QString html = RunTool(QStringLiteral("unrtf"), {QStringLiteral("--html"), rtf});
    // Strips the tags, turns each <br> into a new line and unescapes entities. The input is cut at
    // <body> so the head's text is dropped.
    const QStringList fromHtml =
        TestPython::Run(QStringLiteral("import sys, html, re\n"
                                       "t = open(sys.argv[1], encoding='utf-8').read()\n"
                                       "t = t[t.index('<body>'):]\n"
                                       "t = re.sub(r'<br>\\n?', '\\n', t)\n"
                                       "sys.stdout.write(html.unescape(re.sub(r'<[^>]*>', '', t)))"),
                        {WriteTemp(html)})
            .split(QLatin1Char('\n'));
    // HTML keeps no leading blanks; our own reader above keeps them all.
    QStringList trimmed;
    for (const QString& line : fromHtml)
        trimmed << line.trimmed();
    for (const QString& line : lines)
        EXPECT_TRUE(trimmed.contains(line.trimmed())) << line.toStdString();
    // The view is emptied, then loaded from the RTF. The generated lines must come first, and more
    // lines may follow them.
    f.RichEdit->clear();
    Answers << rtf;
    f.LoadReportClick();
    EXPECT_EQ(f.ReportLines().mid(0, lines.size()), lines);

    // Printing: 3 copies preset, the text in the PDF.
    f.PrintReportClick(); // cancelled
    // Even the cancelled dialog saw 3 copies, so the count is preset before the dialog opens.
    EXPECT_EQ(PrintedCopies, 3);
    PdfFile = P(QStringLiteral("protokol.pdf"));
    f.PrintReportClick();
    // -layout keeps the lines as laid out, and "-" writes to standard output.
    const QString pdf = RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), PdfFile, QStringLiteral("-")});
    EXPECT_TRUE(pdf.contains(U("Sprzedaż PTU A (23%): 1234,56 PLN"))) << pdf.toStdString();
    EXPECT_TRUE(pdf.contains(U("P R O T O K Ó Ł")));
}

TEST_F(ProducerReportFormTest, SumsWindowShowsTheSumsAndTheCurrencyNote)
{
    TProducerReportData d;
    d.VATData.Add().VAT[0].SprzedazPar = 100;
    d.VATData.Add().VAT[0].SprzedazPar = 250;
    d.VATData[1].VAT[0].Waluta = QStringLiteral("EUR");
    TTaxRatesSummaryForm s;
    // The headers are fixed by the constructor: row 0 and row 1 are the headings, and rows 2 to 8
    // are rates A to G.
    EXPECT_EQ(s.Amounts->item(0, 0)->text(), QStringLiteral("Oznaczenie"));
    EXPECT_EQ(s.Amounts->item(1, 4)->text(), QStringLiteral("podatek"));
    EXPECT_EQ(s.Amounts->item(8, 0)->text(), QStringLiteral("G"));
    // Empty data gives 0,00 and hides the currency note.
    s.Fill(SumTaxRates(TProducerReportData()));
    EXPECT_EQ(s.Amounts->item(2, 1)->text(), QStringLiteral("0,00"));
    EXPECT_TRUE(s.CurrencyNote->isHidden());
    s.Fill(SumTaxRates(d));
    // 100 + 250 grosz summed across both periods, even though their currencies differ.
    EXPECT_EQ(s.Amounts->item(2, 1)->text(), QStringLiteral("3,50"));
    EXPECT_FALSE(s.CurrencyNote->isHidden());
    // The note names both currencies that were summed.
    EXPECT_EQ(s.CurrencyNote->text(), U("Uwaga: zsumowano kwoty w różnych walutach (PLN, EUR)."));
}

TEST_F(ProducerReportFormTest, EscClosesTheForm)
{
    TProducerReportData d;
    TProducerReportDataForm f;
    f.SetReportData(&d);
    f.show();
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&f, &esc);
    EXPECT_FALSE(f.isVisible());
    EXPECT_EQ(f.result(), QDialog::Rejected);
}

// Whether the form was left maximized is kept per user in the settings ini
// file, and the form opens so again.
TEST_F(ProducerReportFormTest, TheMaximizedStateIsKeptInTheSettingsFile)
{
    // Sets the program name that the settings ini file name is built from.
    const TOwnProgramNameScope ownName(QStringLiteral("ProducerReportFormTest"));
    const QString ini = GetIniFileName();
    // Starts from no file, so the file read below holds only this form's key.
    QFile::remove(ini);
    for (const bool maximized : {true, false}) {
        SCOPED_TRACE(maximized);
        {
            TProducerReportDataForm f;
            f.setWindowState(maximized ? Qt::WindowMaximized : Qt::WindowNoState);
        }
        QFile file(ini);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // The whole file must be exactly this one section and key.
        EXPECT_EQ(file.readAll(),
                  QByteArray("[TProducerReportDataForm]\nMaximized=") + (maximized ? "true" : "false") + "\n");
        // A new form reads the key back and opens maximized or not to match.
        TProducerReportDataForm again;
        EXPECT_EQ(again.isMaximized(), maximized);
    }
}

TEST_F(ProducerReportFormTest, EmptyProtocolOpensWithTheServicemanAndWritesHimBack)
{
    {
        // Stores a serviceman for the next protocol to open with.
        TProducerReportData s;
        s.SerwisantNazwa = U("Anna Kowal");
        s.SaveServiceman();
    }
    QString shownName, shownCount;
    bool shown = false;
    // Runs once the modal form's event loop starts, because GenerateProducerReport does not return
    // until the form is closed.
    QTimer::singleShot(0, [&] {
        auto* form = qobject_cast<TProducerReportDataForm*>(QApplication::activeModalWidget());
        ASSERT_NE(form, nullptr);
        shown = true;
        shownName = form->SerwisantNazwa->text();
        shownCount = QString::number(form->IloscZmianVAT->value());
        form->SerwisantNazwa->setText(U("Ewa Lis"));
        form->ReportData(); // the serviceman reaches the data as a command reads it
        form->reject();
    });
    // With no device and no store, the form opens without periods.
    GenerateProducerReport(nullptr, nullptr);
    EXPECT_TRUE(shown);
    EXPECT_EQ(shownName, U("Anna Kowal"));
    EXPECT_EQ(shownCount, QStringLiteral("0"));
    // The progress text is shown once even with nothing to walk.
    EXPECT_EQ(Services.Progress->MainTexts, QStringList{U("Analizowanie odczytanych danych fiskalnych")});
    TProducerReportData back;
    // The name edited in the form was written back even though the form was rejected.
    back.LoadServiceman();
    EXPECT_EQ(back.SerwisantNazwa, U("Ewa Lis"));
}
