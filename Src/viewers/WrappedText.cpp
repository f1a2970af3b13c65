#include "viewers/WrappedText.h"

#include "rendering/PrintoutOutput.h"

// Splits a text into pieces that fit the page's content width, measuring each candidate with the
// page surface, then prints the pieces one line apart and moves to a new page when one would pass
// the bottom.
QStringList SplitTextToPageWidth(IPageSurface& page, const QString& Text, int X)
{
    QStringList pieces;
    QString rest = Text;
    int room = page.ContentWidth() - X;
    while (true) {
        // An empty rest is kept only when no piece was taken yet, so an empty text gives one empty
        // piece and a text that breaks exactly at its end gives no empty last piece.
        if (rest.isEmpty() || page.TextWidth(rest) <= room) {
            if (!rest.isEmpty() || pieces.isEmpty())
                pieces << rest;
            break;
        }
        // The longest beginning narrower than the room; widths grow with the
        // length, so the search halves the range each step.
        qsizetype low = 1, high = rest.size() - 1, best = 1;
        while (low <= high) {
            const qsizetype mid = (low + high) / 2;
            if (page.TextWidth(rest.left(mid)) < room) {
                best = mid;
                low = mid + 1;
            } else {
                high = mid - 1;
            }
        }
        pieces << rest.left(best);
        rest = rest.mid(best);
        // From the second piece on, text starts at 2 x X, so the room shrinks by X once more.
        room = page.ContentWidth() - 2 * X;
    }
    return pieces;
}

void PrintWrappedText(IPageSurface& page, int X, int& Y, int LineHeight, const QString& Text)
{
    const QStringList pieces = SplitTextToPageWidth(page, Text, X);
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        // A piece at the page top is printed even when it does not fit, so a line taller than the
        // page cannot cause endless new pages.
        if (Y > 0 && Y + LineHeight > page.ContentHeight()) {
            page.NewPage();
            Y = 0;
        }
        page.TextOut(i == 0 ? X : 2 * X, Y, pieces[i]);
        Y += LineHeight;
    }
}
