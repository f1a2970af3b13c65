#pragma once
// Printout output (unit "ProtectedMemory.Viewer.Printer"): rendered printouts
// leave the program here - onto a printer, into an A4 PDF file, into PNG, JPEG
// or BMP images, and the printout's text into a text file.
//
// A printed page carries printout bitmaps side by side in columns, each titled
// and framed, at a fixed physical scale of 0.125 mm per printout pixel (the
// print head's resolution). A printout taller than a column is split across
// columns and pages at blank rows.
//
// The layout works against IPageSurface, a page canvas with its metrics: the
// PDF writer, the printer (rendering/gui/PrinterOutput.h) or a recording
// stand-in in tests. Every layout loop is bounded: a title that measures
// nothing, a printout wider than the page or a page too small for one row is
// an error, never an endless loop.
//
// Printing several printouts: set up the printer (and show the print dialog);
// begin the document; Scale := PrintoutScale(surface.PixelsPerInch());
// FitTitleFont once with a representative title; a fresh TPrintoutLayoutState;
// PrintPrintoutBitmap for each printout with its own title and Continued
// false; end the document (or abort it when nothing was printed).

#include "common/Exception.h"
#include "common/Types.h"
#include "common/UnitText.h"
#include "rendering/MonoBitmap.h"

#include <QRect>
#include <QString>
#include <QStringList>
#include <memory>

ORM_DECLARE_EXCEPTION(EPrintoutOutputError, Exception);
// The PDF file could not be written.
ORM_DECLARE_EXCEPTION(EPdfDocumentNotCreated, EPrintoutOutputError);
// The layout cannot place the printout: the title has no width, the printout
// is wider than the page, or the page cannot hold a single printout row.
ORM_DECLARE_EXCEPTION(EPrintoutLayoutError, EPrintoutOutputError);

extern TUnitText rstrPdfDocumentNotCreated;   // "Dokument PDF nie został utworzony."
extern TUnitText rstrPrintoutTitleHasNoWidth; // "Tytuł wydruku „%s” ma zerową szerokość..."
extern TUnitText rstrPrintoutTooWide;         // "Wydruk o szerokości %d pikseli strony nie mieści się..."
extern TUnitText rstrPrintoutPageTooSmall;    // "Strona jest za mała..."
extern TUnitText rstrPrintoutInvalidScale;    // "Nieprawidłowa skala wydruku..."
extern TUnitText rstrPrintoutFileNotWritten;  // "Nie można zapisać pliku %s: %s"
extern TUnitText rstrPrintoutNoDocument;      // "Dokument wydruku nie został rozpoczęty."
extern TUnitText rstrPrintoutReplaceFile;     // "Plik %s już istnieje. Czy chcesz go zastąpić?"
extern TUnitText rstrPrintoutNewPageFailed;   // "Nie można rozpocząć nowej strony wydruku."

// A page canvas and its metrics, in device pixels. For a printer the physical
// page is larger than the printable area; drawing coordinates start at the
// printable area's top-left corner. A PDF page is printable as a whole.
class IPageSurface {
public:
    virtual ~IPageSurface() = default;

    virtual int PageWidth() const = 0;
    virtual int PageHeight() const = 0;
    virtual int PageOffsetX() const = 0;
    virtual int PageOffsetY() const = 0;
    virtual int PageRightMargin() const = 0;
    virtual int PageBottomMargin() const = 0;
    virtual int PixelsPerInch() const = 0;
    int ContentWidth() const { return PageWidth() - PageOffsetX() - PageRightMargin(); }
    int ContentHeight() const { return PageHeight() - PageOffsetY() - PageBottomMargin(); }

    // Ends the current page and starts the next one.
    virtual void NewPage() = 0;

    virtual void SetFont(const QString& family, int pointSize) = 0;
    virtual QString FontName() const = 0;
    virtual int FontSize() const = 0;
    virtual int TextWidth(const QString& text) = 0;
    // The line height of the current font (also for an empty text, so that a
    // continued piece reserves the room of its blank title line).
    virtual int TextHeight(const QString& text) = 0;
    // Writes the text with its top-left corner at (x, y).
    virtual void TextOut(int x, int y, const QString& text) = 0;
    virtual void DrawLine(int x1, int y1, int x2, int y2, int penWidth) = 0;
    // The bitmap scaled into the rectangle, its pixels kept as they are (no
    // smoothing, no lossy compression).
    virtual void StretchDraw(const QRect& target, const TMonoBitmap& bitmap) = 0;
};

// The PDF document being written by SaveBitmapAsPdf, or null.
IPageSurface* PdfDocumentInProgress();

// Device pixels per printout pixel: 0.125 mm at the page's resolution.
double PrintoutScale(int pixelsPerInch);
// The margin around a printout: 4 mm (0.15748 inch), rounded.
int PrintoutMargin(int pixelsPerInch);

// Layout state of one document, owned by the caller; all 0 for a new document.
struct TPrintoutLayoutState {
    int X = 0;         // left edge of the current slot
    int Y = 0;         // top of the next item in the current column
    int SlotWidth = 0; // width of one column slot
};

enum TFrameLine { flNone = 0, flTop = 1, flBottom = 2 };
using TFrameLines = int; // combination of TFrameLine

constexpr const char* TitleFontName = "MSSansSerif";
constexpr int TitleFontDefaultSize = 10;
// Bounds of the title font size search.
constexpr int TitleFontMaxSize = 1000;

// The title font: "MSSansSerif" 10, then, for a non-empty title, the size at
// which the title is as wide as a 42-character printout (378 printout pixels)
// at Scale, not wider. Raises EPrintoutLayoutError when the title measures
// nothing (no font can write it).
void FitTitleFont(IPageSurface& canvas, const QString& title, double scale);
// Writes the title at (x, y), then y += gap + the title's text height.
void PrintTitleLine(IPageSurface& canvas, int x, int& y, int gap, const QString& title);
// True when the row has no black pixel between the 15 columns at each edge
// (where the non-fiscal stripes lie); always true up to 30 pixels wide.
bool IsBlankRow(const TMonoBitmap& bitmap, int row);
// Cuts the bitmap in the middle of its lowest run of blank rows that has a
// non-blank row above it; otherwise leaves it as it is. Never leaves it
// without rows: a cut that would is made below the first row instead.
void CutAtBlankGap(TMonoBitmap& bitmap);
// A frame of 2-pixel lines around the bitmap stretched into the rectangle
// less the margin; the top and bottom lines only as asked (the sides then
// stop a margin short of the missing line).
void DrawFramedBitmap(IPageSurface& canvas, int left, int top, int right, int bottom, int margin,
                      const TMonoBitmap& bitmap, TFrameLines lines);
// The next column slot: y := topY, x moves one slot right; past the page's
// content width a new page starts and x := spacing.
void NextPrintoutSlot(IPageSurface& canvas, int& x, int& y, int slotWidth, int topY, int spacing,
                      bool& newPage);
// Whether the shown progress window follows a printout's pages: with Pages
// its range becomes the printout's rows and every new page moves the bar to
// the rows placed so far (a printout placed inside another loop leaves that
// loop's bar alone).
enum class TPrintoutProgress { None, Pages };

// Places one printout: below the previous one in the column, in the next
// column or page, or split across columns and pages at blank gaps when it is
// taller than a column (only the first piece titled and with the top line,
// only the last with the bottom line). The work grows with the printout's
// rows: a piece is copied, never the rest. At every new page a shown progress
// window takes its events and looks at the cancel key, so a confirmed Esc
// stops a long printout (EOperationCancelledByUser; the caller abandons the
// document).
void PrintPrintoutBitmap(IPageSurface& canvas, const QString& title, TPrintoutLayoutState& state, double scale,
                         const TMonoBitmap& bitmap, bool continued,
                         TPrintoutProgress progress = TPrintoutProgress::None);

// ---- Files -----------------------------------------------------------------

// An A4 PDF at 600 pixels per inch with the titled printout, pixel for pixel
// (lossless). Shows the PDF progress window while it works, its bar moving
// page by page. The file is replaced only when the whole document was
// written; otherwise EPdfDocumentNotCreated, or EOperationCancelledByUser
// after a confirmed Esc: no part of the document is left behind and an
// existing file of that name stays as it was.
void SaveBitmapAsPdf(const QString& title, const TMonoBitmap& bitmap, const QString& fileName);
// Images through the image writers; a file that cannot be written raises
// EPrintoutOutputError (an existing file is then left as it was). The BMP
// keeps 1 bit per pixel.
void SaveBitmapAsPng(const TMonoBitmap& bitmap, const QString& fileName);
void SaveBitmapAsJpeg(const TMonoBitmap& bitmap, const QString& fileName);
void SaveBitmapAsBmp(const TMonoBitmap& bitmap, const QString& fileName);
// The text lines, each ended by CR LF, in Windows-1250 (characters it has no
// byte for become "?").
void SavePrintoutText(const QStringList& lines, const QString& fileName);

// The settings of the save dialog: "SavePrintoutToFileSettings.ini" in the
// per-user folder, section "SavePrintoutToFileSettings".
constexpr const char* SavePrintoutSettingsName = "SavePrintoutToFileSettings";
QString GetSavePrintoutSettingsFileName();
// Each value keeps what was passed in when the file does not have it.
void LoadSavePrintoutSettings(QString& initialDir, int& filterIndex);
void StoreSavePrintoutSettings(const QString& initialDir, int filterIndex);

// What the save dialog shows and, on OK, what the user chose.
struct TSavePrintoutDialogRequest {
    // "Description|pattern|" pairs, as SavePrintoutFilter gives them.
    QString Filter;
    QString InitialDir;
    int FilterIndex = 1; // 1-based
    QString FileName;    // proposed name; on OK the chosen file
};

// The save-picture dialog (overwrite prompt, existing folder, sizable).
class ISavePrintoutDialog {
public:
    virtual ~ISavePrintoutDialog() = default;
    // True on OK, with FileName and FilterIndex set to the choice.
    virtual bool Execute(TSavePrintoutDialogRequest& request) = 0;
};

namespace AppServices {
// Installs the save dialog (null: none, which answers Cancel). Returns the
// previous one.
std::shared_ptr<ISavePrintoutDialog> SetSavePrintoutDialog(std::shared_ptr<ISavePrintoutDialog> dialog);
std::shared_ptr<ISavePrintoutDialog> SavePrintoutDialog();
} // namespace AppServices

// The file types of the dialog; the text files only with text lines.
QString SavePrintoutFilter(bool withText);
// "Printout YYYY-MM-DD HH-NN-SS,ZZZ".
QString ProposedPrintoutFileName(TDateTime now);
// The extension of a filter index (1 ".pdf" .. 5 ".txt"); empty otherwise.
QString SavePrintoutExtension(int filterIndex);

// Saves the printout. With an empty file name the save dialog asks for one
// (Cancel saves nothing); its folder and file type are remembered and the
// name gets the extension of the chosen type. When that makes the name of an
// existing file the dialog has not asked about (a name typed without its
// extension), the user is asked before it is replaced; No shows the dialog
// again. The extension decides the
// format: ".pdf", ".png", ".jpg", ".bmp", ".txt" (the lines, when given);
// any other saves nothing. `lines` may be null.
void SavePrintout(const TMonoBitmap& bitmap, const QStringList* lines, const QString& fileName,
                  const QString& title);

// ---- Painter-based surfaces ------------------------------------------------

class QPainter;
class QPagedPaintDevice;

// Canvas operations of IPageSurface over a QPainter on a paged device; the
// page metrics come from the subclass.
class TPainterPageSurface : public IPageSurface {
public:
    void NewPage() override;
    void SetFont(const QString& family, int pointSize) override;
    QString FontName() const override { return FFontName; }
    int FontSize() const override { return FFontSize; }
    int TextWidth(const QString& text) override;
    int TextHeight(const QString& text) override;
    void TextOut(int x, int y, const QString& text) override;
    void DrawLine(int x1, int y1, int x2, int y2, int penWidth) override;
    void StretchDraw(const QRect& target, const TMonoBitmap& bitmap) override;

protected:
    // Painter and device are the subclass's; the painter must be active.
    void Attach(QPainter* painter, QPagedPaintDevice* device);
    QPainter* Painter() const;

private:
    QPainter* FPainter = nullptr;
    QPagedPaintDevice* FDevice = nullptr;
    QString FFontName;
    int FFontSize = 0;
};
