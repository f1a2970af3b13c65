#pragma once
// Text printed line by line on a page surface, each line broken into pieces
// that fit the page's content width: the first piece at X, every further
// piece at 2 x X. A piece goes onto a new page when it would not fit below
// the last one, so no line is lost or cut off at a page end.

#include <QString>
#include <QStringList>

class IPageSurface;

// The pieces of Text for a first piece at X and the others at 2 x X: the
// whole rest when it is at most as wide as the room left, else the longest
// beginning narrower than that room (at least one character). An empty text
// is one empty piece.
QStringList SplitTextToPageWidth(IPageSurface& page, const QString& Text, int X);

// Writes the pieces of Text at the running Y, one LineHeight apart.
void PrintWrappedText(IPageSurface& page, int X, int& Y, int LineHeight, const QString& Text);
