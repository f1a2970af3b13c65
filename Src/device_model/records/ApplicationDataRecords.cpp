/*
 * Decodes application data records of two byte layouts into one 76-byte normalised form and
 * renders that form as text. Create checks the length, picks ID 19 or 57 from it and builds the
 * object. SetBinaryData copies the bytes into the buffer of the matching layout, then fills FData
 * only when the ID agrees with that layout. ToString reads only FData and adds the application
 * name just for IDs 57 and 58.
 */
#include "device_model/records/ApplicationDataRecords.h"

#include "common/Format.h"

#include <cstring>

TUnitText rstrApplicationChecksum{"FiscalMemory", "  Suma kontrolna programu pracy kasy: "};
TUnitText rstrApplicationNameAndNumber{"FiscalMemory", " Nazwa i numer aplikacji: "};
TUnitText rstrApplicationVersion{"FiscalMemory", "  Wersja aplikacji: "};

void TApplicationDataObject::CheckCreateSize(const char* className, const TBytes& data)
{
    // Every length but 44 and 76 is refused here, so Create's later choice of ID needs only the
    // 44-byte test.
    if (data.size() != 44 && data.size() != 76)
        throw EInvalidBinaryDataSize(Format(rstrInvalidBinaryDataSize2, className, 44, 76, data.size()));
}

void TApplicationDataObject::SetBinaryData(const TBytes& value)
{
    TFiscalMemoryObject::SetBinaryData(value);
    if (FBinaryData.size() == 44)
        std::memcpy(&Data19, FBinaryData.constData(), sizeof(Data19));
    else if (FBinaryData.size() == 76)
        std::memcpy(&Data57, FBinaryData.constData(), sizeof(Data57));
    else
        RaiseSize({44, 76});

    // FData is reset on every call, so data set a second time never keeps fields of the earlier
    // data.
    FData = TApplicationData57Record{};
    FData.Date = EmptyFMDateTime;
    // The normalised form is taken only from the layout the data really has:
    // an ID whose layout differs from the data leaves it cleared.
    if ((FId == 19 || FId == 39) && FBinaryData.size() == 44) {
        FData.Date = Data19.Date;
        std::memcpy(FData.Sha256, Data19.Sha256, sizeof(FData.Sha256));
        FData.Version = Data19.Version;
    } else if ((FId == 57 || FId == 58) && FBinaryData.size() == 76) {
        FData.Date = Data57.Date;
        std::memcpy(FData.Sha256, Data57.Sha256, sizeof(FData.Sha256));
        std::memcpy(FData.Name, Data57.Name, sizeof(FData.Name));
        FData.Version = Data57.Version;
    }
}

// The digits are split as text, so nothing is rounded: 0 gives "0.00", 7 gives "0.07", 123 gives
// "1.23".
QString TApplicationDataObject::VersionText(uint32_t version)
{
    const QString d = QString::number(version);
    if (d.size() == 1)
        return QStringLiteral("0.0") + d;
    if (d.size() == 2)
        return QStringLiteral("0.") + d;
    // Three digits and more: a point before the last two (12.34 for 1234).
    return d.left(d.size() - 2) + QLatin1Char('.') + d.right(2);
}

QString TApplicationDataObject::ToString() const
{
    using namespace FMText;
    QString s = TFiscalMemoryObject::ToString() + Line(rstrLabelDateTime, Date(FData.Date)) +
                Line(rstrApplicationChecksum, HexLower(FData.Sha256, 32));
    // Only IDs 57 and 58 carry a name; its 31 bytes and the version share one line, while IDs 19
    // and 39 show the version alone.
    if (FId == 57 || FId == 58)
        s += Line(rstrApplicationNameAndNumber,
                  AnsiField(reinterpret_cast<const uint8_t*>(FData.Name), 31) + QLatin1Char(' ') +
                      VersionText(FData.Version));
    else
        s += Line(rstrApplicationVersion, VersionText(FData.Version));
    return s;
}

std::unique_ptr<TApplicationData> TApplicationData::Create(int32_t AIndex, const TBytes& ABinaryData)
{
    CheckCreateSize("TApplicationData", ABinaryData);
    return CreateAs<TApplicationData>(ABinaryData.size() == 44 ? 19 : 57, AIndex, ABinaryData);
}

ORM_REGISTER_FM_RECORD_CLASS(TApplicationData, TFMRecordType::ApplicationData19, TFMRecordType::ApplicationData57)
