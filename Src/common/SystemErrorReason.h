#pragma once
// The system's reason for a failed file operation in the user's language.
// The reasons a user meets when files cannot be written or read (a full
// disk, a quota, a read-only or failing disk, a refused access) are message
// texts of their own, so they follow the program's language like every other
// message; any other error number keeps the system's own wording.

#include <QString>

// The reason for the error number Error, in the current language.
QString SystemErrorReason(int Error);

// The error number, among those this unit words itself, whose wording
// Reason is: the system's (qt_error_string, as it words it now) or this
// unit's own, in Polish or in English; 0 for another text.
// Taken when the failure happens: Qt's wording follows Qt's own catalogue,
// which a language switch changes. A reason worded before the dictionary was
// loaded (at the start) is this unit's Polish wording, whatever the
// language the user is told it in.
int SystemErrorOfReason(const QString& Reason);

// Reason as the system words it (qt_error_string, the error string of a
// file or a whole-file save) in the current language; a text that is no
// system wording is given back unchanged.
QString ReasonInUserLanguage(const QString& Reason);
