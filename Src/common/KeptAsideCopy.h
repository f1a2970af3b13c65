#pragma once
// A visible copy of a file's bytes beside it, made before a save replaces a
// file the program cannot read, so that nothing of it is lost: the file's
// name with ".bak" ("Quorvel.ini.bak"), else with ".2.bak", ".3.bak", … where
// that name holds other bytes. A copy already holding the same bytes is taken
// as it is, so a save that a kill cut short and that runs again makes no
// second one. The copy is saved whole (SaveWholeFile) and is the user's: no
// clean-up removes it.

#include <QByteArray>
#include <QString>

// True with the copy's path in Copy; false with the system's reason in
// Reason.
bool KeepAsideCopy(const QString& FileName, const QByteArray& Bytes, QString& Copy, QString& Reason);
