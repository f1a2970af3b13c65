#pragma once
// The text of an RTF document, for showing it in a plain text view: paragraphs
// and line breaks become line breaks, "\'xx" bytes are read in Windows-1250,
// "\uN" gives its character, destinations (font and colour tables, pictures,
// "\*" groups) are skipped.

#include <QString>

bool IsRtfDocument(const QString& text);
QString RtfToPlainText(const QString& rtf);
