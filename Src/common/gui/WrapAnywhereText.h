#pragma once
// A message box wraps its text at blanks only: a run of characters without a
// blank that is wider than the box (a path of long names) would be cut at the
// box's edge. These give such a run a zero-width space between its
// characters, so it wraps anywhere and can be read whole; every other part of
// the text stays as it was. The breaks only lay the text out: what a user
// copies of a box (Ctrl+C on the box, the label's selection through Ctrl+C,
// its menu or the X11 selection) is the message as given.

#include <QString>

class QFontMetrics;
class QMessageBox;

// Text with every run without a blank wider than MaxWidth (in Metrics) made
// breakable between any two of its characters.
QString WrapAnywhereText(const QString& Text, const QFontMetrics& Metrics, int MaxWidth);

// Text without the breaks WrapAnywhereText put in: the message as given, for
// whoever reads a box's text.
QString WithoutWrapBreaks(const QString& Text);

// The part of Text that the characters From .. From + Length of Wrapped (Text
// given its breaks by WrapAnywhereText) show.
QString UnwrappedPart(const QString& Text, const QString& Wrapped, qsizetype From, qsizetype Length);

// Gives Box its text through WrapAnywhereText, for the widest label a box
// can have on its screen. The label's text can be selected with the mouse;
// Ctrl+C on the box copies Text, and a copy of the label's selection gives
// the part of Text it shows.
void SetWrapAnywhereText(QMessageBox& Box, const QString& Text);
