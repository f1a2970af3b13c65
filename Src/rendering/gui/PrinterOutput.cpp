/*
 * Drives a QPrinter as the page surface for the printout layout. When output goes to a PDF file,
 * the printer is pointed at an in-memory file through its /proc/self/fd path. EndDoc then checks
 * that the painter ended, the printer reported no error, and the data ends like a whole PDF. Only
 * then is it copied in pieces into a TWholeFileSave and committed. FTargetFile and FMemoryOutput
 * carry this state between SetupPrinter or TakeFileOutput, BeginDoc, and EndDoc or Abort.
 */
#include "rendering/gui/PrinterOutput.h"

#include "common/Format.h"
#include "common/SystemErrorReason.h"
#include "common/WholeFileSave.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <QPrinterInfo>

#include <cerrno>
#include <sys/mman.h> // memfd_create
#include <sys/stat.h>
#include <unistd.h>

// BeginDoc formats this with the PDF file name or with the printer name.
TUnitText rstrPrinterNotStarted{"ProtectedMemory.Viewer.Printer", "Nie można rozpocząć drukowania na drukarce %s."};

namespace {

// Reads Size bytes at Offset of a file; false when they are not all there.
bool ReadAt(int Descriptor, char* Data, qint64 Size, qint64 Offset)
{
    // pread may return fewer bytes than asked, so reading repeats from the advanced offset. An
    // interrupted call is retried.
    while (Size > 0) {
        const ssize_t n = ::pread(Descriptor, Data, size_t(Size), off_t(Offset));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // End of file before Size bytes leaves errno without a reason, so EIO is set for the
            // message callers build from errno.
            if (n == 0)
                errno = EIO;
            return false;
        }
        Data += n;
        Size -= n;
        Offset += n;
    }
    return true;
}

// Whether the PDF of Size bytes in the file ends as a whole one does: its
// last line "%%EOF", and the cross-reference table where "startxref" says. A
// piece the writer lost shifts or cuts what follows it.
bool IsWholePdf(int Descriptor, qint64 Size)
{
    // Only the last 64 bytes, or fewer for a smaller file, are read.
    QByteArray tail(qsizetype(std::min<qint64>(Size, 64)), Qt::Uninitialized);
    if (!ReadAt(Descriptor, tail.data(), tail.size(), Size - tail.size()))
        return false;
    // Trimming removes the trailing newline so that "%%EOF" can end the tail.
    tail = tail.trimmed();
    if (!tail.endsWith("%%EOF"))
        return false;
    const qsizetype at = tail.lastIndexOf("startxref");
    if (at < 0)
        return false;
    bool ok = false;
    // The number sits between "startxref" (9 bytes) and "%%EOF" (5 bytes). For the tail
    // "startxref\n1234\n%%EOF", at is 0, mid(9, 6) gives "\n1234\n" and the result is 1234.
    const qint64 xref = tail.mid(at + 9, tail.size() - 5 - at - 9).trimmed().toLongLong(&ok);
    char table[4];
    // The offset must leave room for 4 bytes within the file, and those bytes must read "xref".
    return ok && xref >= 0 && xref + 4 <= Size && ReadAt(Descriptor, table, 4, xref) &&
           QByteArray::fromRawData(table, 4) == "xref";
}

} // namespace

// High-resolution mode gives the page metrics below in the printer's device pixels.
TPrinterPageSurface::TPrinterPageSurface() : FPrinter(std::make_unique<QPrinter>(QPrinter::HighResolution)) {}

TPrinterPageSurface::~TPrinterPageSurface()
{
    // The painter ends before the memory file closes because it may still write into it.
    if (FPainter.isActive())
        FPainter.end();
    DropMemoryOutput();
}

void TPrinterPageSurface::DropMemoryOutput()
{
    if (FMemoryOutput >= 0)
        ::close(FMemoryOutput);
    FMemoryOutput = -1;
}

void TPrinterPageSurface::OpenMemoryOutput()
{
    // Any earlier memory file is closed first, so only one is open at a time.
    DropMemoryOutput();
    // The printer writes into a file of the process's memory, which goes
    // with the process: nothing of an unfinished print reaches the disk.
    FMemoryOutput = ::memfd_create("pdf", MFD_CLOEXEC);
    if (FMemoryOutput < 0)
        throw EPdfDocumentNotCreated(Format(rstrPrintoutFileNotWritten, FTargetFile, SystemErrorReason(errno)));
    // The printer writes into the descriptor through its /proc path.
    FPrinter->setOutputFileName(QStringLiteral("/proc/self/fd/") + QString::number(FMemoryOutput));
}

void TPrinterPageSurface::TakeFileOutput()
{
    if (FPrinter->outputFormat() != QPrinter::PdfFormat || FPrinter->outputFileName().isEmpty())
        return;
    // The printer already writes into this memory file, so a repeated call keeps FTargetFile as
    // the real file name.
    if (FMemoryOutput >= 0 &&
        FPrinter->outputFileName() == QStringLiteral("/proc/self/fd/") + QString::number(FMemoryOutput))
        return;
    FTargetFile = FPrinter->outputFileName();
    OpenMemoryOutput();
}

void TPrinterPageSurface::SetupPrinter(bool usePdfPrinter, const QString& port)
{
    // Clearing here means no memory file or target from an earlier setup carries over.
    DropMemoryOutput();
    FTargetFile.clear();
    if (usePdfPrinter) {
        FPrinter->setOutputFormat(QPrinter::PdfFormat);
        FPrinter->setOutputFileName(port);
        // The port becomes FTargetFile and the printer is redirected into memory. An empty port
        // leaves no file output.
        TakeFileOutput();
    } else {
        FPrinter->setOutputFormat(QPrinter::NativeFormat);
        const QPrinterInfo def = QPrinterInfo::defaultPrinter();
        // The printer name is set only when the system has a default printer.
        if (!def.isNull())
            FPrinter->setPrinterName(def.printerName());
    }
    FPrinter->setPageSize(QPageSize(QPageSize::A4));
    FPrinter->setPageOrientation(QPageLayout::Portrait);
    FPrinter->setDuplex(QPrinter::DuplexNone);
    // The paper source stays the printer's own: Qt cannot tell here whether
    // a printer has a tractor feed, and asking for a missing one would pick
    // an arbitrary tray.
}

void TPrinterPageSurface::BeginDoc()
{
    // EndDoc and Abort close the memory file but keep FTargetFile, so a later document into the
    // same file opens a new one.
    if (!FTargetFile.isEmpty() && FMemoryOutput < 0)
        OpenMemoryOutput();
    if (!FPainter.begin(FPrinter.get()))
        throw EPrinterError(Format(rstrPrinterNotStarted, FPrinter->outputFormat() == QPrinter::PdfFormat
                                                              ? FPrinter->outputFileName()
                                                              : FPrinter->printerName()));
    Attach(&FPainter, FPrinter.get());
}

void TPrinterPageSurface::EndDoc()
{
    // An inactive painter counts as ended.
    const bool ended = !FPainter.isActive() || FPainter.end();
    if (FMemoryOutput < 0)
        return;
    const QString target = FTargetFile;
    // The descriptor moves out of the member and into TClose. It is then closed on every exit,
    // including each throw below.
    const int memory = std::exchange(FMemoryOutput, -1);
    struct TClose {
        int Fd;
        ~TClose() { ::close(Fd); }
    } closeMemory{memory};
    // Each check throws before the target is touched, so an earlier file of that name stays as it
    // was.
    if (!ended || FPrinter->printerState() == QPrinter::Error)
        throw EPdfDocumentNotCreated(rstrPdfDocumentNotCreated.Text());
    struct stat st {};
    if (::fstat(memory, &st) != 0 || st.st_size <= 0)
        throw EPdfDocumentNotCreated(rstrPdfDocumentNotCreated.Text());
    if (!IsWholePdf(memory, st.st_size))
        throw EPdfDocumentNotCreated(rstrPdfDocumentNotCreated.Text());
    // Copied a piece at a time: a PDF of many documents may be large.
    TWholeFileSave file(target);
    if (!file.open(QIODevice::WriteOnly))
        throw EPdfDocumentNotCreated(Format(rstrPrintoutFileNotWritten, target, file.errorString()));
    // The buffer holds at most 1 MiB, or the whole file if it is smaller.
    QByteArray piece(qsizetype(std::min<qint64>(st.st_size, 1 << 20)), Qt::Uninitialized);
    for (qint64 at = 0; at < st.st_size; at += piece.size()) {
        const qint64 size = std::min<qint64>(piece.size(), st.st_size - at);
        if (!ReadAt(memory, piece.data(), size, at))
            throw EPdfDocumentNotCreated(Format(rstrPrintoutFileNotWritten, target, SystemErrorReason(errno)));
        if (file.write(piece.constData(), size) != size)
            throw EPdfDocumentNotCreated(Format(rstrPrintoutFileNotWritten, target, file.errorString()));
    }
    // Only the commit puts the new content in place of the target.
    if (!file.commit())
        throw EPdfDocumentNotCreated(Format(rstrPrintoutFileNotWritten, target, file.errorString()));
}

void TPrinterPageSurface::Abort()
{
    if (FPainter.isActive()) {
        // The printer is aborted before the painter ends, so the unfinished job is dropped.
        FPrinter->abort();
        FPainter.end();
    }
    DropMemoryOutput();
}

int TPrinterPageSurface::PageWidth() const { return FPrinter->paperRect(QPrinter::DevicePixel).toRect().width(); }

int TPrinterPageSurface::PageHeight() const
{
    return FPrinter->paperRect(QPrinter::DevicePixel).toRect().height();
}

int TPrinterPageSurface::PageOffsetX() const
{
    // Offsets are how far the printable page rect lies inside the paper rect, in device pixels.
    return FPrinter->pageRect(QPrinter::DevicePixel).toRect().left() -
           FPrinter->paperRect(QPrinter::DevicePixel).toRect().left();
}

int TPrinterPageSurface::PageOffsetY() const
{
    return FPrinter->pageRect(QPrinter::DevicePixel).toRect().top() -
           FPrinter->paperRect(QPrinter::DevicePixel).toRect().top();
}

int TPrinterPageSurface::PageRightMargin() const
{
    // What remains after the left offset and the printable width. For a 4960-pixel paper, offset
    // 100 and page 4760, the margin is 100.
    return PageWidth() - PageOffsetX() - FPrinter->pageRect(QPrinter::DevicePixel).toRect().width();
}

int TPrinterPageSurface::PageBottomMargin() const
{
    return PageHeight() - PageOffsetY() - FPrinter->pageRect(QPrinter::DevicePixel).toRect().height();
}

// Only the horizontal logical resolution is reported.
int TPrinterPageSurface::PixelsPerInch() const { return FPrinter->logicalDpiX(); }
