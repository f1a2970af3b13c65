/*
 * Builds the about box texts without a window. The executable's file version is read once and
 * fills both the version line and the compatibility list. The checksum line shows the CRC-32 of
 * the same file as eight hex digits. The system line comes from Qt's system information:
 * SystemDescription writes "name (kernel version, architecture)", and TwoLineSystemText turns that
 * into two lines.
 */
#include "app/AboutInfo.h"

#include "common/Checksums.h"
#include "common/Folders.h"
#include "common/Format.h"

#include <QSysInfo>

TUnitText rstrAboutCaption{"About", "O programie"};
TUnitText rstrAboutName{"About",
    "Quorvel - przeglądarka pamięci fiskalnej i chronionej kas fiskalnych online i wirtualnych"};
TUnitText rstrAboutVersion{"About", "Wersja %s"};
TUnitText rstrAboutCRC32{"About", "Suma kontrolna %s"};
TUnitText rstrAboutCompatibility{"About", "Zgodność..."};
TUnitText rstrAboutCompatibleWith{"About",
    "Wersja programu %s jest zgodna z wcześniejszymi: \r\n\r\n1.2.1.32, 1.3.5.1, 1.3.6.27, 1.3.7.32, 1.6.7.11, "
    "1.6.8, 1.6.10.29, \r\n1.8.4.19, 2.1.1.1, 2.1.3.29, 2.1.3.41, 2.1.4.20, 2.1.7.1, 2.1.9.27, \r\n2.1.10.30, "
    "2.2.3.15, 2.2.3.22, 2.2.3.73, 2.3.1.9, 2.3.3.15, 3.0.1.12, \r\n3.0.1.14, 3.0.1.32."};
TUnitText rstrAboutLicense{"About",
    "Program Quorvel służy do odczytu, przeglądania i sprawdzania danych pamięci fiskalnej i pamięci "
    "chronionej urządzeń fiskalnych. Program jest udostępniany w postaci, w jakiej jest, bez żadnych "
    "gwarancji. Użytkownik odpowiada za sposób wykorzystania odczytanych danych. Dane odczytane z "
    "urządzenia należy przechowywać w sposób chroniący je przed dostępem osób nieuprawnionych."};
TUnitText rstrAboutCopyright{"About", "Copyright © Velanto"};

QString CRC32Text(uint32_t crc)
{
    // Fills the string from the right, four bits per step, and all eight steps run, so zeros
    // appear once crc is used up; e.g. 0x1A2B gives B, 2, A, 1 at positions 7 to 4 and "00001A2B".
    static const char digits[] = "0123456789ABCDEF";
    QString s(8, QLatin1Char('0'));
    for (int i = 7; i >= 0; --i) {
        s[i] = QLatin1Char(digits[crc & 0xF]);
        crc >>= 4;
    }
    return s;
}

QString TwoLineSystemText(const QString& description)
{
    QString s = description;
    // The ")" is searched again after the "(" became two characters, so its index is never stale;
    // e.g. "Name (linux 6.1, x86_64)" becomes "Name \r\nlinux 6.1, x86_64". Either replacement is
    // skipped when its character is absent.
    const qsizetype open = s.indexOf(QLatin1Char('('));
    if (open >= 0)
        s.replace(open, 1, QStringLiteral("\r\n"));
    const qsizetype close = s.indexOf(QLatin1Char(')'));
    if (close >= 0)
        s.remove(close, 1);
    return s;
}

QString SystemDescription()
{
    // The name keeps no parentheses of its own, so the details are the first.
    QString name = QSysInfo::prettyProductName();
    // Parentheses in the product name would otherwise be the first "(" that TwoLineSystemText
    // breaks at, splitting the name itself.
    name.remove(QLatin1Char('(')).remove(QLatin1Char(')'));
    return name + QStringLiteral(" (") + QSysInfo::kernelType() + QLatin1Char(' ') +
           QSysInfo::kernelVersion() + QStringLiteral(", ") + QSysInfo::currentCpuArchitecture() +
           QLatin1Char(')');
}

TAboutTexts MakeAboutTexts(const QString& fileName)
{
    // One read of the version serves both the version line and the compatibility text.
    const QString version = GetFileVersionText(fileName);
    TAboutTexts t;
    t.Version = Format(rstrAboutVersion, version);
    t.CRC32 = Format(rstrAboutCRC32, CRC32Text(FileCRC32(fileName)));
    t.OS = TwoLineSystemText(SystemDescription());
    t.Compatibility = Format(rstrAboutCompatibleWith, version);
    return t;
}
