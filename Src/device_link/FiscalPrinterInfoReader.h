#pragma once
// Asks a device of the printer protocol what it is and fills a TDeviceInfo
// with the answers: name and versions, print width and paper, fiscal-memory
// size and counters, operating mode, unique number and NIP, fiscal dates,
// goods base, communication port, feature flags and the protected memory.
// Neither the channel nor the device information is owned.

#include "device_link/FiscalPrinterDataReader.h"

ORM_DECLARE_EXCEPTION(ESetErrorModeFailed, Exception);
ORM_DECLARE_EXCEPTION(EInvalidIntegerInResponse, Exception);
ORM_DECLARE_EXCEPTION(EInvalidHexInResponse, Exception);
ORM_DECLARE_EXCEPTION(EInvalidDateTimeInResponse, Exception);

class TFiscalPrinterInfoReader : public TFiscalPrinterDataReader {
public:
    enum class TRequestType {
        InformacjeOgolne,
        InformacjeSzczegoloweDlaPamieciFiskalnej,
        SzczegolyDotyczaceStanuZasilania,
        StanWydruku,
        StanSzuflady,
        InformacjeOStaniePamieciPodrecznej,
        InformacjeOStanieBazyTowarow,
        InformacjeSzczegoloweDlaPamieciFiskalnejWersja3,
        InformacjeDodatkoweDlaPamieciFiskalnejWersja4,
        InformacjeSzczegoloweDlaPamieciFiskalnejWersja2,
        StanAkumulatoraIZasilania,
        PortKomunikacyjny,
        FunkcjonalnosciUrzadzenia,
        InformacjeOPamieciChronionej,
        WersjaSchemy,
    };
    // The request text of a request type (empty for a value outside them).
    static QByteArray RequestText(TRequestType Type);
    // The requests Execute sends, in order.
    static const QList<TRequestType>& ReadingOrder();

    TFiscalPrinterInfoReader(TCommunication* ACommunication, TDeviceInfo* ADeviceInfo);

    TRequestType RequestType = TRequestType::InformacjeOgolne;

    // True when every answer came; false when a request could not be sent or
    // its answer not read. A bad frame or checksum of the print-state and
    // feature answers drops that answer; other failures raise.
    bool Execute() override;
    TPackets BuildRequest() override;
    // Frame and checksum test, then the answer into the device information.
    void ProcessResponse(const QByteArray& Response) override;
};
