// The two device error tables: complete, in the documented order, each row
// pointing at its translatable text, and the raise by device type.
#include "common/UnitText.h"
#include "device_link/DeviceErrorList.h"
#include "device_link/DeviceErrorTables.h"
#include "device_model/DeviceInfo.h"

#include <gtest/gtest.h>

#include <QFile>

namespace {

struct TExpectedRow {
    QString table;
    int32_t code;
    QString message;
};

// Written by tools/device_errors/make_error_tables.py beside the tables.
std::vector<TExpectedRow> Expected()
{
    // The path is joined at compile time from the ORM_TEST_SOURCE_DIR macro, so the rows are read
    // from the source tree. A failed open is reported but does not stop the test: readAll then
    // gives nothing, the list comes back empty, and the size assertion in ExpectTable fails.
    QFile f(QStringLiteral(ORM_TEST_SOURCE_DIR "/device_link/DeviceErrorTables.expected"));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    std::vector<TExpectedRow> rows;
    // Each non-empty line holds three tab-separated fields: the table's unit, the code and the
    // Polish message. Blank lines, such as the one after a final newline, are skipped.
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (line.isEmpty())
            continue;
        const QList<QByteArray> parts = line.split('\t');
        // EXPECT_EQ lets the loop go on after a wrong field count, so every malformed line is
        // reported, not only the first.
        EXPECT_EQ(parts.size(), 3);
        // toInt gives 0 for a code that is not a number, and that row then fails the code
        // comparison.
        rows.push_back({QString::fromUtf8(parts[0]), parts[1].toInt(), QString::fromUtf8(parts.value(2))});
    }
    return rows;
}

template <size_t N>
void ExpectTable(const std::array<TDeviceErrorRow, N>& table, const char* unit)
{
    // Rows are filtered by unit and kept in file order, so the i-th expected row pairs with the
    // i-th table row.
    std::vector<TExpectedRow> expected;
    for (const TExpectedRow& r : Expected())
        if (r.table == QLatin1String(unit))
            expected.push_back(r);
    // ASSERT rather than EXPECT, so a size mismatch stops the test before expected[i] is indexed
    // past its end.
    ASSERT_EQ(expected.size(), N);
    for (size_t i = 0; i < N; ++i) {
        EXPECT_EQ(table[i].Code, expected[i].code) << unit << " row " << i + 1;
        // Message points at a translatable text. Polish() gives its source-language form, so the
        // comparison holds in whatever language is current.
        EXPECT_EQ(table[i].Message->Polish(), expected[i].message) << unit << " code " << table[i].Code;
        // Every row's text must belong to its own table's unit, which catches a row that points
        // into the other table's texts.
        EXPECT_STREQ(table[i].Message->Unit(), unit);
        if (i > 0) {
            // Strictly increasing codes also rule out duplicates.
            EXPECT_LT(table[i - 1].Code, table[i].Code) << unit << " row " << i + 1;
        }
    }
}

TEST(DeviceErrorTables, PrinterTableIsCompleteAndInOrder)
{
    // The size and both end codes are fixed here, apart from the expected file.
    EXPECT_EQ(FiscalPrinterErrorRows.size(), 254u);
    ExpectTable(FiscalPrinterErrorRows, "FiscalPrinter.ErrorList");
    EXPECT_EQ(FiscalPrinterErrorRows.front().Code, 1);
    EXPECT_EQ(FiscalPrinterErrorRows.back().Code, 9999);
}

TEST(DeviceErrorTables, CashRegisterTableIsCompleteAndInOrder)
{
    EXPECT_EQ(CashRegisterErrorRows.size(), 313u);
    ExpectTable(CashRegisterErrorRows, "ECR.ErrorList");
    EXPECT_EQ(CashRegisterErrorRows.front().Code, 1);
    EXPECT_EQ(CashRegisterErrorRows.back().Code, 377);
}

TEST(DeviceErrorTables, CodeRangesOfBothTables)
{
    // The ranges the device documentation lists, code by code.
    auto codes = [](auto ranges) {
        std::vector<int32_t> v;
        for (auto [a, b] : ranges)
            for (int32_t c = a; c <= b; ++c)
                v.push_back(c);
        return v;
    };
    std::vector<int32_t> printer, ecr;
    for (const auto& r : FiscalPrinterErrorRows)
        printer.push_back(r.Code);
    for (const auto& r : CashRegisterErrorRows)
        ecr.push_back(r.Code);
    // codes expands each inclusive pair, for example {80, 84} into 80..84, five codes. The printer
    // pairs give 58+5+10+4+143+33+1 = 254 codes, and the register pairs give 313, matching the
    // sizes above.
    EXPECT_EQ(printer, codes(std::vector<std::pair<int, int>>{
                           {1, 58}, {80, 84}, {90, 99}, {500, 503}, {998, 1140}, {1500, 1532}, {9999, 9999}}));
    EXPECT_EQ(ecr, codes(std::vector<std::pair<int, int>>{{1, 51},
                                                          {80, 181},
                                                          {182, 251},
                                                          {253, 278},
                                                          {300, 300},
                                                          {309, 311},
                                                          {314, 323},
                                                          {326, 331},
                                                          {334, 377}}));
}

TEST(DeviceErrorTables, Lookups)
{
    // Every text ends with the code in parentheses. Code 23 differs between the two tables. Codes
    // outside the ranges (printer 60, register 252, -1) give the unknown-error text. Register rows
    // 18 and 134 give only the space and the code.
    const struct {
        bool printer;
        int32_t code;
        const char* text;
    } cases[] = {
        {true, 999, "Brak papieru (999)"},
        {true, 23, "Błąd liczby linii paragonu (23)"},
        {false, 23, "Brak papieru (23)"},
        {true, 60, "Nieznany błąd (60)"},
        {false, 18, " (18)"},
        {false, 134, " (134)"},
        {false, 127, "Obniżka \"z ręki\" zabroniona (127)"},
        {false, 252, "Nieznany błąd (252)"},
        {true, 1, "Niezaprogramowany zegar (1)"},
        {true, 9999, "Błąd krytyczny (9999)"},
        {false, 377, "Subskrypcja faktur wygasła. (377)"},
        {true, -1, "Nieznany błąd (-1)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.printer ? FiscalPrinterErrorText(c.code) : CashRegisterErrorText(c.code), QString::fromUtf8(c.text))
            << c.code;
}

TEST(DeviceErrorTables, RaiseChoosesTheTableByDeviceType)
{
    // Only the three hardware register types raise ECashRegisterError with the register text.
    // Every other type raises EFiscalPrinterError with the printer text. Code 23 is used because
    // its text differs between the tables.
    const struct {
        TTypUrzadzenia type;
        bool cashRegister;
    } cases[] = {
        {TTypUrzadzenia::TypNieznany, false},      {TTypUrzadzenia::TypDrukarka, false},
        {TTypUrzadzenia::TypKasaWirtualna, false}, {TTypUrzadzenia::TypKasaSprzetowa, true},
        {TTypUrzadzenia::TypKasaZFakturami, true}, {TTypUrzadzenia::TypKasaTaxi, true},
    };
    for (const auto& c : cases) {
        // A device info with an empty configuration string; only its type matters here.
        TDeviceInfo d{QString()};
        d.SetTypUrzadzenia(c.type);
        try {
            RaiseDeviceError(&d, 23);
        } catch (const ECashRegisterError& e) {
            EXPECT_TRUE(c.cashRegister);
            EXPECT_EQ(e.Message(), QString::fromUtf8("Urządzenie zgłosiło błąd: \"Brak papieru (23)\""));
        } catch (const EFiscalPrinterError& e) {
            EXPECT_FALSE(c.cashRegister);
            EXPECT_EQ(e.Message(), QString::fromUtf8("Urządzenie zgłosiło błąd: \"Błąd liczby linii paragonu (23)\""));
        }
    }
    // A null device takes the printer branch.
    EXPECT_THROW(RaiseDeviceError(nullptr, 60), EFiscalPrinterError);
}

TEST(DeviceErrorTables, TextsFollowTheLanguage)
{
    // The translation function prefixes "EN:" to each Polish source text, so translated output can
    // be told apart.
    UnitTexts::Retranslate(TLanguage::English, [](const QString& pl) { return QStringLiteral("EN:") + pl; });
    EXPECT_EQ(FiscalPrinterErrorText(999), QStringLiteral("EN:Brak papieru (999)"));
    EXPECT_EQ(CashRegisterErrorText(252), QString::fromUtf8("EN:Nieznany błąd (252)"));
    try {
        RaiseDeviceError(nullptr, 999);
    } catch (const EFiscalPrinterError& e) {
        // Both the outer message and the inner error text go through translation, hence two
        // prefixes.
        EXPECT_EQ(e.Message(), QString::fromUtf8("EN:Urządzenie zgłosiło błąd: \"EN:Brak papieru (999)\""));
    }
    // Puts Polish back with no translation function, so later tests in the same process see the
    // source texts.
    UnitTexts::Retranslate(TLanguage::Polish, {});
    EXPECT_EQ(FiscalPrinterErrorText(999), QStringLiteral("Brak papieru (999)"));
}

} // namespace
