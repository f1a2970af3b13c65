#include "device_link/InternalStorageInfoReader.h"

#include "device_link/CardDailyReportFiles.h"

#include "common/CodePages.h"
#include "common/Format.h"
#include "common/IniFile.h"
#include "common/RegularFile.h"
#include "common/UnitText.h"
#include "device_link/AnswerFields.h"
#include "device_model/DeviceInfo.h"
#include "device_model/FileNameNoCase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

namespace {

TUnitText rstrCardFileOpenError{"DeviceInfoReader", "Nie można otworzyć pliku %s."};
TUnitText rstrCardUniqueNumberCut{
    "DeviceInfoReader",
    "Plik %s kończy się (po %d bajtach) przed końcem numeru unikatowego urządzenia; dane nie zostały odczytane."};

// "PAR.TXT": the unique number, zero-ended when shorter, fills the bytes
// from ParUniqueNumberAt up to ParUniqueNumberEnd; the NIP follows it.
constexpr qsizetype ParUniqueNumberAt = 4;
constexpr qsizetype ParUniqueNumberEnd = ParUniqueNumberAt + TDeviceInfo::MaxUniqueNumberLength;

// Single-byte text up to the first zero byte or the width.
QString FixedText(const QByteArray& Bytes)
{
    const qsizetype zero = Bytes.indexOf('\0');
    return CodePages::Win1250ToText(zero < 0 ? Bytes : Bytes.left(zero));
}

} // namespace

TInternalStorageInfoReader::TInternalStorageInfoReader(const QString& APMCardFolder, TDeviceInfo* ADeviceInfo)
    : FPMCardFolder(APMCardFolder), FDeviceInfo(ADeviceInfo)
{
    if (!FPMCardFolder.endsWith(QLatin1Char('/')))
        FPMCardFolder += QLatin1Char('/');
}

bool TInternalStorageInfoReader::Execute()
{
    if (!FDeviceInfo)
        throw EDeviceInfoObjectNotAssigned(rstrDeviceInfoObjectNotAssigned);
    FDeviceInfo->Reset();

    // A "PAR.TXT" that is no regular file is named with its reason.
    const QString parName = FindAnyEntryNoCase(FPMCardFolder, QStringLiteral("PAR.TXT"));
    if (parName.isEmpty())
        throw ECardFileOpenError(Format(rstrCardFileOpenError, FPMCardFolder + QStringLiteral("PAR.TXT")));
    QFile par(parName);
    QString reason;
    if (!OpenRegularFile(par, reason))
        throw ECardFileOpenError(Format(rstrIniFileReadError, parName, reason));
    // A file that ends inside the NIP gives it shortened or empty; one that
    // ends inside the unique number, before a zero byte ends it, is refused:
    // the number would be a piece of the device's own.
    const QByteArray head = par.read(52);
    par.close();
    const QByteArray unique = head.mid(ParUniqueNumberAt, TDeviceInfo::MaxUniqueNumberLength);
    if (head.size() < ParUniqueNumberEnd && !unique.contains('\0'))
        throw EInvalidUniqueNumber(Format(rstrCardUniqueNumberCut, parName, head.size()));
    FDeviceInfo->SetNumerUnikatowy(FixedText(unique));
    TDeviceInfo::CheckDeviceUniqueNumber(FDeviceInfo->NumerUnikatowy(), parName);
    FDeviceInfo->SetNumerNIP(FixedText(head.mid(ParUniqueNumberEnd, 14)));

    // The first and the last daily report by their numbers (1, 2, 10).
    const QList<TCardDailyReportFile> files = CardDailyReportFiles(FPMCardFolder);
    if (!files.isEmpty()) {
        FDeviceInfo->SetPierwszyRaportDobowyWPamieciChronionej(files.first().Number);
        FDeviceInfo->SetLiczbaRaportowDobowych(files.last().Number);
    }
    return true;
}
