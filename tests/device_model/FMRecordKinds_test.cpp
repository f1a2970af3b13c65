/*
 * Builds raw byte images of fiscal-memory records with the FMRecordBuilder helpers and checks how
 * each record kind reads them back. Each kind reports a fixed ID, the index and flags it was
 * given, and a CRLF-terminated text that opens with the shared date line. Wrong sizes raise
 * EInvalidBinaryDataSize with a Polish message naming the class and both byte counts. The fixture
 * resets the shared decimal separator before each test because one test switches it to a comma.
 * The factory test runs every kind of the module through GetFMObject, and the last test checks
 * that unlisted kinds are refused.
 */
#include "support/FMRecordBuilder.h"
#include "common/Format.h"
#include "device_model/records/ApplicationDataRecords.h"
#include "device_model/records/CurrencyChangeRecords.h"
#include "device_model/records/DailyReportRecords.h"
#include "device_model/records/ErrorRecords.h"
#include "device_model/records/FiscalEventRecords.h"
#include "device_model/records/FiscalMemoryObject.h"
#include "device_model/records/FiscalPrintoutRecords.h"
#include "device_model/records/ResetRecords.h"
#include "device_model/records/ServerConfigRecords.h"

#include <gtest/gtest.h>

using namespace FMRecordBuilder;

namespace {

// Fixture whose only job is to put the formatting state back to a known decimal separator.
class FMRecordKindsTest : public ::testing::Test {
protected:
    // Amount and rate texts depend on this separator, and CurrencyChange switches it to ','
    // midway, so each test starts again from '.'.
    void SetUp() override { SetDecimalSeparator(QLatin1Char('.')); }
};

// The 8-byte date that opens most images built here; DateLine is the first line of ToString for
// any record carrying it.
const QByteArray Date = FMDate(2024, 5, 17, 13, 45, 30);
const QString DateLine = "  Data i czas: 2024-05-17 13:45:30\r\n";

// Passes only when T::Create throws EInvalidBinaryDataSize with exactly this message; a Create
// that succeeds reaches FAIL, and any other exception type escapes the catch.
template <class T>
void ExpectSizeError(const QByteArray& data, const QString& message)
{
    try {
        T::Create(1, data);
        FAIL() << "no exception";
    } catch (const EInvalidBinaryDataSize& e) {
        EXPECT_STREQ(e.ClassName(), "EInvalidBinaryDataSize");
        EXPECT_EQ(e.Message(), message);
    }
}

TEST_F(FMRecordKindsTest, ResetTextAndSizeErrors)
{
    // The arguments after the date map, in order, to the six text lines below: reason 3, number
    // 1234, sales flag 1, type 2, data identifier 77 and daily report number 65535, packed into 20
    // bytes.
    const QByteArray data = Reset(Date, 3, 1234, 1, 2, 77, 65535);
    ASSERT_EQ(data.size(), 20);
    // The ID comes from the class, not from the bytes; Create(index, data) sets CRC OK and Lock,
    // and leaves Hidden clear.
    auto r = TReset::Create(5, data);
    EXPECT_EQ(r->Id(), 7);
    EXPECT_EQ(r->Index(), 5);
    EXPECT_TRUE(r->CRCOK());
    EXPECT_TRUE(r->Lock());
    EXPECT_FALSE(r->Hidden());
    EXPECT_EQ(r->ToString(), DateLine + QString::fromUtf8("  Powód: 3\r\n"
                                                          "  Numer: 1234\r\n"
                                                          "  Zarejestrowano sprzedaż (flaga): 1\r\n"
                                                          "  Typ: 2\r\n"
                                                          "  Identyfikator danych: 77\r\n"
                                                          "  Numer bieżącego raportu dobowego: 65535\r\n"));
    // The same 20-byte image is accepted by the RAM and PLU database resets, which differ from
    // TReset only in ID (2 and 3).
    EXPECT_EQ(TRAMReset::Create(1, data)->Id(), 2);
    EXPECT_EQ(TPLUDBReset::Create(1, data)->Id(), 3);
    // 19 and 21 are one byte short and one over; 0 checks that an empty buffer gets the same
    // message with the count 0.
    for (int n : {19, 21, 0}) {
        ExpectSizeError<TRAMReset>(QByteArray(n, '\0'),
                                   QString::fromUtf8("Nieprawidłowy rozmiar danych dla obiektu TRAMReset (ID = 2). "
                                                     "Wymagana ilość bajtów: 20, wstawiana ilość bajtów: %1.")
                                       .arg(n));
    }
    ExpectSizeError<TReset>(QByteArray(21, '\0'),
                            QString::fromUtf8("Nieprawidłowy rozmiar danych dla obiektu TReset (ID = 7). Wymagana "
                                              "ilość bajtów: 20, wstawiana ilość bajtów: 21."));
}

TEST_F(FMRecordKindsTest, LaterWriteOfWrongSizeKeepsBytesAndRaises)
{
    // Builds a valid record first, so the failing write below has earlier parsed fields to keep.
    auto r = TReset::Create(1, Reset(Date, 1, 2, 3, 4, 5, 6));
    // A wrong-sized write still stores the new bytes before throwing, while Data() keeps the
    // fields parsed from the earlier 20-byte image.
    EXPECT_THROW(r->SetBinaryDataValue(QByteArray(3, 'x')), EInvalidBinaryDataSize);
    EXPECT_EQ(r->BinaryData(), QByteArray(3, 'x'));
    EXPECT_EQ(r->Data().No, 2); // packed copy of the earlier data
}

TEST_F(FMRecordKindsTest, CurrencyChange)
{
    // FMDate2 adds milliseconds, shown as ",007". The rate has 8 implied decimals and is shown
    // with 4: 431234567 is 4.31234567, which rounds to 4.3123.
    const QByteArray data = CurrencyChange(Date, FMDate2(2024, 6, 1, 0, 0, 0, 7), "EUR", 431234567);
    auto r = TCurrencyChange::Create(2, data);
    EXPECT_EQ(r->Id(), 12);
    EXPECT_EQ(r->ToString(), DateLine + QString::fromUtf8("  Data i czas zmiany: 2024-06-01 00:00:00,007\r\n"
                                                          "  Nazwa waluty: EUR\r\n"
                                                          "  Kurs waluty: 4.3123\r\n"));
    SetDecimalSeparator(QLatin1Char(','));
    // A 4-letter name shows the name is not cut to 3 characters. INT64_MIN is
    // -92233720368.54775808 at 8 decimals, which rounds to 4 places as -92233720368,5478 with the
    // comma separator.
    auto p = TPrepareCurrencyChange::Create(2, CurrencyChange(Date, FMDate2(2024, 6, 1, 0, 0, 0, 7), "ABCD",
                                                              INT64_MIN));
    EXPECT_EQ(p->Id(), 11);
    EXPECT_TRUE(p->ToString().endsWith(QString::fromUtf8("  Nazwa waluty: ABCD\r\n  Kurs waluty: -92233720368,5478\r\n")));
    // 15000 at 8 decimals is 0.00015, exactly half a unit in the 4th place, so it rounds to 0.0002
    // and -0.0002.
    EXPECT_EQ(FormatScaledDecimal(15000, 8, 4), "0,0002"); // halves away from zero
    EXPECT_EQ(FormatScaledDecimal(-15000, 8, 4), "-0,0002");
}

TEST_F(FMRecordKindsTest, FiscalPrintoutSignAndValue)
{
    // The 20-byte signature is shown as 40 uppercase hex digits, so the first byte 0x0A prints as
    // "0A".
    QByteArray sign(20, char(0xFF));
    sign[0] = 0x0A;
    const QByteArray data = FiscalPrintout(Date, sign, 12345);
    // The value is in hundredths: 12345 shows as 123.45, right-aligned in a field of 10 characters
    // after "brutto: ".
    auto r = TReceipt::Create(9, data);
    EXPECT_EQ(r->Id(), 20);
    EXPECT_EQ(r->Value(), 12345);
    EXPECT_EQ(r->Sign()[0], 0x0A);
    EXPECT_EQ(r->ToString(), DateLine + QString::fromUtf8("  Podpis cyfrowy: 0AFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF\r\n"
                                                          "  Łączna wartość brutto:     123.45\r\n"));
    // 0xFFFFFFFF is read as unsigned, giving 4294967295 hundredths = 42949672.95. At 11 characters
    // it is wider than the field, so no padding precedes it.
    auto big = TInvoice::Create(1, FiscalPrintout(Date, sign, 0xFFFFFFFFu));
    EXPECT_EQ(big->Id(), 22);
    EXPECT_TRUE(big->ToString().endsWith(QString::fromUtf8("  Łączna wartość brutto: 42949672.95\r\n")));
    // The cancelled kinds accept the same image as their plain kinds; only their IDs differ.
    EXPECT_EQ(TCancelledReceipt::Create(1, data)->Id(), 21);
    EXPECT_EQ(TCancelledInvoice::Create(1, data)->Id(), 23);
}

TEST_F(FMRecordKindsTest, ApplicationDataLayoutsAndVersions)
{
    // Bytes 0xA0 to 0xBF give a checksum whose 64 lowercase hex digits can be told apart position
    // by position.
    QByteArray sha(32, '\0');
    for (int i = 0; i < 32; ++i)
        sha[i] = char(0xA0 + i);
    // The 44-byte layout makes the record ID 19; version 123 shows as 1.23.
    auto a = TApplicationData::Create(1, ApplicationData44(Date, sha, 123));
    EXPECT_EQ(a->Id(), 19);
    EXPECT_EQ(a->ToString(), DateLine +
                                 "  Suma kontrolna programu pracy kasy: "
                                 "a0a1a2a3a4a5a6a7a8a9aaabacadaeafb0b1b2b3b4b5b6b7b8b9babbbcbdbebf\r\n"
                                 "  Wersja aplikacji: 1.23\r\n");
    // The 76-byte layout makes it ID 57 and adds a name, shown before the version and separated by
    // one space; this line starts with a single space.
    auto b = TApplicationData::Create(1, ApplicationData76(Date, sha, "Kasa ABC", 42));
    EXPECT_EQ(b->Id(), 57);
    EXPECT_TRUE(b->ToString().endsWith(" Nazwa i numer aplikacji: Kasa ABC 0.42\r\n"));
    // 45 bytes fits neither layout; this message lists both allowed sizes and, unlike TReset's, no
    // ID.
    ExpectSizeError<TApplicationData>(QByteArray(45, '\0'),
                                      QString::fromUtf8("Nieprawidłowy rozmiar danych dla obiektu TApplicationData. "
                                                        "Wymagana ilość bajtów to 44 albo 76, wstawiana ilość bajtów: 45."));

    // Made by the factory for ID 57 with the 44-byte layout: the normalised
    // form stays cleared.
    auto c = GetFMObject(TFMRecordType::ApplicationData57, 3, ApplicationData44(Date, sha, 5), true, true, false);
    // The ID follows the requested kind 57. Because the 44-byte image does not match that kind,
    // the normalised fields keep their defaults: date 2000-01-01, a zero checksum, an empty name
    // and version 0.00.
    EXPECT_EQ(c->Id(), 57);
    EXPECT_EQ(c->ToString(), "  Data i czas: 2000-01-01 00:00:00\r\n"
                             "  Suma kontrolna programu pracy kasy: " +
                                 QString(64, '0') + "\r\n Nazwa i numer aplikacji:  0.00\r\n");

    // VersionText divides by 100 and always prints two hundredths digits: 5 → 0.05, 1000 → 10.00.
    // The largest 32-bit value shows it is handled as unsigned.
    const std::pair<uint32_t, const char*> versions[] = {{0, "0.00"},    {5, "0.05"},   {7, "0.07"},
                                                         {10, "0.10"},   {42, "0.42"},  {100, "1.00"},
                                                         {999, "9.99"},  {1000, "10.00"}, {1234, "12.34"},
                                                         {4294967295u, "42949672.95"}};
    for (const auto& [v, text] : versions)
        EXPECT_EQ(TApplicationDataObject::VersionText(v), text) << v;
}

TEST_F(FMRecordKindsTest, SharedKindsOfOtherRecordClasses)
{
    // The kinds that other record classes build on, through plain objects.
    auto e = TFiscalMemoryObject::CreateAs<TFiscalEventObject>(41, 1, FiscalEvent(Date));
    // A fiscal event built with ID 41 has only the date, so its text is the date line alone; 7
    // bytes, less than a date, is refused.
    EXPECT_EQ(e->ToString(), DateLine);
    EXPECT_THROW(TFiscalMemoryObject::CreateAs<TFiscalEventObject>(41, 1, QByteArray(7, '\0')),
                 EInvalidBinaryDataSize);

    // The final byte 0xB9 comes out as "ą", so the field is decoded through a single-byte code
    // page rather than as UTF-8.
    auto s = TFiscalMemoryObject::CreateAs<TServerConfigObject>(31, 1, ServerConfig(Date, "https://x.example/\xb9"));
    EXPECT_EQ(s->ToString(), DateLine + QString::fromUtf8("  Dane: https://x.example/ą\r\n"));
    // A field without a zero byte ends at its width.
    auto full = TFiscalMemoryObject::CreateAs<TServerConfigObject>(31, 1, ServerConfig(Date, QByteArray(260, 'a')));
    EXPECT_EQ(full->ToString(), DateLine + "  Dane: " + QString(260, 'a') + "\r\n");

    // A plain error object has an empty IdLabel, so its first field line reads "  : 17"; the label
    // comes only from the kinds built on it.
    auto err = TFiscalMemoryObject::CreateAs<TErrorObject>(33, 1, Error(Date, 17, 300));
    EXPECT_EQ(err->IdLabel(), "");
    EXPECT_EQ(err->ToString(), DateLine + QString::fromUtf8("  : 17\r\n  Numer bieżącego raportu dobowego: 300\r\n"));
}

TEST_F(FMRecordKindsTest, BaseObjectAndDates)
{
    // The bare base object produces no text for any data, and with 3 bytes it cannot hold a date,
    // so GetFMDateTime returns the empty value.
    auto b = TFiscalMemoryObject::Create(5, 10, QByteArray("abc"));
    EXPECT_EQ(b->ToString(), "");
    EXPECT_EQ(b->GetFMDateTime(), EmptyFMDateTime); // fewer than 8 bytes: no date
    auto r = TReset::Create(1, Reset(Date, 0, 0, 0, 0, 0, 0));
    // The year is stored as 24 and formatted as 2024.
    EXPECT_EQ(r->GetFMDateTime().Year, 24);
    EXPECT_EQ(FormatFMDateTime(r->GetFMDateTime(), QString(), FMDateTimePattern), "2024-05-17 13:45:30");
}

// Every kind of this module through the factory: the class of the kind, the
// catalogue's ID, the number and the flags.
TEST_F(FMRecordKindsTest, FactoryRoundTrip)
{
    // Each catalogue kind with the class GetFMObject must build. The four daily report kinds share
    // one class, and so do the two application data kinds.
    const std::pair<TFMRecordType, const char*> kinds[] = {
        {TFMRecordType::DailyReport01, "TDailyReport"},
        {TFMRecordType::DailyReport08, "TDailyReport"},
        {TFMRecordType::DailyReport09, "TDailyReport"},
        {TFMRecordType::DailyReport10, "TDailyReport"},
        {TFMRecordType::RAMReset, "TRAMReset"},
        {TFMRecordType::PLUDBReset, "TPLUDBReset"},
        {TFMRecordType::Reset, "TReset"},
        {TFMRecordType::PrepareCurrencyChange, "TPrepareCurrencyChange"},
        {TFMRecordType::CurrencyChange, "TCurrencyChange"},
        {TFMRecordType::Receipt, "TReceipt"},
        {TFMRecordType::CancelledReceipt, "TCancelledReceipt"},
        {TFMRecordType::Invoice, "TInvoice"},
        {TFMRecordType::CancelledInvoice, "TCancelledInvoice"},
        {TFMRecordType::ApplicationData19, "TApplicationData"},
        {TFMRecordType::ApplicationData57, "TApplicationData"},
    };
    for (const auto& [type, cls] : kinds) {
        // The ID comes from the catalogue, and MinimalRecord builds the smallest accepted image
        // for it, carrying the same date as Date above.
        const TFMRecordInfo* info = FMInfo().GetByType(type);
        ASSERT_NE(info, nullptr);
        SCOPED_TRACE(info->ID());
        const QByteArray data = MinimalRecord(info->ID());
        // CRC OK and Hidden follow flag while Lock takes its opposite, so across both passes every
        // flag is seen both set and clear.
        for (bool flag : {false, true}) {
            auto obj = GetFMObject(type, 77, data, flag, !flag, flag);
            ASSERT_NE(obj, nullptr);
            EXPECT_STREQ(obj->ClassName(), cls);
            EXPECT_STREQ(GetFMRecordClassName(type), cls);
            EXPECT_EQ(obj->Id(), info->ID());
            EXPECT_EQ(obj->Index(), 77);
            EXPECT_EQ(obj->BinaryData(), data);
            EXPECT_EQ(obj->CRCOK(), flag);
            EXPECT_EQ(obj->Lock(), !flag);
            EXPECT_EQ(obj->Hidden(), flag);
            EXPECT_EQ(FormatFMDateTime(obj->GetFMDateTime(), QString(), FMDateTimePattern), "2024-05-17 13:45:30");
            EXPECT_TRUE(obj->ToString().endsWith("\r\n"));
        }
        // One byte more or less is refused.
        EXPECT_THROW(GetFMObject(type, 1, data + '\0', true, true, false), EInvalidBinaryDataSize);
        EXPECT_THROW(GetFMObject(type, 1, data.left(data.size() - 1), true, true, false), EInvalidBinaryDataSize);
    }
    // The factory returns a base pointer; the cast checks that the object really is a
    // TDailyReport.
    auto dr = GetFMObject(TFMRecordType::DailyReport08, 4, MinimalRecord(8), false, false, true);
    ASSERT_NE(dynamic_cast<TDailyReport*>(dr.get()), nullptr);
    EXPECT_EQ(dr->Id(), 8);
}

TEST_F(FMRecordKindsTest, FactoryRefusesUnknownKinds)
{
    try {
        // The Unknown kind is refused with EUnknownRecordType and a message about writing a record
        // of unknown type to a file.
        GetFMObject(TFMRecordType::Unknown, 1, QByteArray(20, '\0'), true, true, false);
        FAIL();
    } catch (const EUnknownRecordType& e) {
        EXPECT_EQ(e.Message(), QString::fromUtf8("Nie można zapisać do pliku rekordu nieznanego typu."));
    }
    // Raw values that are not listed kinds, 56 and -1, are refused the same way instead of
    // building some object.
    EXPECT_THROW(GetFMObject(static_cast<TFMRecordType>(56), 1, QByteArray(20, '\0'), true, true, false),
                 EUnknownRecordType);
    EXPECT_THROW(GetFMObject(static_cast<TFMRecordType>(-1), 1, QByteArray(20, '\0'), true, true, false),
                 EUnknownRecordType);
}

} // namespace
