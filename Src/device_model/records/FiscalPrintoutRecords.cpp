/*
 * Builds the four printout record kinds, each with its own record ID, over one shared 32-byte
 * layout, and turns that layout into text. The writer first keeps the raw bytes in the base, then
 * copies them into the packed layout, so data of a wrong size raises with the bytes still stored.
 * The text view adds the date, the signature as hex and the gross total to the base lines.
 */
#include "device_model/records/FiscalPrintoutRecords.h"

#include "common/Format.h"

#include <algorithm>

TUnitText rstrPrintoutGrossTotal{"FiscalMemory", "  Łączna wartość brutto: %10.2f"};

void TFiscalPrintoutObject::SetBinaryData(const TBytes& value)
{
    TFiscalMemoryObject::SetBinaryData(value);
    CopyLayout(FData);
}

std::array<uint8_t, 20> TFiscalPrintoutObject::Sign() const
{
    std::array<uint8_t, 20> s{};
    std::copy(std::begin(FData.Sign), std::end(FData.Sign), s.begin());
    return s;
}

QString TFiscalPrintoutObject::ToString() const
{
    using namespace FMText;
    // The total goes in as exact text: AmountFormat turns the label's %10.2f into %10s, and
    // Amount(12345) gives 123.45 (with the process decimal separator) right-aligned to ten
    // characters.
    return TFiscalMemoryObject::ToString() + Line(rstrLabelDateTime, Date(FData.Date)) +
           Line(rstrLabelSign, HexUpper(FData.Sign, 20)) +
           FormatLine(AmountFormat(rstrPrintoutGrossTotal), Amount(FData.Value));
}

std::unique_ptr<TReceipt> TReceipt::Create(int32_t AIndex, const TBytes& ABinaryData)
{
    return CreateAs<TReceipt>(20, AIndex, ABinaryData);
}

std::unique_ptr<TCancelledReceipt> TCancelledReceipt::Create(int32_t AIndex, const TBytes& ABinaryData)
{
    return CreateAs<TCancelledReceipt>(21, AIndex, ABinaryData);
}

std::unique_ptr<TInvoice> TInvoice::Create(int32_t AIndex, const TBytes& ABinaryData)
{
    return CreateAs<TInvoice>(22, AIndex, ABinaryData);
}

std::unique_ptr<TCancelledInvoice> TCancelledInvoice::Create(int32_t AIndex, const TBytes& ABinaryData)
{
    return CreateAs<TCancelledInvoice>(23, AIndex, ABinaryData);
}

ORM_REGISTER_FM_RECORD_CLASS(TReceipt, TFMRecordType::Receipt)
ORM_REGISTER_FM_RECORD_CLASS(TCancelledReceipt, TFMRecordType::CancelledReceipt)
ORM_REGISTER_FM_RECORD_CLASS(TInvoice, TFMRecordType::Invoice)
ORM_REGISTER_FM_RECORD_CLASS(TCancelledInvoice, TFMRecordType::CancelledInvoice)
