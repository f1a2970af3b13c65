/*
 * Builds and recognises the program's hidden working names: a fixed marker, after "." and a target
 * name for some of them, followed by six characters drawn from letters and digits. Whoever makes a
 * name calls a prefix function here and appends RandomWorkingSuffix. The Is… functions check the
 * same shapes, so a clean-up can tell these names from the user's.
 */
#include "common/WorkingNames.h"

#include <QRandomGenerator>

namespace {

// 62 characters, letters of both cases and digits, with no "-" or ".". So a suffix can never reach
// into the fixed part of a longer prefix.
const QLatin1String SuffixAlphabet("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789");
constexpr qsizetype SuffixLength = WorkingSuffixLength;

bool IsSuffixCharacter(QChar c)
{
    return SuffixAlphabet.contains(c);
}

// Whether Name is Prefix followed by exactly six random characters.
bool HasShape(const QString& Name, const QString& Prefix)
{
    // The length is checked first. For ".received-" (10 characters), only 16-character names can
    // match.
    if (Name.size() != Prefix.size() + SuffixLength || !Name.startsWith(Prefix))
        return false;
    for (qsizetype k = Prefix.size(); k < Name.size(); ++k)
        if (!IsSuffixCharacter(Name[k]))
            return false;
    return true;
}

// Whether Name is "." + a non-empty target + Marker + six random characters.
bool HasTargetShape(const QString& Name, QLatin1String Marker)
{
    // The shortest name is a dot, a one-character target, the marker and the suffix. With
    // ".settings-" that is 1+1+10+6 = 18.
    if (Name.size() < 1 + 1 + Marker.size() + SuffixLength || !Name.startsWith(QLatin1Char('.')))
        return false;
    // "at" is where the marker starts. For ".a.settings-Ab12Cd" (18 characters), at = 18-6-10 = 2.
    // "at > 1" keeps at least one target character after the dot. The target itself may hold any
    // characters, dots included.
    const qsizetype at = Name.size() - SuffixLength - Marker.size();
    return at > 1 && HasShape(Name.mid(at), QString(Marker));
}

const QLatin1String ReadingMarker(".reading-");
const QLatin1String AsideMarker(".aside-");
const QLatin1String SavingMarker(".saving-");
const QLatin1String SettingsMarker(".settings-");

} // namespace

QString RandomWorkingSuffix()
{
    QString suffix;
    for (qsizetype k = 0; k < SuffixLength; ++k)
        suffix += SuffixAlphabet[QRandomGenerator::global()->bounded(static_cast<int>(SuffixAlphabet.size()))];
    return suffix;
}

QString ReadingFolderPrefix(const QString& TargetName)
{
    return QLatin1Char('.') + TargetName + ReadingMarker;
}

QString ReceivedFolderPrefix()
{
    return QStringLiteral(".received-");
}

QString UnzipFolderPrefix()
{
    return QStringLiteral(".unzip-");
}

QString UnzipOldFolderPrefix()
{
    return QStringLiteral(".unzip-old-");
}

QString SavingFilePrefix(const QString& FileName)
{
    return QLatin1Char('.') + FileName + SavingMarker;
}

QString SettingsFolderPrefix(const QString& FileName)
{
    return QLatin1Char('.') + FileName + SettingsMarker;
}

QString AsideFolderPrefix(const QString& TargetName)
{
    return QLatin1Char('.') + TargetName + AsideMarker;
}

QString PlacedMarkPrefix()
{
    return QStringLiteral(".placed-");
}

QString SaveBatchNotesPrefix()
{
    return QStringLiteral(".save-batch-");
}

QString PendingDeviceInfoName()
{
    return QStringLiteral(".Device.Info.pending");
}

QString AddingNoteName()
{
    return QStringLiteral(".Device.Info.adding");
}

bool IsWorkingFolderName(const QString& Name)
{
    // An ".unzip-old-" name is 4 characters longer than an ".unzip-" one, so it fails the length
    // check and is never taken as an extraction.
    return HasTargetShape(Name, ReadingMarker) || HasTargetShape(Name, SettingsMarker) ||
           HasShape(Name, ReceivedFolderPrefix()) || HasShape(Name, UnzipFolderPrefix());
}

bool IsAsideFolderName(const QString& Name, QString* TargetName, QString* Suffix)
{
    if (!HasTargetShape(Name, AsideMarker))
        return false;
    // For ".Store.aside-Ab12Cd" (19 characters), the target length is 19-1-7-6 = 5, which gives
    // "Store".
    if (TargetName)
        *TargetName = Name.mid(1, Name.size() - 1 - AsideMarker.size() - SuffixLength);
    if (Suffix)
        *Suffix = Name.right(SuffixLength);
    return true;
}

bool IsWorkingFileName(const QString& Name)
{
    return HasTargetShape(Name, SavingMarker);
}

bool IsPlacedMarkName(const QString& Name, QString* Suffix)
{
    if (!HasShape(Name, PlacedMarkPrefix()))
        return false;
    if (Suffix)
        *Suffix = Name.right(SuffixLength);
    return true;
}

bool IsSaveBatchNotesName(const QString& Name)
{
    return HasShape(Name, SaveBatchNotesPrefix());
}

bool IsWorkingName(const QString& Name)
{
    // The fixed parts are all lower case and the random characters take
    // either case, so the lower-case name has the shape whatever the case of
    // the name (a file system that ignores case finds it either way).
    const QString lower = Name.toLower();
    // The two device-info names have capitals, so they are lowered as well before the comparison.
    return IsWorkingFolderName(lower) || IsAsideFolderName(lower) || IsWorkingFileName(lower) ||
           HasShape(lower, UnzipOldFolderPrefix()) || IsPlacedMarkName(lower) || IsSaveBatchNotesName(lower) ||
           lower == PendingDeviceInfoName().toLower() || lower == AddingNoteName().toLower();
}

bool IsSavingFileOf(const QString& Name, const QString& FileName)
{
    // Unlike IsWorkingName, the prefix here is matched with FileName's exact letter case.
    return HasShape(Name, SavingFilePrefix(FileName));
}
