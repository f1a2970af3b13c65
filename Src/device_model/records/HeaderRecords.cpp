/*
 * Decodes the point-of-sale address record and the three printout header layouts into labelled
 * text. The address keeps its packed 272-byte copy and decodes its character fields only when
 * shown. The header copies the bytes into the raw layout that matches their size, then builds a
 * normalised form with decoded strings and ten line slots. The header's ID, already set when the
 * writer runs, picks which raw layout fills that form, and ToString reads only the normalised
 * form.
 */
#include "device_model/records/HeaderRecords.h"

#include "common/Format.h"

#include <algorithm>

namespace {

TUnitText rstrLabelPostalCode{"FiscalMemory", "  Kod pocztowy: "};
TUnitText rstrLabelCity{"FiscalMemory", "  Miejscowość: "};
TUnitText rstrLabelBuildingNo{"FiscalMemory", "  Numer budynku: "};
TUnitText rstrLabelFlatNo{"FiscalMemory", "  Numer lokalu: "};
TUnitText rstrLabelPostOfficeName{"FiscalMemory", "  Nazwa urzędu pocztowego: "};
TUnitText rstrLabelStreetName{"FiscalMemory", "  Nazwa ulicy: "};

TUnitText rstrLabelName{"FiscalMemory", "  Nazwa: "};
TUnitText rstrLabelBuilding{"FiscalMemory", "  Nr budynku: "};
TUnitText rstrLabelFlat{"FiscalMemory", "  Nr lokalu: "};
TUnitText rstrLabelPostOffice{"FiscalMemory", "  Poczta: "};
TUnitText rstrLabelStreet{"FiscalMemory", "  Ulica: "};
TUnitText rstrLabelLineNo{"FiscalMemory", "  Linia nr "};
TUnitText rstrLabelLineFormat{"FiscalMemory", "    Format: "};
TUnitText rstrLabelLineFont{"FiscalMemory", "    Czcionka: "};
TUnitText rstrLabelFieldNo{"FiscalMemory", "    Pole nr "};
TUnitText rstrLabelFieldType{"FiscalMemory", "      Typ: "};
TUnitText rstrLabelFieldText{"FiscalMemory", "      Tekst: "};

// Takes the width from the array's extent, so each fixed char field is decoded up to its first
// zero byte or across its whole width without a separate size argument.
template <size_t N>
QString Field(const char (&p)[N])
{
    return FMText::AnsiField(reinterpret_cast<const uint8_t*>(p), static_cast<int>(N));
}

// The three accepted header sizes, 5896, 5952 and 7208 bytes, used both to pick the ID in Create
// and to pick the raw layout in the writer.
constexpr int Size48 = sizeof(TPrintoutHeader48Record);
constexpr int Size50 = sizeof(TPrintoutHeader50Record);
constexpr int Size55 = sizeof(TPrintoutHeader55Record);

} // namespace

// ---- TPointOfSaleAddress ------------------------------------------------------

std::unique_ptr<TPointOfSaleAddress> TPointOfSaleAddress::Create(int32_t AIndex, const TBytes& ABinaryData)
{
    return CreateAs<TPointOfSaleAddress>(46, AIndex, ABinaryData);
}

void TPointOfSaleAddress::SetBinaryData(const TBytes& value)
{
    TFiscalMemoryObject::SetBinaryData(value);
    CopyLayout(FData);
}

QString TPointOfSaleAddress::ToString() const
{
    using namespace FMText;
    return TFiscalMemoryObject::ToString() + Line(rstrLabelDateTime, Date(FData.Date)) +
           Line(rstrLabelPostalCode, Field(FData.PostalCode)) + Line(rstrLabelCity, Field(FData.City)) +
           Line(rstrLabelBuildingNo, Field(FData.Building)) + Line(rstrLabelFlatNo, Field(FData.Flat)) +
           Line(rstrLabelPostOfficeName, Field(FData.PostOffice)) + Line(rstrLabelStreetName, Field(FData.Street));
}

// ---- TPrintoutHeader ----------------------------------------------------------

std::unique_ptr<TPrintoutHeader> TPrintoutHeader::Create(int32_t AIndex, const TBytes& ABinaryData)
{
    // The ID comes from the data size, e.g. 5952 bytes give ID 50; any other size raises here,
    // naming the three accepted sizes and the given one, before any object is built.
    int32_t id = 0;
    if (ABinaryData.size() == Size48)
        id = 48;
    else if (ABinaryData.size() == Size50)
        id = 50;
    else if (ABinaryData.size() == Size55)
        id = 55;
    else
        throw EInvalidBinaryDataSize(
            Format(rstrInvalidBinaryDataSize3, "TPrintoutHeader", Size48, Size50, Size55, ABinaryData.size()));
    return CreateAs<TPrintoutHeader>(id, AIndex, ABinaryData);
}

void TPrintoutHeader::Reset()
{
    FData = TPrintoutHeaderRecord{};
    FData.Date = EmptyFMDateTime;
}

void TPrintoutHeader::SetBinaryData(const TBytes& value)
{
    TFiscalMemoryObject::SetBinaryData(value);
    // The bytes are stored in the base before this test, so on a wrong size they stay kept when
    // RaiseSize throws; only the raw layout matching the size is overwritten.
    if (value.size() == Size48)
        std::memcpy(&Data48, value.constData(), Size48);
    else if (value.size() == Size50)
        std::memcpy(&Data50, value.constData(), Size50);
    else if (value.size() == Size55)
        std::memcpy(&Data55, value.constData(), Size55);
    else
        RaiseSize({Size48, Size50, Size55});
    // Clearing first means an 8-line layout leaves slots 9 and 10 zero and empty instead of
    // holding lines from an earlier write.
    Reset();
    // A generic lambda, so one body serves all three layout types; `lines` is 8 for IDs 48 and 50
    // and 10 for ID 55.
    auto fill = [this](const auto& src, int lines) {
        FData.Date = src.Date;
        FData.LineCount = src.LineCount;
        FData.Name = Field(src.Name);
        FData.PostalCode = Field(src.PostalCode);
        FData.City = Field(src.City);
        FData.Building = Field(src.Building);
        FData.Flat = Field(src.Flat);
        FData.PostOffice = Field(src.PostOffice);
        FData.Street = Field(src.Street);
        for (int i = 0; i < lines; ++i) {
            FData.LineFormat[i] = src.LineFormat[i];
            FData.LineFont[i] = src.LineFont[i];
            FData.FieldCount[i] = src.FieldCount[i];
            for (int j = 0; j < PrintoutHeaderFieldsPerLine; ++j) {
                FData.FieldType[i][j] = src.FieldType[i][j];
                FData.FieldText[i][j] = Field(src.FieldText[i][j]);
            }
        }
    };
    // Chosen by ID, not by size: ID 55 fills all ten slots. Any other ID leaves the form as Reset
    // left it.
    if (FId == 48)
        fill(Data48, 8);
    else if (FId == 50)
        fill(Data50, 8);
    else if (FId == 55)
        fill(Data55, 10);
}

QString TPrintoutHeader::ToString() const
{
    using namespace FMText;
    QString s = TFiscalMemoryObject::ToString() + Line(rstrLabelDateTime, Date(FData.Date)) +
                Line(rstrLabelName, FData.Name) + Line(rstrLabelPostalCode, FData.PostalCode) +
                Line(rstrLabelCity, FData.City) + Line(rstrLabelBuilding, FData.Building) +
                Line(rstrLabelFlat, FData.Flat) + Line(rstrLabelPostOffice, FData.PostOffice) +
                Line(rstrLabelStreet, FData.Street);
    // The counts come from the record: only the lines and fields that the
    // normalised form holds are shown.
    const int lines = std::clamp<int32_t>(FData.LineCount, 0, PrintoutHeaderMaxLines);
    for (int i = 0; i < lines; ++i) {
        s += Line(rstrLabelLineNo, QString::number(i + 1) + QStringLiteral(": ")) +
             Line(rstrLabelLineFormat, QString::number(FData.LineFormat[i])) +
             Line(rstrLabelLineFont, QString::number(FData.LineFont[i]));
        const int fields = std::clamp<int32_t>(FData.FieldCount[i], 0, PrintoutHeaderFieldsPerLine);
        for (int j = 0; j < fields; ++j)
            s += Line(rstrLabelFieldNo, QString::number(j + 1) + QStringLiteral(": ")) +
                 Line(rstrLabelFieldType, QString::number(FData.FieldType[i][j])) +
                 Line(rstrLabelFieldText, FData.FieldText[i][j]);
    }
    return s;
}

// These registrations let the factory build a header for any of the three kinds; through the
// factory the ID comes from the catalogue, not from the size test in Create.
ORM_REGISTER_FM_RECORD_CLASS(TPointOfSaleAddress, TFMRecordType::PointOfSaleAddress)
ORM_REGISTER_FM_RECORD_CLASS(TPrintoutHeader, TFMRecordType::PrintoutHeader48, TFMRecordType::PrintoutHeader50,
                             TFMRecordType::PrintoutHeader55)
