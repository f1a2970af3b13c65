// Feeds arbitrary printout records to the printout display: the drawing of
// a document's printout and the extraction of the graphics a programming
// printout defines or deletes.
// Input: byte 0 bit 0 picks the record length the printout starts from (54 or
// 82), bits 1-7 the low byte of the document's JPK id; the rest is the
// printout as stored.
// The fonts come through fontconfig, whose process-lifetime allocations
// LeakSanitizer reports at exit: run with
// LSAN_OPTIONS=suppressions=tests/lsan.supp.

#include "common/Exception.h"
#include "rendering/Fonts.h"
#include "rendering/VirtualPrinter.h"
#include "viewers/PrintoutDisplay.h"

#include "FuzzTempFolder.h"

#include <QGuiApplication>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

namespace {

// Fonts and the missing-graphic box need the application; it lives as long as
// the process.
void Start()
{
    static bool started = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "printout_fuzz";
        static char* argv[] = {name, nullptr};
        new QGuiApplication(argc, argv);
        LoadFonts();
        return true;
    }();
    (void)started;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    Start();
    static QTemporaryDir dir(FuzzTempTemplate(QStringLiteral("printout_fuzz")));
    const int length = (data[0] & 1) ? 82 : 54;
    const int64_t jpkId = data[0] >> 1;
    const QByteArray records(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));

    TMonoBitmap paper(400, 0);
    TVirtualPrinter printer(&paper);
    TPrintoutDisplay display(printer, dir.path());
    display.SetLineCharCount(length);
    try {
        display.ExtractPrintoutGraphics(records, jpkId);
    } catch (const Exception&) {
        // A graphic file that cannot be written.
    }
    display.SetLineCharCount(length);
    try {
        display.RenderPrintout(records, jpkId);
    } catch (const Exception&) {
        // Code number fields that are not numbers end the drawing.
    }
    if (paper.Height() > 0 && paper.Width() <= 0)
        __builtin_trap();
    return 0;
}
