#pragma once
// The modal window in which a service technician completes, checks, stores
// and prints the readout protocol of a fiscal memory. It edits one
// TProducerReportData (not owned): assigning the data fills the controls,
// reading it (generate, save, sum) fills the data from the controls.
//
// The device counts as a software register when the device information is
// set and its type is TypKasaWirtualna; its sale edits then show the sale
// less the tax (unless the data already hold it net), the invoice columns
// and the fields a software register's protocol does not print are disabled.
//
// The file and print dialogs go through TProducerReportDialogs, so tests can
// answer them; by default they are Qt's. The texts stay Polish.

#include "common/DateTimeSelector.h"
#include "viewers/gui/TaxRatePage.h"

#include <QDialog>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPrinter;
class QPushButton;
class QScrollArea;
class QSpinBox;
class QTabWidget;
class QTextEdit;
class TDateTimeSelector;
class TDeviceInfo;
class TProducerReportData;

struct TProducerReportDialogs {
    // Title, filter ("" for none), default suffix, in: proposed name, out: chosen.
    std::function<bool(const QString&, const QString&, const QString&, QString&)> SaveFileName;
    std::function<bool(const QString&, const QString&, const QString&, QString&)> OpenFileName;
    // The print dialog on a printer preset to 3 copies; true when confirmed.
    std::function<bool(QPrinter&)> Print;
};

// Qt's dialogs.
TProducerReportDialogs DefaultProducerReportDialogs();
// Replaces the dialogs of forms made from now on; returns the previous ones.
TProducerReportDialogs SetProducerReportDialogs(TProducerReportDialogs dialogs);

class TProducerReportDataForm : public QDialog {
    Q_OBJECT
public:
    explicit TProducerReportDataForm(QWidget* parent = nullptr);
    ~TProducerReportDataForm() override;

    const TDeviceInfo* DeviceInfo() const { return FDeviceInfo; }
    void SetDeviceInfo(const TDeviceInfo* deviceInfo) { FDeviceInfo = deviceInfo; }
    bool SoftwareRegister() const;

    // Reading runs ControlsToReportData first; assigning runs ReportDataToControls.
    TProducerReportData* ReportData();
    void SetReportData(TProducerReportData* data);

    void ReportDataToControls();
    void ControlsToReportData();
    void SetTaxRatePageCount(int count);
    int TaxRatePageCount() const { return int(FPages.size()); }
    const TTaxRatePage& TaxRatePage(int n) const { return FPages[size_t(n - 1)]; }

    // Field marking.
    void TextChange(QWidget* sender);
    void UpdateFieldColors();
    bool CheckRequiredFields();
    // The fields in the order they were made.
    const std::vector<QWidget*>& Fields() const { return FFields; }

    // Commands.
    void WygenerujProtokolClick();
    void ZapiszClick();
    void WczytajClick();
    void PokazZsumowaneKwotyWStawkachClick();
    void ProtokolZerowyClick();
    void WyzerujClick();
    void PrintReportClick();
    void SaveReportClick();
    void LoadReportClick();

    // The protocol view's lines.
    QStringList ReportLines() const;

    QTabWidget *MainPageControl = nullptr, *PageControl1 = nullptr, *PageControl = nullptr;
    QWidget *DataTabSheet = nullptr, *ReportTabSheet = nullptr;
    // The data page's fields; its command buttons lie below it.
    QScrollArea* DataScrollArea = nullptr;
    QWidget *DanePodatnika = nullptr, *DaneSerwisu = nullptr, *DaneSerwisanta = nullptr;
    QLineEdit *NaczelnikUS = nullptr, *NIP = nullptr, *Nazwa = nullptr, *Kraj = nullptr, *Gmina = nullptr,
              *Ulica = nullptr, *NrDomu = nullptr, *NrLokalu = nullptr, *Miejscowosc = nullptr,
              *KodPocztowy = nullptr, *Poczta = nullptr, *SkrytkaPocztowa = nullptr, *Telefon = nullptr,
              *AdresEMail = nullptr;
    QComboBox* Wojewodztwo = nullptr;
    QLineEdit *SerwisNazwa = nullptr, *SerwisNIP = nullptr, *SerwisKraj = nullptr, *SerwisGmina = nullptr,
              *SerwisUlica = nullptr, *SerwisNrDomu = nullptr, *SerwisNrLokalu = nullptr,
              *SerwisMiejscowosc = nullptr, *SerwisKodPocztowy = nullptr, *SerwisPoczta = nullptr,
              *SerwisSkrytkaPocztowa = nullptr, *SerwisTelefon = nullptr, *SerwisAdresEMail = nullptr;
    QComboBox* SerwisWojewodztwo = nullptr;
    QLineEdit *SerwisantNazwa = nullptr, *SerwisantId = nullptr;
    TDateTimeSelector* SerwisantIdData = nullptr;
    QComboBox* RodzajRaportu = nullptr;
    QLineEdit *Miejsce = nullptr, *NrUnikatowy = nullptr, *NrFabryczny = nullptr, *NrEwidencyjny = nullptr;
    TDateTimeSelector* DataFiskalizacji = nullptr;
    QComboBox* PrzyczynaDokonaniaOdczytu = nullptr;
    QLineEdit* InnaPrzyczyna = nullptr;
    QSpinBox* IloscZmianVAT = nullptr;
    QLineEdit *LiczbaZerowanRAM = nullptr, *IloscZmianWBazieTowarow = nullptr;
    QLineEdit *LacznaKwotaPTU = nullptr, *LacznaNaleznosc = nullptr, *LacznaKwotaPTUPar = nullptr,
              *LacznaNaleznoscPar = nullptr, *LacznaKwotaPTUFak = nullptr, *LacznaNaleznoscFak = nullptr;
    QComboBox *LacznaKwotaPTUWaluta = nullptr, *LacznaNaleznoscWaluta = nullptr, *LacznaKwotaPTUWalutaPar = nullptr,
              *LacznaNaleznoscWalutaPar = nullptr, *LacznaKwotaPTUWalutaFak = nullptr,
              *LacznaNaleznoscWalutaFak = nullptr;
    QLineEdit *IloscParagonowFiskalnych = nullptr, *IloscFakturFiskalnych = nullptr,
              *IloscParagonowAnulowanych = nullptr, *WartoscParagonowAnulowanych = nullptr,
              *IloscFakturAnulowanych = nullptr, *WartoscFakturAnulowanych = nullptr;
    QComboBox *WartoscParagonowAnulowanychWaluta = nullptr, *WartoscFakturAnulowanychWaluta = nullptr;
    QComboBox* PrzyczynyNiemozliwosciDokonaniaOdczytu = nullptr;
    QPlainTextEdit *Uwagi = nullptr, *PrzegladyTechniczne = nullptr;
    TDateTimeSelector* DataProtokolu = nullptr;
    QComboBox* MiejscowoscSporzadzeniaProtokolu = nullptr;
    QPushButton *WygenerujProtokol = nullptr, *Zapisz = nullptr, *Wczytaj = nullptr,
                *PokazZsumowaneKwotyWStawkach = nullptr, *ProtokolZerowy = nullptr, *Wyzeruj = nullptr,
                *Zamknij = nullptr;
    QTextEdit* RichEdit = nullptr;
    QPushButton *PrintReport = nullptr, *SaveReport = nullptr, *LoadReport = nullptr, *CloseReport = nullptr;

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    void BuildDataPage();
    void BuildReportPage();
    // An edit with its caption above it, in a box of their own.
    QLineEdit* MakeEdit(QWidget* parent, const QString& name, const QString& caption, int mark, QWidget** box);
    // An edit and its caption, for the caller to place.
    QLineEdit* MakeEdit(QWidget* parent, const QString& name, const QString& caption, int mark, QLabel** label);
    QComboBox* MakeCombo(QWidget* parent, const QString& name, const QString& caption, const QStringList& items,
                         bool editable, int mark, QWidget** box);
    QComboBox* MakeCurrency(QWidget* parent, const QString& name, int mark);
    TDateTimeSelector* MakeDate(QWidget* parent, const QString& name, const QString& labelName,
                                const QString& caption, TDataType type, int mark, QWidget** box);
    void AddField(QWidget* field);
    void Connect(QWidget* field);
    void ApplyVariant(TTaxRatePage& page);
    void WalutaChange(QComboBox* sender);
    // The rate edits of all pages, painted together while all are empty.
    void PaintRateGroup();
    void PrzyczynaChange();
    bool OnHiddenPage(const QWidget* field) const;
    void ShowField(QWidget* field);

    const TDeviceInfo* FDeviceInfo = nullptr;
    TProducerReportData* FReportData = nullptr;
    std::vector<QWidget*> FFields;
    std::vector<TTaxRatePage> FPages;
    std::vector<QWidget*> FSoftwareEnabled, FSoftwareDisabled;
    TProducerReportDialogs FDialogs;
    bool FFilling = false;
    bool FGrouping = false;
};

// Creates the form, shows the data modally and frees the form when it closes.
// The data stay the caller's; the form changes them through its commands.
void ShowProducerReportDataForm(const TDeviceInfo* deviceInfo, TProducerReportData* data, const QString& remarks);
