/*
 * Writes a device's fiscal-memory records and protected-memory documents from one entry list, with
 * each entry's signature derived from its seed so both stores agree by default. Days up to 31 fall
 * in May 2024, larger ones count days from 2014-01-01. Write walks the entries in order and
 * numbers FM records and JPK ids from 1, each counter on its own. Overrides change one side's sign
 * or move a sale document's signature into a JWS.
 */
#include "support/PairedMemories.h"

#include "device_model/FMRecordStore.h"
#include "protected_memory/PM.h"
#include "support/FMRecordBuilder.h"
#include "support/FMStoreBuilder.h"

#include <QDate>

using namespace FMRecordBuilder;

namespace PairedMemories {

namespace {

QDate Date(int day)
{
    // Day 5 is 2024-05-05; day 40 is 2014-02-10.
    return day <= 31 ? QDate(2024, 5, day) : QDate(2014, 1, 1).addDays(day);
}

QString IsoTime(int day, int hour, int minute)
{
    // IsoTime(5, 8, 0) gives "2024-05-05T08:00:00Z".
    return Date(day).toString(Qt::ISODate) + QStringLiteral("T%1:%2:00Z")
                                                 .arg(hour, 2, 10, QLatin1Char('0'))
                                                 .arg(minute, 2, 10, QLatin1Char('0'));
}

QByteArray FMDateOf(int day, int hour, int minute = 0)
{
    const QDate d = Date(day);
    return FMDate(d.year(), d.month(), d.day(), hour, minute);
}

QByteArray DailyJPK(int no, int day, const QByteArray& sign)
{
    // The totals here (gross 1230, tax 230 and net 1000 under rate A, 3 receipts, sales from 08:00
    // to 22:00) match DailyRecord's fields; the sign goes into podpis.RSA as hex.
    return QStringLiteral(R"({"naglowek":{"nrUnik":"ABC12345678"},"content":[{"rapDob":{"nrRap":%1,)"
                          R"("rozpSprzed":"%2","zakSprzed":"%3","stPTU":[{"id":"A","wart":2300},)"
                          R"({"id":"B","wart":800},{"id":"C","wart":500},{"id":"D","wart":0},{"id":"E","wart":"ZW"}],)"
                          R"("sprzedPar":{"sumaPod":230,"sumaBrutto":1230,"wartWgPTU":[{"idStPTU":"A","netto":1000,"vat":230}]},)"
                          R"("waluta":"PLN","liczbaPar":3,"zakRap":"%4","podpis":{"RSA":"%5"}}}]})")
        .arg(no)
        .arg(IsoTime(day, 8, 0), IsoTime(day, 22, 0), IsoTime(day, 23, 59), QString::fromLatin1(sign.toHex()))
        .toUtf8();
}

QByteArray DailyRecord(int no, int day, const QByteArray& sign)
{
    const QDate d = Date(day);
    TDailyReportFields f;
    f.No = static_cast<uint16_t>(no);
    f.Date = FMDateOf(day, 23, 59);
    f.ReceiptSaleArray[0] = 1230;
    f.ReceiptSale = 1230;
    f.TaxArray[0] = 230;
    f.Tax = 230;
    f.NetsArray[0] = 1000;
    f.Netto = 1000;
    f.ReceiptCount = 3;
    f.FirstSaleDateTime = FMDate2(d.year(), d.month(), d.day(), 8, 0, 0, 0);
    f.LastSaleDateTime = FMDate2(d.year(), d.month(), d.day(), 22, 0, 0, 0);
    f.Sign = sign;
    return DailyReport(1, f);
}

} // namespace

QByteArray Signature(int n, int size)
{
    QByteArray s(size, '\0');
    // Byte i is (n*31 + i*7) mod 256: seed 2 gives 62, 69, 76 and so on.
    for (int i = 0; i < size; ++i)
        s[i] = static_cast<char>((n * 31 + i * 7) & 0xFF);
    return s;
}

double Time(int day, int hour, int minute, int second, int msec)
{
    const QDate d = Date(day);
    return FMStoreBuilder::DateTime(d.year(), d.month(), d.day(), hour, minute, second, msec);
}

int32_t TypeBit(TPMDocumentType t)
{
    // The type's ordinal becomes a single bit: ordinal 1 gives 1, ordinal 3 gives 4.
    return 1 << (Ord(t) - 1);
}

void Write(const TDeviceInfo& Info, const std::vector<TEntry>& Entries, const TOverrides& Overrides)
{
    TFM fm(TFMStorageType::IndexAndData, Info.GetFiscalMemoryStorageFolder(true));
    TPM pm(TPMStorageType::IndexAndData, Info.GetProtectedMemoryStorageFolder(true));
    int record = 0;
    int64_t jpkId = 0;
    for (const TEntry& e : Entries) {
        const double t = Time(e.Day, e.Hour);
        const bool daily = e.Kind == TEntry::DailyReport;
        // Daily reports get 256-byte signatures and all other entries 32-byte ones.
        const QByteArray sign = Signature(e.N, daily ? 256 : 32);
        const QByteArray fmSign = Overrides.FMSign.value(e.N, sign);
        // Fiscal report entries never get an FM record; the others get record id 1 (daily), 20
        // (receipt), 21 (cancelled) or 22 (invoice).
        if (e.InFM && e.Kind != TEntry::FiscalReport) {
            const int id = daily                                ? 1
                           : e.Kind == TEntry::Receipt          ? 20
                           : e.Kind == TEntry::CancelledReceipt ? 21
                                                                : 22;
            const QByteArray data =
                daily ? DailyRecord(e.N, e.Day, fmSign) : FiscalPrintout(FMDateOf(e.Day, e.Hour), fmSign.left(20), 100);
            // The record number grows only when an FM record is written, so it drifts from the JPK
            // ids once entries skip a store.
            fm.Append(++record, t, id, true, true, false, data, false);
        }
        if (!e.InPM)
            continue;
        TPMDocumentType type = TPMDocumentType::Receipt;
        QByteArray jpk;
        QByteArray jws;
        switch (e.Kind) {
        case TEntry::DailyReport:
            type = TPMDocumentType::DailyReport;
            // PMDaily replaces only the document's sign and FMSign only the record's, which lets a
            // test make the two disagree.
            jpk = DailyJPK(e.N, e.Day, Overrides.PMDaily.value(e.N, sign));
            break;
        case TEntry::FiscalReport:
            type = TPMDocumentType::FiscalReport;
            jpk = R"({"content":[{"rapFisk":{}}]})";
            break;
        default:
            type = e.Kind == TEntry::Receipt            ? TPMDocumentType::Receipt
                   : e.Kind == TEntry::CancelledReceipt ? TPMDocumentType::CancelledReceipt
                                                        : TPMDocumentType::Invoice;
            // A JWSOnly sale has no podpis in its JPK; its sign is the third part of a JWS whose
            // first two parts are fixed.
            if (Overrides.JWSOnly.contains(e.N)) {
                jpk = R"({"content":[{"paragon":{"nrDok":1}}]})";
                jws = "eyJhbGciOiJSUzI1NiJ9.e30." +
                      sign.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
            } else {
                jpk = R"({"content":[{"paragon":{"nrDok":1}}],"podpis":{"RSA":")" + sign.toHex() + R"("}})";
            }
        }
        // JPK ids count only the entries written to protected memory; the PRN and MTD parts stay
        // empty.
        pm.Append(++jpkId, t, TypeBit(type), jpk, jws, {}, {}, false);
    }
}

} // namespace PairedMemories
