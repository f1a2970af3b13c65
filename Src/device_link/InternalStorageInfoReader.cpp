#include "device_link/InternalStorageInfoReader.h"

#include "common/CodePages.h"
#include "common/Format.h"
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

    const QString parName = FindEntryNoCase(FPMCardFolder, QStringLiteral("PAR.TXT"));
    QFile par(parName);
    if (parName.isEmpty() || !par.open(QIODevice::ReadOnly))
        throw ECardFileOpenError(Format(rstrCardFileOpenError, FPMCardFolder + QStringLiteral("PAR.TXT")));
    // A short file gives shortened or empty fields.
    const QByteArray head = par.read(52);
    par.close();
    FDeviceInfo->SetNumerUnikatowy(FixedText(head.mid(4, 14)));
    FDeviceInfo->SetNumerNIP(FixedText(head.mid(18, 14)));

    QStringList names;
    const QString data = FindEntryNoCase(FPMCardFolder, QStringLiteral("DATA"), true);
    const QString doc = data.isEmpty() ? QString() : FindEntryNoCase(data, QStringLiteral("DOC"), true);
    if (!doc.isEmpty()) {
        const QFileInfoList entries =
            QDir(doc).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
        for (const QFileInfo& entry : entries) {
            if (entry.fileName().startsWith(QLatin1Char('.')) || entry.isSymLink())
                continue;
            const QFileInfoList files = QDir(entry.filePath()).entryInfoList(QDir::Files, QDir::Name);
            for (const QFileInfo& file : files)
                if (file.suffix().compare(QLatin1String("TXT"), Qt::CaseInsensitive) == 0 &&
                    file.fileName().size() > 4)
                    names.append(file.completeBaseName());
        }
    }
    if (!names.isEmpty()) {
        std::sort(names.begin(), names.end(),
                  [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
        int32_t number = 0;
        if (TAnswerFields::TryInteger(names.first().toLatin1(), number))
            FDeviceInfo->SetPierwszyRaportDobowyWPamieciChronionej(number);
        if (TAnswerFields::TryInteger(names.last().toLatin1(), number))
            FDeviceInfo->SetLiczbaRaportowDobowych(number);
    }
    return true;
}
