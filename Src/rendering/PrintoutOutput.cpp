#include "rendering/PrintoutOutput.h"

#include "common/CodePages.h"
#include "common/Conversions.h"
#include "common/DateTimeText.h"
#include "common/Dialog.h"
#include "common/Folders.h"
#include "common/Format.h"
#include "common/IniFile.h"
#include "common/ProgressInfo.h"
#include "common/WholeFileSave.h"

#include <QBuffer>
#include <QFileInfo>
#include <QFontMetrics>
#include <QImageWriter>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPen>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <utility>

TUnitText rstrPdfDocumentNotCreated{"ProtectedMemory.Viewer.Printer", "Dokument PDF nie został utworzony."};
TUnitText rstrPrintoutTitleHasNoWidth{
    "ProtectedMemory.Viewer.Printer",
    "Tytuł wydruku „%s” ma zerową szerokość: żadna czcionka nie może go wypisać."};
TUnitText rstrPrintoutTooWide{
    "ProtectedMemory.Viewer.Printer",
    "Wydruk o szerokości %d pikseli strony nie mieści się w obszarze wydruku o szerokości %d pikseli."};
TUnitText rstrPrintoutPageTooSmall{
    "ProtectedMemory.Viewer.Printer",
    "Strona jest za mała, by zmieścić choć jeden wiersz wydruku (wysokość obszaru wydruku: %d pikseli)."};
TUnitText rstrPrintoutInvalidScale{"ProtectedMemory.Viewer.Printer",
                                   "Nieprawidłowa skala lub rozdzielczość strony wydruku."};
TUnitText rstrPrintoutFileNotWritten{"ProtectedMemory.Viewer.Printer", "Nie można zapisać pliku %s: %s"};
TUnitText rstrPrintoutReplaceFile{"ProtectedMemory.Viewer.Printer", "Plik %s już istnieje. Czy chcesz go zastąpić?"};
TUnitText rstrPrintoutNoDocument{"ProtectedMemory.Viewer.Printer", "Dokument wydruku nie został rozpoczęty."};
TUnitText rstrPrintoutNewPageFailed{"ProtectedMemory.Viewer.Printer", "Nie można rozpocząć nowej strony wydruku."};

namespace {

// 0.125 mm per printout pixel; 4 mm margin.
constexpr double PrintoutPixelMm = 0.125;
constexpr double MarginInches = 0.15748031496062992;
// A PDF page unit at 600 pixels per inch, in millimetres.
constexpr double PdfUnitMm = 0.042333333333333334;
constexpr int PdfResolution = 600;
// The PDF page: A4 in those units, Round(210 / unit) x Round(297 / unit).
constexpr int PdfPageWidth = static_cast<int>(210 / PdfUnitMm + 0.5);  // 4961
constexpr int PdfPageHeight = static_cast<int>(297 / PdfUnitMm + 0.5); // 7016
// The printable width of a 42-character printout, in printout pixels.
constexpr int TitleTargetPixels = 378;
// The columns at each edge that IsBlankRow ignores.
constexpr int StripeColumns = 15;

std::shared_ptr<ISavePrintoutDialog>& DialogSlot()
{
    static std::shared_ptr<ISavePrintoutDialog> slot;
    return slot;
}
std::mutex& DialogMutex()
{
    static std::mutex m;
    return m;
}

int TruncScaled(int pixels, double scale) { return static_cast<int>(std::trunc(pixels * scale)); }

void CheckScale(double scale)
{
    if (!std::isfinite(scale) || scale <= 0 || scale > 1000)
        throw EPrintoutLayoutError(rstrPrintoutInvalidScale.Text());
}

// The rows [top, top + count) of the bitmap cut as CutAtBlankGap cuts a
// bitmap of just those rows: the number of rows kept.
int RowsToBlankGap(const TMonoBitmap& bitmap, int top, int count)
{
    int b = count - 1;
    while (b >= 0 && !IsBlankRow(bitmap, top + b))
        --b;
    if (b < 0)
        return count;
    int a = b - 1;
    while (a >= 0 && IsBlankRow(bitmap, top + a))
        --a;
    if (a < 0)
        return count;
    // (a + b) div 2 is 0 only for content in the first row right above a
    // one-row gap; the piece then keeps that row so that splitting moves on.
    return std::max((b + a) / 2, 1);
}

// QPdfWriter sizes pages in whole points (A4: 595 x 842), while the page is
// PdfPageWidth x PdfPageHeight units of 1/600 inch (595.32 x 841.92 points).
// Each page box the writer wrote is set to that size in place: its top stays
// where the writer puts the first pixel row, and it is padded with blanks to
// its old length so that the file's cross-reference offsets stay right.
void SetPdfPageBoxes(QByteArray& pdf)
{
    static const QByteArray key("/MediaBox [");
    const double width = PdfPageWidth * 72.0 / PdfResolution;
    const double height = PdfPageHeight * 72.0 / PdfResolution;
    for (qsizetype at = pdf.indexOf(key); at >= 0; at = pdf.indexOf(key, at + key.size())) {
        const qsizetype from = at + key.size();
        const qsizetype end = pdf.indexOf(']', from);
        if (end < 0)
            break;
        const QList<QByteArray> fields = pdf.mid(from, end - from).simplified().split(' ');
        if (fields.size() != 4)
            continue;
        bool ok = true;
        double box[4];
        for (int i = 0; i < 4 && ok; ++i)
            box[i] = fields[i].toDouble(&ok);
        if (!ok || box[0] != 0 || box[1] != 0)
            continue;
        const double top = box[3];
        const QByteArray text = "0 " + QByteArray::number(top - height, 'g', 10) + ' ' +
                                QByteArray::number(width, 'g', 10) + ' ' + QByteArray::number(top, 'g', 10);
        if (text.size() <= end - from)
            pdf.replace(from, end - from, text.leftJustified(end - from, ' '));
    }
}

// The A4 PDF document in progress: a QPdfWriter writing into memory; the
// finished document is saved whole (TWholeFileSave), so an existing file is
// replaced only by a complete document.
class TPdfPageSurface : public TPainterPageSurface {
public:
    TPdfPageSurface(const QString& fileName, const QString& title) : FFile(fileName), FBuffer(&FData)
    {
        if (!FFile.open(QIODevice::WriteOnly))
            throw EPdfDocumentNotCreated(Format(rstrPrintoutFileNotWritten, fileName, FFile.errorString()));
        if (!FBuffer.open(QIODevice::WriteOnly))
            throw EPdfDocumentNotCreated(rstrPdfDocumentNotCreated.Text());
        FWriter = std::make_unique<QPdfWriter>(&FBuffer);
        FWriter->setResolution(PdfResolution);
        FWriter->setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                                           QPageLayout::Millimeter));
        FWriter->setTitle(title);
        FWriter->setCreator(QStringLiteral("Ormidal"));
        if (!FPainter.begin(FWriter.get()))
            throw EPdfDocumentNotCreated(rstrPdfDocumentNotCreated.Text());
        Attach(&FPainter, FWriter.get());
    }
    ~TPdfPageSurface() override
    {
        if (FPainter.isActive())
            FPainter.end();
        // An uncommitted save leaves the target as it was.
    }

    void Finish()
    {
        const bool painted = FPainter.end();
        FWriter.reset();
        FBuffer.close();
        if (!painted)
            throw EPdfDocumentNotCreated(rstrPdfDocumentNotCreated.Text());
        SetPdfPageBoxes(FData);
        if (FFile.write(FData) != FData.size() || !FFile.commit())
            throw EPdfDocumentNotCreated(Format(rstrPrintoutFileNotWritten, FFile.fileName(), FFile.errorString()));
    }

    int PageWidth() const override { return PdfPageWidth; }
    int PageHeight() const override { return PdfPageHeight; }
    int PageOffsetX() const override { return 0; }
    int PageOffsetY() const override { return 0; }
    int PageRightMargin() const override { return 0; }
    int PageBottomMargin() const override { return 0; }
    int PixelsPerInch() const override { return static_cast<int>(std::lround(PageWidth() * 25.4 / 210)); }

private:
    TWholeFileSave FFile;
    QByteArray FData;
    QBuffer FBuffer;
    std::unique_ptr<QPdfWriter> FWriter;
    QPainter FPainter;
};

// The PDF document being written, announced for as long as the scope that
// writes it lives (PdfDocumentInProgress); the one announced before comes back
// when the scope ends.
class TPdfInProgressScope {
public:
    explicit TPdfInProgressScope(IPageSurface* surface)
    {
        std::lock_guard lock(Mutex());
        FPrevious = std::exchange(Current(), surface);
    }
    ~TPdfInProgressScope()
    {
        std::lock_guard lock(Mutex());
        Current() = FPrevious;
    }
    TPdfInProgressScope(const TPdfInProgressScope&) = delete;
    TPdfInProgressScope& operator=(const TPdfInProgressScope&) = delete;

    static IPageSurface* InProgress()
    {
        std::lock_guard lock(Mutex());
        return Current();
    }

private:
    static std::mutex& Mutex()
    {
        static std::mutex m;
        return m;
    }
    static IPageSurface*& Current()
    {
        static IPageSurface* current = nullptr;
        return current;
    }
    IPageSurface* FPrevious = nullptr;
};

void WriteImage(const QImage& image, const QByteArray& format, const QString& fileName)
{
    // The picture is made in memory (an image writer may seek), then saved whole.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (!writer.write(image))
        throw EPrintoutOutputError(Format(rstrPrintoutFileNotWritten, fileName, writer.errorString()));
    QString reason;
    if (!SaveWholeFile(fileName, bytes, reason))
        throw EPrintoutOutputError(Format(rstrPrintoutFileNotWritten, fileName, reason));
}

// The name with its extension replaced: the part of the last path component
// from its last dot on gives way to ext; a last component without a dot gets
// ext added. Both "/" and "\" end a path component.
QString ChangeFileExt(const QString& fileName, const QString& ext)
{
    const qsizetype slash = std::max(fileName.lastIndexOf(QLatin1Char('/')), fileName.lastIndexOf(QLatin1Char('\\')));
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    if (dot > slash)
        return fileName.left(dot) + ext;
    return fileName + ext;
}

} // namespace

IPageSurface* PdfDocumentInProgress() { return TPdfInProgressScope::InProgress(); }

double PrintoutScale(int pixelsPerInch) { return PrintoutPixelMm * pixelsPerInch / 25.4; }

int PrintoutMargin(int pixelsPerInch) { return static_cast<int>(std::lround(pixelsPerInch * MarginInches)); }

// ---- Page layout ---------------------------------------------------------------

void FitTitleFont(IPageSurface& canvas, const QString& title, double scale)
{
    CheckScale(scale);
    const int target = static_cast<int>(std::trunc(scale * TitleTargetPixels));
    int size = TitleFontDefaultSize;
    canvas.SetFont(QString::fromLatin1(TitleFontName), size);
    if (title.isEmpty())
        return;
    int width = canvas.TextWidth(title);
    if (width <= 0)
        throw EPrintoutLayoutError(Format(rstrPrintoutTitleHasNoWidth, title));
    while (width < target && size < TitleFontMaxSize) {
        canvas.SetFont(QString::fromLatin1(TitleFontName), ++size);
        width = canvas.TextWidth(title);
    }
    while (width > target && size > 1) {
        canvas.SetFont(QString::fromLatin1(TitleFontName), --size);
        width = canvas.TextWidth(title);
    }
}

void PrintTitleLine(IPageSurface& canvas, int x, int& y, int gap, const QString& title)
{
    canvas.TextOut(x, y, title);
    y += gap + canvas.TextHeight(title);
}

bool IsBlankRow(const TMonoBitmap& bitmap, int row)
{
    const int width = bitmap.Width() - 2 * StripeColumns;
    if (width <= 0)
        return true;
    return bitmap.CountBlack(QRect(StripeColumns, row, width, 1)) == 0;
}

void CutAtBlankGap(TMonoBitmap& bitmap)
{
    bitmap.SetHeight(RowsToBlankGap(bitmap, 0, bitmap.Height()));
}

void DrawFramedBitmap(IPageSurface& canvas, int left, int top, int right, int bottom, int margin,
                      const TMonoBitmap& bitmap, TFrameLines lines)
{
    constexpr int pen = 2;
    const int sideTop = (lines & flTop) ? top : top + margin;
    const int sideBottom = (lines & flBottom) ? bottom : bottom - margin;
    if (lines & flTop)
        canvas.DrawLine(left, top, right, top, pen);
    canvas.DrawLine(right, sideTop, right, sideBottom, pen);
    if (lines & flBottom)
        canvas.DrawLine(right, bottom, left, bottom, pen);
    canvas.DrawLine(left, sideBottom, left, sideTop, pen);
    canvas.StretchDraw(QRect(QPoint(left + margin, top + margin), QPoint(right - margin - 1, bottom - margin - 1)),
                       bitmap);
}

void NextPrintoutSlot(IPageSurface& canvas, int& x, int& y, int slotWidth, int topY, int spacing, bool& newPage)
{
    y = topY;
    x += slotWidth + spacing;
    newPage = x + slotWidth > canvas.ContentWidth();
    if (newPage) {
        canvas.NewPage();
        x = spacing;
    }
}

void PrintPrintoutBitmap(IPageSurface& canvas, const QString& title, TPrintoutLayoutState& state, double scale,
                         const TMonoBitmap& bitmap, bool continued, TPrintoutProgress progress)
{
    CheckScale(scale);
    // The printout is placed piece by piece: `top` moves down through it,
    // the rows above it are placed, the rest (rows top..height) is placed by
    // the next round of the loop (with an empty title, continued). Only a
    // piece's own rows are ever copied, and every split takes at least one
    // row off, so the work grows with the printout and the loop ends.
    const int height = bitmap.Height();
    int top = 0;
    QString currentTitle = title;
    bool isContinued = continued;
    const bool followed = progress == TPrintoutProgress::Pages;
    if (followed)
        ProgressInfoRange(height);
    for (;;) {
        const int ppi = canvas.PixelsPerInch();
        if (ppi <= 0)
            throw EPrintoutLayoutError(rstrPrintoutInvalidScale.Text());
        const int TH = canvas.TextHeight(currentTitle);
        const int M = PrintoutMargin(ppi);
        const int CW = canvas.ContentWidth();
        const int CH = canvas.ContentHeight();
        const int restHeight = height - top;
        const int drawnHeight = TruncScaled(restHeight, scale);
        const int W = TruncScaled(bitmap.Width(), scale) + 2 * M;
        const int H = drawnHeight + (3 * TH) / 2 + 2 * M;

        state.SlotWidth = std::max(state.SlotWidth, W);
        if (state.SlotWidth > CW)
            throw EPrintoutLayoutError(Format(rstrPrintoutTooWide, state.SlotWidth, CW));
        const int N = CW / state.SlotWidth;
        const int S = (CW - N * state.SlotWidth) / (N + 1);
        if (state.X == 0)
            state.X = S;
        if (state.Y == 0)
            state.Y = M;

        auto placeWhole = [&]() {
            if (!isContinued)
                PrintTitleLine(canvas, state.X, state.Y, TH / 2, currentTitle);
            const int F = drawnHeight + 2 * M;
            const TMonoBitmap rest = top > 0 ? bitmap.Copy(QRect(0, top, bitmap.Width(), restHeight)) : TMonoBitmap();
            DrawFramedBitmap(canvas, state.X, state.Y, state.X + W, state.Y + F, M, top > 0 ? rest : bitmap,
                             isContinued ? flBottom : (flTop | flBottom));
            state.Y += F + M;
            if (followed)
                ProgressInfoStep(height);
        };
        bool newPage = false;
        const auto nextSlot = [&] {
            NextPrintoutSlot(canvas, state.X, state.Y, state.SlotWidth, M, S, newPage);
            // A new page: the bar shows the rows placed so far; the window
            // takes its events and the cancel key is looked at (a confirmed
            // Esc stops here).
            if (newPage) {
                if (followed)
                    ProgressInfoStep(top);
                ProgressInfoCheckCancel();
            }
        };

        if (state.Y + H <= CH) {
            placeWhole();
            return;
        }
        if (M + H <= CH) {
            // It fits a fresh column, which starts at Y = M; when this one is
            // still empty, moving on would only leave it blank. A printout
            // that does not fit even there is split below, so that nothing
            // is drawn past the page.
            if (state.Y > M)
                nextSlot();
            placeWhole();
            return;
        }

        // Taller than a whole column: split.
        if (state.Y > M)
            nextSlot();
        // The piece, its title and its frame (with both margins) fit below
        // the top margin of the column.
        const int available = CH - 3 * M - (isContinued ? 0 : (3 * TH) / 2);
        const int rows = available > 0 ? static_cast<int>(std::trunc(available / scale)) : 0;
        if (rows < 1)
            throw EPrintoutLayoutError(Format(rstrPrintoutPageTooSmall, CH));
        if (rows >= restHeight) {
            placeWhole();
            return;
        }
        const TMonoBitmap piece = bitmap.Copy(QRect(0, top, bitmap.Width(), RowsToBlankGap(bitmap, top, rows)));
        const int P = TruncScaled(piece.Height(), scale);
        if (!isContinued)
            PrintTitleLine(canvas, state.X, state.Y, TH / 2, currentTitle);
        DrawFramedBitmap(canvas, state.X, state.Y, state.X + W, state.Y + P + 2 * M, M, piece,
                         isContinued ? flNone : flTop);
        // A bitmap without columns gives a piece without rows: nothing of it
        // is left to place.
        top = piece.IsEmpty() ? height : top + piece.Height();
        nextSlot();
        currentTitle.clear();
        isContinued = true;
    }
}

// ---- Files ---------------------------------------------------------------------

void SaveBitmapAsPdf(const QString& title, const TMonoBitmap& bitmap, const QString& fileName)
{
    ShowProgressInfoGeneratingPDF();
    TProgressInfoGuard progress;
    TPdfPageSurface document(fileName, title);
    {
        TPdfInProgressScope inProgress(&document);
        const double scale = PrintoutPixelMm / PdfUnitMm;
        FitTitleFont(document, title, scale);
        TPrintoutLayoutState state;
        PrintPrintoutBitmap(document, title, state, scale, bitmap, false, TPrintoutProgress::Pages);
    }
    document.Finish();
}

void SaveBitmapAsPng(const TMonoBitmap& bitmap, const QString& fileName)
{
    WriteImage(bitmap.ToImage(), "png", fileName);
}

void SaveBitmapAsJpeg(const TMonoBitmap& bitmap, const QString& fileName)
{
    WriteImage(bitmap.ToImage(), "jpeg", fileName);
}

void SaveBitmapAsBmp(const TMonoBitmap& bitmap, const QString& fileName)
{
    // Format_Mono is written with 1 bit per pixel and its two-colour palette.
    WriteImage(bitmap.ToImage(), "bmp", fileName);
}

void SavePrintoutText(const QStringList& lines, const QString& fileName)
{
    QByteArray data;
    for (const QString& line : lines) {
        data += CodePages::TextToWin1250(line);
        data += "\r\n";
    }
    QString reason;
    if (!SaveWholeFile(fileName, data, reason))
        throw EPrintoutOutputError(Format(rstrPrintoutFileNotWritten, fileName, reason));
}

QString GetSavePrintoutSettingsFileName()
{
    return GetUserDataFolder(true) + QString::fromLatin1(SavePrintoutSettingsName) + QStringLiteral(".ini");
}

void LoadSavePrintoutSettings(QString& initialDir, int& filterIndex)
{
    const QString section = QString::fromLatin1(SavePrintoutSettingsName);
    const TIniFile ini(GetSavePrintoutSettingsFileName(), TIniEncoding::Utf8);
    initialDir = ini.ReadString(section, QStringLiteral("InitialDir"), initialDir);
    filterIndex = ini.ReadInteger(section, QStringLiteral("FilterIndex"), filterIndex);
}

void StoreSavePrintoutSettings(const QString& initialDir, int filterIndex)
{
    const QString section = QString::fromLatin1(SavePrintoutSettingsName);
    TIniFile ini(GetSavePrintoutSettingsFileName(), TIniEncoding::Utf8);
    ini.WriteString(section, QStringLiteral("InitialDir"), initialDir);
    ini.WriteInteger(section, QStringLiteral("FilterIndex"), filterIndex);
    ini.UpdateFile();
}

namespace AppServices {
std::shared_ptr<ISavePrintoutDialog> SetSavePrintoutDialog(std::shared_ptr<ISavePrintoutDialog> dialog)
{
    std::lock_guard<std::mutex> lock(DialogMutex());
    std::swap(DialogSlot(), dialog);
    return dialog;
}
std::shared_ptr<ISavePrintoutDialog> SavePrintoutDialog()
{
    std::lock_guard<std::mutex> lock(DialogMutex());
    return DialogSlot();
}
} // namespace AppServices

QString SavePrintoutFilter(bool withText)
{
    QString filter = QStringLiteral("Portable Document Format (*.pdf)|*.pdf|Portable Network Graphics File "
                                    "(*.png)|*.png|JPEG Image File (*.jpg)|*.jpg|Bitmaps (*.bmp)|*.bmp|");
    if (withText)
        filter += QStringLiteral("Text files (*.txt)|*.txt|");
    return filter;
}

QString ProposedPrintoutFileName(TDateTime now)
{
    constexpr QStringView pattern = u"YYYY-MM-DD HH-NN-SS,ZZZ";
    QString text = FormatDateTimePattern(now, pattern);
    if (text.isEmpty()) // no date: day 0
        text = FormatDateTimePattern(0, pattern);
    return QStringLiteral("Printout ") + text;
}

QString SavePrintoutExtension(int filterIndex)
{
    switch (filterIndex) {
    case 1:
        return QStringLiteral(".pdf");
    case 2:
        return QStringLiteral(".png");
    case 3:
        return QStringLiteral(".jpg");
    case 4:
        return QStringLiteral(".bmp");
    case 5:
        return QStringLiteral(".txt");
    default:
        return QString();
    }
}

void SavePrintout(const TMonoBitmap& bitmap, const QStringList* lines, const QString& fileName,
                  const QString& title)
{
    QString name = fileName;
    if (name.isEmpty()) {
        const std::shared_ptr<ISavePrintoutDialog> dialog = AppServices::SavePrintoutDialog();
        if (!dialog)
            return;
        TSavePrintoutDialogRequest request;
        request.Filter = SavePrintoutFilter(lines != nullptr);
        LoadSavePrintoutSettings(request.InitialDir, request.FilterIndex);
        request.FileName = ProposedPrintoutFileName(NowDateTime());
        for (;;) {
            if (!dialog->Execute(request) || request.FileName.isEmpty())
                return;
            name = request.FileName;
            const QString ext = SavePrintoutExtension(request.FilterIndex);
            if (!ext.isEmpty())
                name = ChangeFileExt(name, ext);
            // The dialog asked about the name as it was typed; with the
            // extension it may be another file, which is asked about here.
            const QFileInfo chosen(name);
            if (name == request.FileName || (!chosen.exists() && !chosen.isSymLink()) ||
                TDialog::Confirmed(Format(rstrPrintoutReplaceFile, name), false))
                break;
            // No: back to the dialog, in the same folder with the same name.
            request.InitialDir = QFileInfo(request.FileName).absolutePath();
            request.FileName = QFileInfo(request.FileName).fileName();
        }
        StoreSavePrintoutSettings(QFileInfo(request.FileName).absolutePath(), request.FilterIndex);
    }

    const QString ext = QFileInfo(name).suffix().toUpper();
    if (ext == QLatin1String("PDF"))
        SaveBitmapAsPdf(title, bitmap, name);
    else if (ext == QLatin1String("PNG"))
        SaveBitmapAsPng(bitmap, name);
    else if (ext == QLatin1String("JPG"))
        SaveBitmapAsJpeg(bitmap, name);
    else if (ext == QLatin1String("BMP"))
        SaveBitmapAsBmp(bitmap, name);
    else if (ext == QLatin1String("TXT") && lines)
        SavePrintoutText(*lines, name);
}

// ---- Painter-based surfaces ----------------------------------------------------

void TPainterPageSurface::Attach(QPainter* painter, QPagedPaintDevice* device)
{
    FPainter = painter;
    FDevice = device;
    FPainter->setRenderHint(QPainter::LosslessImageRendering, true);
    FPainter->setRenderHint(QPainter::SmoothPixmapTransform, false);
    FPainter->setRenderHint(QPainter::Antialiasing, false);
    FPainter->setPen(QPen(Qt::black));
}

QPainter* TPainterPageSurface::Painter() const
{
    if (!FPainter || !FPainter->isActive())
        throw EPrintoutOutputError(rstrPrintoutNoDocument.Text());
    return FPainter;
}

void TPainterPageSurface::NewPage()
{
    Painter();
    if (!FDevice->newPage())
        throw EPrintoutOutputError(rstrPrintoutNewPageFailed.Text());
}

void TPainterPageSurface::SetFont(const QString& family, int pointSize)
{
    QFont font(family);
    font.setStyleHint(QFont::SansSerif);
    // Plain glyphs, no ligatures: the title stays searchable text in a PDF.
    font.setStyleStrategy(QFont::PreferNoShaping);
    font.setPointSize(std::max(1, pointSize));
    Painter()->setFont(font);
    FFontName = family;
    FFontSize = pointSize;
}

int TPainterPageSurface::TextWidth(const QString& text) { return Painter()->fontMetrics().horizontalAdvance(text); }

int TPainterPageSurface::TextHeight(const QString& /*text*/) { return Painter()->fontMetrics().height(); }

void TPainterPageSurface::TextOut(int x, int y, const QString& text)
{
    QPainter* p = Painter();
    p->setPen(QPen(Qt::black));
    p->drawText(x, y + p->fontMetrics().ascent(), text);
}

void TPainterPageSurface::DrawLine(int x1, int y1, int x2, int y2, int penWidth)
{
    QPainter* p = Painter();
    p->setPen(QPen(QBrush(Qt::black), penWidth, Qt::SolidLine, Qt::SquareCap));
    p->drawLine(x1, y1, x2, y2);
}

void TPainterPageSurface::StretchDraw(const QRect& target, const TMonoBitmap& bitmap)
{
    if (bitmap.IsEmpty() || target.isEmpty())
        return;
    Painter()->drawImage(target, bitmap.ToImage());
}
