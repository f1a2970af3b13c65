#pragma once
// A message box wraps its text at blanks only: a run of characters without a
// blank that is wider than the box (a path of long names) would be cut at the
// box's edge. These give such a run a zero-width space between its
// characters, so it wraps anywhere and can be read whole; every other part of
// the text stays as it was.

#include <QString>

class QFontMetrics;
class QMessageBox;

// Text with every run without a blank wider than MaxWidth (in Metrics) made
// breakable between any two of its characters.
QString WrapAnywhereText(const QString& Text, const QFontMetrics& Metrics, int MaxWidth);

// Text without the breaks WrapAnywhereText put in: the message as given, for
// whoever reads a box's text.
QString WithoutWrapBreaks(const QString& Text);

// Gives Box its text through WrapAnywhereText, for the widest label a box
// can have on its screen.
void SetWrapAnywhereText(QMessageBox& Box, const QString& Text);
