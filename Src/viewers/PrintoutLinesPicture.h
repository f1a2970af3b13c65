#pragma once
// The picture of report printout lines (daily report, periodical report) as
// the fiscal-memory viewer shows it: 384 pixels wide, 1 bit per pixel, lines
// top-down and left-aligned in the bitmap fonts of font set 0.
//
// Heights: an underline line takes the underline tile's height, any other
// line its sheet's glyph height for its attributes, a line for which there
// is no sheet 0. A hidden line counts in the picture's height but draws
// nothing and moves nothing, so its room stays blank at the bottom. An
// underline line is the tile repeated from x = 0 across the width (its text
// is not drawn). Glyphs are copied from their sheet cells, scaled to the
// drawn size for the line's attributes, inverted for paInverse; a glyph past
// the right edge is cut off.
//
// With TPictureProgress::Lines a shown progress window follows the lines, so
// a long picture can be stopped with Esc (EOperationCancelledByUser); a
// picture drawn inside another loop leaves that loop's bar alone.

#include "rendering/MonoBitmap.h"
#include "viewers/PrintoutLines.h"

#include <functional>

inline constexpr int PrintoutPictureWidth = 384;

// The sheet of a line's attributes (SelectFontSheet with font set 0 unless a
// test gives its own), and the underline tile (UnderlineBitmap); either may
// give null.
using TPrintoutSheetSelector = std::function<const TMonoBitmap*(TPrintoutAttributes attrs)>;

enum class TPictureProgress { None, Lines };

TMonoBitmap DrawPrintoutLines(const TPrintoutLines& Lines, TPictureProgress Progress = TPictureProgress::None);
TMonoBitmap DrawPrintoutLines(const TPrintoutLines& Lines, const TPrintoutSheetSelector& SelectSheet,
                              const TMonoBitmap* Underline, TPictureProgress Progress = TPictureProgress::None);
