#pragma once
// The printout picture a viewer shows beside a record or document: the
// 1-bit bitmap, its copy to the clipboard and its saving into a file.
// The viewer's form shows the bitmap (gui/PrintoutPictureView.h) and calls
// these for the picture's "Kopiuj" and "Zapisz..." commands.

#include "rendering/MonoBitmap.h"

#include <QString>
#include <QStringList>

class TPrintoutPicture {
public:
    const TMonoBitmap& Bitmap() const { return FBitmap; }
    void SetBitmap(TMonoBitmap bitmap) { FBitmap = std::move(bitmap); }
    void Clear() { FBitmap = TMonoBitmap(); }
    bool IsEmpty() const { return FBitmap.IsEmpty(); }

    // Puts the picture on the clipboard as an image (nothing without a
    // clipboard, as in a program without a desktop).
    void CopyToClipboard() const;
    // SavePrintout of rendering/PrintoutOutput.h: the save dialog asks for the
    // file; Lines, when given, can be saved as text.
    void SaveToFile(const QString& title, const QStringList* lines = nullptr) const;

private:
    TMonoBitmap FBitmap;
};
