#pragma once
// What the about box shows, made without a window: the version, the CRC-32 of
// the program's own file (so a user can tell an untouched copy), the operating
// system on two lines and the list of earlier versions whose data this one
// accepts.

#include "common/UnitText.h"

#include <QString>
#include <cstdint>

extern TUnitText rstrAboutCaption;       // "O programie"
extern TUnitText rstrAboutName;          // the program's name line
extern TUnitText rstrAboutVersion;       // "Wersja %s"
extern TUnitText rstrAboutCRC32;         // "Suma kontrolna %s"
extern TUnitText rstrAboutCompatibility; // "Zgodność..."
extern TUnitText rstrAboutCompatibleWith;// the list of compatible versions, %s this version
extern TUnitText rstrAboutLicense;       // the terms of use
extern TUnitText rstrAboutCopyright;     // the copyright line

// Exactly 8 upper-case hexadecimal digits, leading zeros kept.
QString CRC32Text(uint32_t crc);

// The system description with its first "(" made a line break "\r\n" and its
// first ")" removed, so the name stands on the first line and the details on
// the second.
QString TwoLineSystemText(const QString& description);
// This system's description: "name (kernel version, architecture)".
QString SystemDescription();

struct TAboutTexts {
    QString Version;       // "Wersja %s" filled with the version text
    QString CRC32;         // "Suma kontrolna %s" filled with CRC32Text
    QString OS;            // TwoLineSystemText(SystemDescription())
    QString Compatibility; // the information of the "Zgodność..." button
};

// The texts for the executable `fileName` in the current language.
TAboutTexts MakeAboutTexts(const QString& fileName);
