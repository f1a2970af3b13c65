// Every record kind with a layout of its own goes through the record factory
// from builder bytes, and the factory's class table has a class for every kind.

#include "support/FMRecordBuilderMore.h"
#include "common/Format.h"
#include "device_model/records/DeviceCertificatesRecords.h"
#include "device_model/records/ProgramDataRecords.h"
#include "device_model/records/CertificateRecords.h"
#include "device_model/records/HeaderRecords.h"
#include "device_model/records/IdentityRecords.h"
#include "device_model/records/ReductionRecords.h"
#include "device_model/records/ServiceRecords.h"
#include "device_model/records/SettingsRecords.h"

#include <gtest/gtest.h>

#include <functional>

using namespace FMRecordBuilder;

namespace {

// Checks the record factory in three ways. First, each listed record kind is built by GetFMObject
// from builder bytes and must report its expected class name, index, data and flags, and must
// reject data that is one byte too long, one byte short or empty. Second, the factory's class
// table must have a creator for every type below FMRecordTypeCount except Unknown. Third, the
// classes' own Create functions must choose the same ID from the data size as the catalogue does
// for the factory. Date is the one fixed timestamp every record here carries, and every rendered
// text must begin with it.
const QByteArray Date = FMDate(2024, 5, 17, 13, 45, 30);

// Both tests take their bytes from here, so a kind whose minimal record would be read as a
// different ID needs its own branch.
QByteArray DataFor(int id)
{
    // A relief-rate table of layout 59 needs at least one item: 12 bytes
    // without items read as layout 24.
    if (id == 59)
        return ReductionRateItems59(Date, 1, {TRateItem{"Ulga", 1, 2, 1000}});
    return MinimalRecord(id);
}

TEST(FMRecordsFactoryTest, EveryKindRoundTripsThroughTheFactory)
{
    // Fixed to a dot before any record is rendered, so the rendered text does not depend on a
    // separator set elsewhere in the process.
    SetDecimalSeparator(QLatin1Char('.'));
    // Layout variants of one kind, such as 17 and 60 or 24 and 59, share one class name, so the
    // class check alone cannot tell them apart; Id() is compared with the catalogue ID as well.
    const std::pair<TFMRecordType, const char*> kinds[] = {
        {TFMRecordType::TaxRatesChange, "TTaxRatesChange"},
        {TFMRecordType::DateTimeChange, "TDateTimeChange"},
        {TFMRecordType::RepositoryServerConfig, "TRepositoryServerConfig"},
        {TFMRecordType::ProducerData, "TProducerData"},
        {TFMRecordType::FiscalModeBeg17, "TFiscalModeBeg"},
        {TFMRecordType::FiscalModeBeg60, "TFiscalModeBeg"},
        {TFMRecordType::FiscalModeEnd, "TFiscalModeEnd"},
        {TFMRecordType::ReductionRateItems24, "TReductionRateItems"},
        {TFMRecordType::ReductionRateItems59, "TReductionRateItems"},
        {TFMRecordType::ReductionGroupItems, "TReductionGroupItems"},
        {TFMRecordType::ReductionItems, "TReductionItems"},
        {TFMRecordType::DeviceCertificates43, "TDeviceCertificates"},
        {TFMRecordType::DeviceCertificates53, "TDeviceCertificates"},
        {TFMRecordType::RepositoryCertificates44, "TRepositoryCertificates"},
        {TFMRecordType::RepositoryCertificates52, "TRepositoryCertificates"},
        {TFMRecordType::SSLCertificate49, "TSSLCertificate"},
        {TFMRecordType::SSLCertificate51, "TSSLCertificate"},
        {TFMRecordType::KeyChange32, "TKeyChange"},
        {TFMRecordType::KeyChange54, "TKeyChange"},
        {TFMRecordType::ServiceAction, "TServiceAction"},
        {TFMRecordType::ProtectedMemoryChange, "TProtectedMemoryChange"},
        {TFMRecordType::UpdateServerConfig, "TUpdateServerConfig"},
        {TFMRecordType::ProtectedMemoryError, "TProtectedMemoryError"},
        {TFMRecordType::PowerFail, "TPowerFail"},
        {TFMRecordType::SaleLock, "TSaleLock"},
        {TFMRecordType::ApplicationUpdateError, "TApplicationUpdateError"},
        {TFMRecordType::CountersError, "TCountersError"},
        {TFMRecordType::ServiceInspection, "TServiceInspection"},
        {TFMRecordType::OnlineModeActivation, "TOnlineModeActivation"},
        {TFMRecordType::OnlineModeDeactivation, "TOnlineModeDeactivation"},
        {TFMRecordType::SaleUnlock, "TSaleUnlock"},
        {TFMRecordType::FMApplicationData, "TFMApplicationData"},
        {TFMRecordType::ApplicationChange39, "TApplicationChange"},
        {TFMRecordType::ApplicationChange58, "TApplicationChange"},
        {TFMRecordType::GeneralParameter, "TGeneralParameter"},
        {TFMRecordType::TaximeterData, "TTaximeterData"},
        {TFMRecordType::PointOfSaleAddress, "TPointOfSaleAddress"},
        {TFMRecordType::PrintoutHeader48, "TPrintoutHeader"},
        {TFMRecordType::PrintoutHeader50, "TPrintoutHeader"},
        {TFMRecordType::PrintoutHeader55, "TPrintoutHeader"},
    };
    for (const auto& [type, cls] : kinds) {
        // The catalogue entry supplies the numeric ID used both to build the data and to check
        // Id(); a null entry stops this kind before it is dereferenced.
        const TFMRecordInfo* info = FMInfo().GetByType(type);
        ASSERT_NE(info, nullptr);
        SCOPED_TRACE(info->ID());
        // The data is built once per kind, so the same bytes can be compared with BinaryData()
        // under both flag settings.
        const QByteArray data = DataFor(info->ID());
        // The flag is passed as CRC-ok and hidden, and its negation as lock. Lock therefore always
        // differs from the other two, so storing lock in either of their slots makes a check fail.
        for (bool flag : {false, true}) {
            // 77 is an arbitrary index that must come back unchanged from Index().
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
            // The record date comes back through the class's normalised form.
            EXPECT_TRUE(obj->ToString().startsWith("  Data i czas: 2024-05-17 13:45:30\r\n")) << obj->ToString().toStdString();
            // Every rendered line ends with CRLF, including the last one.
            EXPECT_TRUE(obj->ToString().endsWith("\r\n"));
        }
        // Sizes are matched exactly. One extra zero byte, one byte fewer and no bytes at all must
        // each throw, even for the kinds that accept two or three layouts.
        EXPECT_THROW(GetFMObject(type, 1, data + '\0', true, true, false), EInvalidBinaryDataSize);
        EXPECT_THROW(GetFMObject(type, 1, data.left(data.size() - 1), true, true, false), EInvalidBinaryDataSize);
        EXPECT_THROW(GetFMObject(type, 1, QByteArray(), true, true, false), EInvalidBinaryDataSize);
    }
}

TEST(FMRecordsFactoryTest, ClassTableCoversEveryKind)
{
    // Every type value from 1 up to, but not including, FMRecordTypeCount must have a creator. A
    // type added without a registered class fails here, and the trace shows its value.
    for (int o = 1; o < FMRecordTypeCount; ++o) {
        SCOPED_TRACE(o);
        EXPECT_NE(GetFMRecordClassCreator(static_cast<TFMRecordType>(o)), nullptr);
    }
    // Unknown has no class, so the factory has nothing to build for it.
    EXPECT_EQ(GetFMRecordClassCreator(TFMRecordType::Unknown), nullptr);
}

// Objects made by a class's own constructor equal those of the factory when
// the catalogue's ID and the data size agree.
TEST(FMRecordsFactoryTest, OwnConstructorsChooseTheIdBySize)
{
    // Create receives only the index and the data, so each class must infer its ID from the data
    // size. TFiscalModeBeg is the exception: it is given the ID explicitly.
    struct Case {
        int Id;
        std::function<std::unique_ptr<TFiscalMemoryObject>(const QByteArray&)> Create;
    };
    const Case cases[] = {
        {24, [](const QByteArray& d) { return TReductionRateItems::Create(1, d); }},
        {59, [](const QByteArray& d) { return TReductionRateItems::Create(1, d); }},
        {43, [](const QByteArray& d) { return TDeviceCertificates::Create(1, d); }},
        {53, [](const QByteArray& d) { return TDeviceCertificates::Create(1, d); }},
        {44, [](const QByteArray& d) { return TRepositoryCertificates::Create(1, d); }},
        {52, [](const QByteArray& d) { return TRepositoryCertificates::Create(1, d); }},
        {49, [](const QByteArray& d) { return TSSLCertificate::Create(1, d); }},
        {51, [](const QByteArray& d) { return TSSLCertificate::Create(1, d); }},
        {32, [](const QByteArray& d) { return TKeyChange::Create(1, d); }},
        {54, [](const QByteArray& d) { return TKeyChange::Create(1, d); }},
        {39, [](const QByteArray& d) { return TApplicationChange::Create(1, d); }},
        {58, [](const QByteArray& d) { return TApplicationChange::Create(1, d); }},
        {48, [](const QByteArray& d) { return TPrintoutHeader::Create(1, d); }},
        {50, [](const QByteArray& d) { return TPrintoutHeader::Create(1, d); }},
        {55, [](const QByteArray& d) { return TPrintoutHeader::Create(1, d); }},
        {17, [](const QByteArray& d) { return TFiscalModeBeg::Create(17, 1, d); }},
        {60, [](const QByteArray& d) { return TFiscalModeBeg::Create(60, 1, d); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Id);
        const QByteArray data = DataFor(c.Id);
        auto own = c.Create(data);
        // The factory resolves the type from the ID through the catalogue. If a class's size rule
        // disagrees with the catalogue, the two texts differ.
        auto viaFactory = GetFMObject(FMInfo().GetTypeByID(c.Id), 1, data, true, true, false);
        EXPECT_EQ(own->Id(), c.Id);
        EXPECT_EQ(own->ToString(), viaFactory->ToString());
    }
}

} // namespace
