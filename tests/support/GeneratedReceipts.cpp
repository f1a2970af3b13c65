/*
 * Builds receipt JPK documents in memory at construction and serves them to the sale report code
 * through the ISaleReportSource interface, with no files or signatures behind them. LoadJPKObject
 * parses the stored bytes again on each call, so every caller gets a tree of its own. The static
 * helpers give the report options, the path of the kept digests, and the line format of that file:
 * count, report name, SHA-256 in hex, and byte size.
 */
#include "support/GeneratedReceipts.h"

#include "common/Json.h"
#include "protected_memory/PM.h"

#include <QCryptographicHash>

TGeneratedReceipts::TGeneratedReceipts(int Count)
{
    // Each JPK is built from i alone, so the list for a smaller Count is a prefix of the list for
    // a larger one.
    FJPKs.reserve(static_cast<size_t>(Count));
    for (int i = 0; i < Count; ++i)
        FJPKs.push_back(JPK(i));
}

std::unique_ptr<TJSONValue> TGeneratedReceipts::LoadJPKObject(int64_t i) const
{
    // The index is used as given, so it must lie in 0 .. Count - 1.
    return TPM::ParseJPKObject(FJPKs[static_cast<size_t>(i)]);
}

QByteArray TGeneratedReceipts::JPK(int i)
{
    const char* goods[] = {"Chleb", "Mleko 3,2%", "Woda", "Mas\xB3o", "Jab\xB3ka", "Kawa", "Herbata", "Ser"};
    QByteArray items;
    for (int k = 0; k < 4; ++k) {
        // Goods step by 3 modulo 8: for i = 0 the four items take goods 0, 3, 6 and 1, with tax
        // letters A, A, A and B from g % 3.
        const int g = (i + k * 3) % 8;
        // Items are joined by commas. Quantity is k + 1, price is 100 + g, and brutto is their
        // product: k = 1, g = 3 gives "2 szt", 103 and 206.
        items += QByteArray(k ? "," : "") + "{\"towar\":{\"nazwa\":\"" + goods[g] + "\",\"idStPTU\":\"" +
                 char('A' + g % 3) + "\",\"ilosc\":\"" + QByteArray::number(k + 1) +
                 " szt\",\"cena\":" + QByteArray::number(100 + g) +
                 ",\"brutto\":" + QByteArray::number((100 + g) * (k + 1)) + "}}";
    }
    // JPKID is i + 1, nrDok is i + 10 and nrParag is i. The minute is 10 + i % 50, so it stays
    // within 10..59. Totals, tax rates and payment are the same fixed values for every receipt.
    return "{\"JPKID\":" + QByteArray::number(i + 1) +
           ",\"naglowek\":{\"nrUnik\":\"ABC12345678\",\"dataJPK\":\"2024-05-06T10:00:00Z\"},\"content\":[{"
           "\"paragon\":{\"nrDok\":" +
           QByteArray::number(i + 10) + ",\"nrParag\":\"" + QByteArray::number(i) +
           "\",\"nrKasy\":\"K1\",\"kasjer\":\"Anna\",\"zakSprzed\":\"2024-05-06T10:" + QByteArray::number(10 + i % 50) +
           ":00Z\",\"podsum\":{\"sprzedNO\":0,\"sumaBrutto\":1000,\"sumaOpust\":0,\"waluta\":\"PLN\"},"
           "\"pozycja\":[" +
           items +
           "],\"stPTU\":[{\"id\":\"A\",\"wart\":2300},{\"id\":\"B\",\"wart\":800},{\"id\":\"C\",\"wart\":500}],"
           "\"sumaNetto\":[{\"idStPTU\":\"A\",\"vat\":187,\"brutto\":1000}],"
           "\"platnosc\":[{\"forma\":1,\"nazwa\":\"Got\xF3wka\",\"wart\":1000}]}}]}\r\n";
}

TProtectedMemorySaleReportParameters TGeneratedReceipts::ReportParameters()
{
    TProtectedMemorySaleReportParameters p(true);
    p.AddPaymentForms = true;
    return p;
}

QString TGeneratedReceipts::KeptDigestsFile()
{
    // The macro and the literal join at compile time, so the path points into the test sources,
    // not the build folder.
    return QStringLiteral(ORM_TEST_SOURCE_DIR "/viewers/data/sale_reports/bench.digests");
}

QByteArray TGeneratedReceipts::DigestLine(int Count, const char* Report, const QByteArray& Bytes)
{
    // Example: "100 goods <64 lowercase hex digits> 52341" followed by a newline.
    return QByteArray::number(Count) + ' ' + Report + ' ' +
           QCryptographicHash::hash(Bytes, QCryptographicHash::Sha256).toHex() + ' ' +
           QByteArray::number(Bytes.size()) + '\n';
}
