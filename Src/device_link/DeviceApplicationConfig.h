#pragma once
// The configuration of a device's cash-register application as the
// configuration read brings it back: the records of producer data, printout
// header, start of fiscal mode, application data and change, tax-rate change
// and point-of-sale address, kept in the order they arrived, and the text the
// main window shows of them (each value from the last record of its kind).

#include "common/Exception.h"
#include "common/UnitText.h"

#include <QString>
#include <memory>
#include <vector>

class TDeviceInfo;
class TFiscalMemoryObject;
class TProducerData;
class TPrintoutHeader;
class TFiscalModeBeg;
class TApplicationDataObject;
class TTaxRatesChange;
class TPointOfSaleAddress;

ORM_DECLARE_EXCEPTION(EDeviceApplicationConfigObjectNotAssigned, Exception);
extern TUnitText rstrDeviceApplicationConfigObjectNotAssigned;
// "Obiekt przechowujący konfigurację programu pracy kasy nie został przypisany."

class TDeviceApplicationConfig {
public:
    explicit TDeviceApplicationConfig(TDeviceInfo* DeviceInfo);
    ~TDeviceApplicationConfig();
    TDeviceApplicationConfig(const TDeviceApplicationConfig&) = delete;
    TDeviceApplicationConfig& operator=(const TDeviceApplicationConfig&) = delete;

    // Empties the lists.
    void Reset();
    // Takes a record into the list of its class; records of other classes
    // are dropped.
    void Add(std::unique_ptr<TFiscalMemoryObject> Record);

    const std::vector<std::unique_ptr<TProducerData>>& ProducerData() const { return FProducerData; }
    const std::vector<std::unique_ptr<TPrintoutHeader>>& PrintoutHeader() const { return FPrintoutHeader; }
    const std::vector<std::unique_ptr<TFiscalModeBeg>>& FiscalModeBeg() const { return FFiscalModeBeg; }
    // Application-data and application-change records alike.
    const std::vector<std::unique_ptr<TApplicationDataObject>>& ApplicationChange() const { return FApplicationChange; }
    const std::vector<std::unique_ptr<TTaxRatesChange>>& TaxRatesChange() const { return FTaxRatesChange; }
    const std::vector<std::unique_ptr<TPointOfSaleAddress>>& PointOfSaleAddress() const { return FPointOfSaleAddress; }

    QString AsString() const;
    // Shows the text in the rich-text information box.
    void Show() const;

private:
    TDeviceInfo* FDeviceInfo;
    std::vector<std::unique_ptr<TProducerData>> FProducerData;
    std::vector<std::unique_ptr<TPrintoutHeader>> FPrintoutHeader;
    std::vector<std::unique_ptr<TFiscalModeBeg>> FFiscalModeBeg;
    std::vector<std::unique_ptr<TApplicationDataObject>> FApplicationChange;
    std::vector<std::unique_ptr<TTaxRatesChange>> FTaxRatesChange;
    std::vector<std::unique_ptr<TPointOfSaleAddress>> FPointOfSaleAddress;
};
