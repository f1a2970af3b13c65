#pragma once
// The 32-bit printout attribute set carried by every printout record and by
// the report printout lines of the fiscal-memory viewer. Other bits carry
// nothing for rendering.

#include <cstdint>

using TPrintoutAttributes = uint32_t;

constexpr TPrintoutAttributes paUnderline = 0x00000001;     // dashed 8-pixel band, payload not drawn
constexpr TPrintoutAttributes paInverse = 0x00000002;       // white glyphs on black
constexpr TPrintoutAttributes paDoubleHeight = 0x00000008;  // glyphs twice as high
constexpr TPrintoutAttributes paDoubleWidth = 0x00000020;   // glyphs twice as wide
constexpr TPrintoutAttributes paPaper54 = 0x00000040;       // first record: 54-byte payloads
constexpr TPrintoutAttributes paPaper82 = 0x00000080;       // first record: 82-byte payloads
constexpr TPrintoutAttributes paNonFiscal = 0x00000100;     // non-fiscal stripes beside the band
constexpr TPrintoutAttributes paBigFont = 0x00002000;       // the family's big sheet
constexpr TPrintoutAttributes paThinFont = 0x00004000;      // no effect on drawing
constexpr TPrintoutAttributes paHidden = 0x00010000;        // text line not printed at all
constexpr TPrintoutAttributes paWideFamily = 0x00020000;    // 13-pixel family
constexpr TPrintoutAttributes paQuadHeight = 0x00040000;    // four times as high
constexpr TPrintoutAttributes paNarrowFamily = 0x00080000;  // 8-pixel family, left margin 64
constexpr TPrintoutAttributes paQuadWidth = 0x00100000;     // four times as wide
constexpr TPrintoutAttributes paWideFont = 0x00400000;      // the family's wide sheet
constexpr TPrintoutAttributes paSmallFont = 0x00800000;     // the 7 x 19 sheet
constexpr TPrintoutAttributes paBlockBegin = 0x01000000;    // with payload "IN...": skipped block
constexpr TPrintoutAttributes paNarrowContent = 0x02000000; // text stops at 400 pixels
constexpr TPrintoutAttributes paBlockEnd = 0x04000000;      // ends a skipped block
