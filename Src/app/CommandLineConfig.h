#pragma once
// The connection configuration string in force: the command line may name
// one, else the stored one holds.

#include <QString>
#include <QStringList>

// The text after the first "=" of the first argument that begins with
// "ConfigString=" (exactly that case); when there is no such argument or its
// value is empty, `stored`. `arguments` are the program's arguments without
// the program's own name.
QString ConfigStringFromArguments(const QStringList& arguments, const QString& stored);

// The arguments ask for the unattended read: of the arguments that begin with
// "UpdateReadPM" (exactly that case) the last has the value "1" after its
// first "=".
bool IsUnattendedRead(const QStringList& arguments);
