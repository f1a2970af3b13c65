/*
 * Reads a device's description over the printer protocol. Execute sets the error mode, then sends
 * each request of ReadingOrder in turn. ProcessResponse recognises each answer by its leading
 * number and passes its fields to one parse helper. Each helper reads the answer through
 * TAnswerFields strictly in sequence, in the order the answer carries the fields, so swapping two
 * lines shifts every later value. Numeric codes become enum members through Code, which gives an
 * unknown member for any value outside the list.
 */
#include "device_link/FiscalPrinterInfoReader.h"

#include "common/Conversions.h"
#include "common/Format.h"
#include "device_link/AnswerFields.h"
#include "device_link/ChannelTimeout.h"
#include "device_link/FiscalPrinter.h"
#include "device_model/DeviceInfo.h"

namespace {

TUnitText rstrSetErrorModeFailed{"FiscalPrinter.InfoReader",
                                 "Nie powiodło sie ustawienie trybu obsługi błędów w urządzeniu."};

// The limit, in milliseconds, on each wait for an answer in Execute, applied through its
// TChannelTimeout.
constexpr int32_t InfoTimeout = 1000;
const QByteArray InfoLineEnd("\r");

// Maps a device code to the member at that index, counting from 0. For example, with three
// members, 2 gives the third and both -1 and 3 give Unknown.
template <typename T>
T Code(int32_t Value, std::initializer_list<T> Members, T Unknown)
{
    if (Value < 0 || Value >= static_cast<int32_t>(Members.size()))
        return Unknown;
    return *(Members.begin() + Value);
}

void ParseProtectedMemory(TAnswerFields& F, TDeviceInfo& D)
{
    // This answer mixes separators: the numbers end with ";", while the label is read up to the
    // line end.
    D.SetNumerPamieciChronionej(F.Integer(";"));
    D.SetEtykietaPamieciChronionej(F.Text(InfoLineEnd));
    D.SetOstatniJPKID(F.Integer64(";"));
    D.SetPierwszyRaportDobowyWPamieciChronionej(F.Integer(";"));
    D.SetIloscZajetegoMiejsca(F.Integer(";"));
    D.SetIloscWolnegoMiejsca(F.Integer(";"));
}

void ParseGeneral(TAnswerFields& F, TDeviceInfo& D)
{
    D.SetNazwaUrzadzenia(F.Text(InfoLineEnd));
    D.SetWersjaProgramu(F.Text(InfoLineEnd));
    D.SetWersjaModuluDrukujacego(F.Text(InfoLineEnd));
    D.SetNazwaSystemu(F.Text(InfoLineEnd));
    D.SetWersjaSystemu(F.Text(InfoLineEnd));
    F.Text(InfoLineEnd); // not used
    D.SetIloscZnakowWLiniiMax(F.Integer(InfoLineEnd));
    using T = TTypUrzadzenia;
    // Codes 0 to 4 map to the five kinds in the order listed. For example, 2 gives
    // TypKasaWirtualna and 7 gives TypNieznany.
    D.SetTypUrzadzenia(
        Code(F.Integer(InfoLineEnd),
             {T::TypDrukarka, T::TypKasaSprzetowa, T::TypKasaWirtualna, T::TypKasaZFakturami, T::TypKasaTaxi},
             T::TypNieznany));
    // ParseFiscalMemory also sets this size, and its answer comes later in ReadingOrder, so its
    // value is the one that stays.
    D.SetRozmiarPamieciFiskalnej(F.Integer(InfoLineEnd));
}

void ParsePrintState(TAnswerFields& F, TDeviceInfo& D)
{
    // ParseGeneral also sets this version. The print-state answer comes later in ReadingOrder, so
    // this value overwrites it.
    D.SetWersjaModuluDrukujacego(F.Text(InfoLineEnd));
    D.SetIloscZnakowWLinii(F.Integer(InfoLineEnd));
    D.SetSzerokoscPapieru(F.Integer(InfoLineEnd));
    using C = TRodzajCzcionki;
    D.SetRodzajCzcionki(
        Code(F.Integer(InfoLineEnd), {C::CzcionkaNormalna, C::CzcionkaPowiekszona}, C::CzcionkaNieznana));
    using O = TTrybPracyObcinacza;
    D.SetObcinacz(Code(F.Integer(InfoLineEnd), {O::Wylaczony, O::Wlaczony, O::BrakObcinacza}, O::BrakInformacji));
    using P = TIloscPapieru;
    D.SetIloscPapieru(
        Code(F.Integer(InfoLineEnd),
             {P::PonizejPoziomuKrytycznego, P::PowyzejPoziomuKrytycznego, P::FunkcjonalnoscNieObsługiwana},
             P::NieznanaIloscPapieru));
}

void ParseVersion4(TAnswerFields& F, TDeviceInfo& D)
{
    D.SetLiczbaZapisow(F.Integer(InfoLineEnd));
    D.SetMaksymalnaLiczbaZapisow(F.Integer(InfoLineEnd));
    D.SetLiczbaZmianStawekUlg(F.Integer(InfoLineEnd));
    D.SetLiczbaZmianGrupUlg(F.Integer(InfoLineEnd));
    D.SetLiczbaPrzegladowSerwisowych(F.Integer(InfoLineEnd));
    D.SetMaksymalnaLiczbaPrzegladowSerwisowych(F.Integer(InfoLineEnd));
    D.SetRozmiarZapisanychDanych(F.Integer(InfoLineEnd));
    D.SetMaksymalnyRozmiarDoZapisu(F.Integer(InfoLineEnd));
    using O = TOpcjeProducenta;
    D.SetOpcjeProducenta(
        Code(F.Integer(InfoLineEnd), {O::OpcjeStandard, O::OpcjeApteczne, O::OpcjeBiletowe}, O::OpcjeNieznane));
}

void ParseFiscalMemory(TAnswerFields& F, TDeviceInfo& D)
{
    D.SetRozmiarPamieciFiskalnej(F.Integer(InfoLineEnd));
    D.SetRozmiarRekordu(F.Integer(InfoLineEnd));
    using M = TTrybDzialania;
    D.SetTrybDzialania(
        Code(F.Integer(InfoLineEnd), {M::TrybNiefiskalny, M::TrybFiskalny, M::TrybFiskalnyZamkniety}, M::TrybNieznany));
    D.SetNumerUnikatowy(F.Text(InfoLineEnd));
    D.SetNumerNIP(F.Text(InfoLineEnd));
    D.SetMaksymalnaLiczbaRekordow(F.Integer(InfoLineEnd));
    D.SetLiczbaRekordow(F.Integer(InfoLineEnd));
    D.SetMaksymalnaLiczbaRaportowDobowych(F.Integer(InfoLineEnd));
    D.SetLiczbaRaportowDobowych(F.Integer(InfoLineEnd));
    D.SetMaksymalnaLiczbaZerowanRAM(F.Integer(InfoLineEnd));
    D.SetLiczbaZerowanRAM(F.Integer(InfoLineEnd));
    D.SetMaksymalnaLiczbaZmianStawekPTU(F.Integer(InfoLineEnd));
    D.SetLiczbaZmianStawekPTU(F.Integer(InfoLineEnd));
    D.SetMaksymalnaLiczbaZmianWaluty(F.Integer(InfoLineEnd));
    D.SetLiczbaZmianWaluty(F.Integer(InfoLineEnd));
    D.SetDataFiskalizacji(F.DateTime(InfoLineEnd));
    D.SetDataZamknieciaTrybuFiskalnego(F.DateTime(InfoLineEnd));
    D.SetNazwaBiezacejWaluty(F.Text(InfoLineEnd));
    D.SetDataOstatniegoRaportuDobowego(F.DateTime(InfoLineEnd));
    D.SetDataOstatniegoZapisuDoPamieciFiskalnej(F.DateTime(InfoLineEnd));
}

void ParseFeatures(TAnswerFields& F, TDeviceInfo& D)
{
    // Resets the flags first, so an answer without fields, or one whose parse raises partway,
    // leaves an empty feature set instead of the flags of an earlier read.
    D.SetFunkcjonalnosciUrzadzenia(TFunkcjonalnosciUrzadzenia());
    // When the rest of the answer has no carriage return, it carries no fields and the features
    // stay empty.
    if (!F.Rest().contains('\r'))
        return;
    const int64_t first = F.Hex(InfoLineEnd);
    // The seven further hex fields are read only to step past them. Only the first is kept, masked
    // to its low 17 bits; for example, 0xFFFE0001 gives 0x00001.
    for (int i = 1; i < 8; ++i)
        F.Hex(InfoLineEnd);
    D.SetFunkcjonalnosciUrzadzenia(TFunkcjonalnosciUrzadzenia(static_cast<uint32_t>(first) & 0x1FFFF));
}

} // namespace

// The numeric prefix of each request is the same number ProcessResponse finds before "$I" or "#X"
// in the answer.
QByteArray TFiscalPrinterInfoReader::RequestText(TRequestType Type)
{
    switch (Type) {
    case TRequestType::InformacjeOgolne: return "0$i";
    case TRequestType::InformacjeSzczegoloweDlaPamieciFiskalnej: return "1$i";
    case TRequestType::SzczegolyDotyczaceStanuZasilania: return "2$i";
    case TRequestType::StanWydruku: return "3$i";
    case TRequestType::StanSzuflady: return "4$i";
    case TRequestType::InformacjeOStaniePamieciPodrecznej: return "5$i";
    case TRequestType::InformacjeOStanieBazyTowarow: return "6$i";
    case TRequestType::InformacjeSzczegoloweDlaPamieciFiskalnejWersja3: return "7$i";
    case TRequestType::InformacjeDodatkoweDlaPamieciFiskalnejWersja4: return "8$i";
    case TRequestType::InformacjeSzczegoloweDlaPamieciFiskalnejWersja2: return "10$i";
    case TRequestType::StanAkumulatoraIZasilania: return "20$i";
    case TRequestType::PortKomunikacyjny: return "50$i";
    case TRequestType::FunkcjonalnosciUrzadzenia: return "52$i";
    case TRequestType::InformacjeOPamieciChronionej: return "210#s";
    case TRequestType::WersjaSchemy: return "0@PMI1/0/0/128/";
    }
    return {};
}

// Only eight of the fifteen request types are asked. Where two answers set the same field, the
// later one overwrites it.
const QList<TFiscalPrinterInfoReader::TRequestType>& TFiscalPrinterInfoReader::ReadingOrder()
{
    static const QList<TRequestType> order{
        TRequestType::InformacjeOgolne,
        TRequestType::StanWydruku,
        TRequestType::InformacjeOStanieBazyTowarow,
        TRequestType::InformacjeSzczegoloweDlaPamieciFiskalnejWersja2,
        TRequestType::InformacjeDodatkoweDlaPamieciFiskalnejWersja4,
        TRequestType::PortKomunikacyjny,
        TRequestType::FunkcjonalnosciUrzadzenia,
        TRequestType::InformacjeOPamieciChronionej,
    };
    return order;
}

TFiscalPrinterInfoReader::TFiscalPrinterInfoReader(TCommunication* ACommunication, TDeviceInfo* ADeviceInfo)
    : TFiscalPrinterDataReader(ACommunication, ADeviceInfo)
{
}

// The base packets come first and the request text is appended after them; Execute sends only the
// first packet.
TPackets TFiscalPrinterInfoReader::BuildRequest()
{
    TPackets packets = TFiscalPrinterDataReader::BuildRequest();
    AddPacket(packets, RequestText(RequestType));
    return packets;
}

bool TFiscalPrinterInfoReader::Execute()
{
    TFiscalPrinterDataReader::Execute();
    if (!FDeviceInfo)
        throw EDeviceInfoObjectNotAssigned(rstrDeviceInfoObjectNotAssigned);
    // Drops bytes left from earlier exchanges, so the first answer read belongs to the first
    // request.
    FCommunication->Clear();
    TChannelTimeout timeout(*FCommunication, InfoTimeout);
    // Clears the previous information, so values from an earlier read cannot survive a request
    // that fails partway through this one.
    FDeviceInfo->Reset();
    // Its result is not used; only the check after the error-mode command below decides whether
    // the read goes on.
    CheckLastCommandSilently();
    if (!(SendCommand(ErrorModeCommand(1)) && CheckLastCommand(false)))
        throw ESetErrorModeFailed(rstrSetErrorModeFailed);
    for (const TRequestType type : ReadingOrder()) {
        RequestType = type;
        const TPackets packets = BuildRequest();
        QByteArray answer;
        // A failed send or read ends the read with false. The device information then holds only
        // the answers before that request.
        if (!SendCommand(packets.first()) || !ReadResponse(answer))
            return false;
        try {
            ProcessResponse(answer);
        } catch (const EInvalidPacketFrame&) {
            if (type != TRequestType::StanWydruku && type != TRequestType::FunkcjonalnosciUrzadzenia)
                throw;
        } catch (const EInvalidPacketCRC&) {
            if (type != TRequestType::StanWydruku && type != TRequestType::FunkcjonalnosciUrzadzenia)
                throw;
        }
    }
    return true;
}

void TFiscalPrinterInfoReader::ProcessResponse(const QByteArray& Response)
{
    // The base call runs the frame and checksum test, which is where the exceptions caught in
    // Execute come from.
    TFiscalPrinterDataReader::ProcessResponse(Response);
    if (!FDeviceInfo)
        throw EDeviceInfoObjectNotAssigned(rstrDeviceInfoObjectNotAssigned);
    const QByteArray payload = AnswerPayload(Response);
    int32_t number = 0;
    // A "#X" answer is parsed only when its number is 210; any other "#X" answer is ignored, and
    // the "$I" search below is skipped for it.
    if (const qsizetype at = payload.indexOf("#X"); at >= 0) {
        if (TAnswerFields::TryInteger(payload.left(at), number) && number == 210) {
            TAnswerFields fields(payload.mid(at + 2), payload);
            ParseProtectedMemory(fields, *FDeviceInfo);
        }
        return;
    }
    const qsizetype at = payload.indexOf("$I");
    // An answer without "$I" or without a number before it is ignored. For example, "10$I..."
    // gives number 10, which goes to ParseFiscalMemory.
    if (at < 0 || !TAnswerFields::TryInteger(payload.left(at), number))
        return;
    TAnswerFields fields(payload.mid(at + 2), payload);
    switch (number) {
    case 0: ParseGeneral(fields, *FDeviceInfo); break;
    case 3: ParsePrintState(fields, *FDeviceInfo); break;
    case 6:
        FDeviceInfo->SetIloscTowarowWBazie(fields.Integer(InfoLineEnd));
        break;
    case 8: ParseVersion4(fields, *FDeviceInfo); break;
    case 10: ParseFiscalMemory(fields, *FDeviceInfo); break;
    case 50:
        FDeviceInfo->SetPortKomunikacyjny(fields.Text(InfoLineEnd));
        break;
    case 52: ParseFeatures(fields, *FDeviceInfo); break;
    default: break;
    }
}
