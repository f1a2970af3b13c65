#include "device_link/StoredDataDamage.h"

#include "common/Conversions.h"
#include "common/Format.h"
#include "protected_memory/PMParser.h"

#include <new>

TUnitText rstrStoredDataUnreadable{"FiscalPrinter.ProtectedMemory.StoredData", "Nie można ich odczytać."};

QString StoredDataDamageCause(const Exception& E)
{
    // zlib's own words mean nothing to a user; the program's texts say what
    // was wrong, and a checksum error can be passed over on request.
    if (dynamic_cast<const EZLibError*>(&E)) {
        if (E.Message() == rstrDecompressedDataChecksumError.Text() ||
            E.Message() == Format(rstrDecompressedDataTooLarge, TConverter::IntToStrSep(PMMaxInflatedPartSize)))
            return E.Message();
    }
    return rstrStoredDataUnreadable.Text();
}

void CallNamingDamagedData(const std::function<void()>& Action,
                           const std::function<QString(const QString& Cause)>& Message)
{
    try {
        Action();
    } catch (const EZLibError& e) {
        throw EDecompressionError(Message(StoredDataDamageCause(e)));
    } catch (const ECorruptedDataReceived& e) {
        throw ECorruptedDataReceived(Message(StoredDataDamageCause(e)));
    } catch (const std::bad_alloc&) {
        throw ECorruptedDataReceived(Message(rstrStoredDataUnreadable.Text()));
    }
}
