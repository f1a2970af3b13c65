#pragma once
// The printout graphics of a device: pictures the device prints from its own
// memory (the header graphic 0 and the numbered printout graphics). The
// protected-memory viewer takes them from the non-fiscal printouts that
// programmed or deleted them and keeps them in the device's "PGData" folder,
// one file per graphic index and programming document:
//     Format("%.4d.%.8d", [graphic index, JPK id of the programming document])
// with no further extension. A file holds a Windows bitmap of 1 bit per pixel
// (palette index 0 black), one pixel per printer dot; a 0 x 0 bitmap records
// that the graphic was deleted by that document.

#include "common/Exception.h"
#include "common/UnitText.h"
#include "rendering/MonoBitmap.h"

#include <QByteArray>
#include <QString>
#include <cstdint>

ORM_DECLARE_EXCEPTION(EPrintoutGraphicError, Exception);

// Texts of unit "ProtectedMemory.Viewer.PrintoutGraphics".
extern TUnitText rstrMissingPrintoutGraphic;    // " Grafika wydruku o indeksie %d "
extern TUnitText rstrPrintoutGraphicNotWritten; // "Nie można zapisać grafiki wydruku %s: %s"

// "0003.00001234" for graphic 3 programmed by JPK id 1234.
QString PrintoutGraphicFileName(int GraphicIndex, int64_t JPKId);

// The graphic a document of that JPK id shows for the index: among the files
// "<index>.*" of the folder (ordinary files), the one with the greatest
// extension not above "." + the JPK id in 8 digits (ordinal comparison).
// Empty when there is none (also for a negative index).
QString FindPrintoutGraphicFile(const QString& Folder, int GraphicIndex, int64_t JPKId);

// The box shown in place of a graphic that was never programmed: Width wide,
// the label's height + 64 high, a black hatched frame inset by 4 pixels with
// the label " Grafika wydruku o indeksie N " centred in a white box.
TMonoBitmap MissingPrintoutGraphicBox(int Width, int GraphicIndex);

// The dots of a graphic definition: width (characters div Height) x 4 pixels,
// Height rows; each row starts at its own place in the text (row y at
// character y x (characters div Height)) and takes its characters two by two,
// a set bit a black dot. Raises EConvertError (rstrInvalidHexValue) for a
// character that is not hexadecimal. Height must be above 0.
TMonoBitmap PrintoutGraphicFromHex(const QByteArray& Hex, int Height);

// A Windows bitmap of 1 bit per pixel, palette {black, white}, rows bottom-up
// padded to 4 bytes; a 0 x 0 bitmap is written too. The file is replaced
// only when completely written; raises EPrintoutGraphicError.
QByteArray PrintoutGraphicBmpBytes(const TMonoBitmap& Bitmap);
void SavePrintoutGraphic(const TMonoBitmap& Bitmap, const QString& FileName);
// Reads a graphic file (any bitmap the image readers know; a 1-bit bitmap
// with no pixels reads as an empty bitmap). False when it cannot be read;
// a file that cannot be opened or is no regular file (a pipe, a device, a
// folder: refused before a byte is read) gives its reason in Reason.
bool LoadPrintoutGraphic(const QString& FileName, TMonoBitmap& Bitmap, QString* Reason = nullptr);
