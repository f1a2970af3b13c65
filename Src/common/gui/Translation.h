#pragma once
// Translation of windows and the language switch of the whole program.
//
// A window's designed texts are the string properties named (in any letter
// case) "text", "windowTitle", "title", "toolTip", "statusTip",
// "placeholderText" and "filter" of the object and of every QObject below it,
// plus the tab texts and tab tool tips of tab bars, the item texts and tool
// tips of tool boxes, and the name filters of file dialogs. Combo boxes get
// their tool tip, place-holder text and item texts translated with the
// current index kept. The text of a line edit is what the user typed and is
// never translated. Other item views (lists, tables, check lists) are left to
// their owners, which fill them from message texts.
//
// Each translated property remembers its Polish wording, so a switch to
// English and back gives the original Polish text exactly, even where several
// Polish texts share one English one. A property that code has changed since
// its last translation is taken as it now stands.

#include "common/Translator.h"

#include <QList>
#include <QPointer>

class QObject;
class QWidget;

// Translates `object` and everything below it into the current language.
// Forms pass themselves here when created; a null object is ignored.
void TranslateComponent(QObject* object);

// Switches the program to `language`: nothing when it is already in force.
// Otherwise the message texts and every registered window are translated and
// each registered window then receives a posted LanguageChangedEventType
// event. Without "DICT.TXT" in the per-user folder only Polish can be shown:
// the language becomes Polish (texts shown in English get their Polish
// wording back).
void SetLanguage(TLanguage language);

// Qt's own texts (the buttons of message boxes and dialog button boxes, the
// file, folder and print dialogs) follow the program's language: in Polish
// Qt's Polish catalogue ("qtbase_pl" in Qt's translations folder) is
// installed, in English it is removed. SetLanguage applies it after every
// switch, the start-up once for the start language. Without the catalogue
// (Qt's translations not installed) Qt's texts stay English.
void ApplyQtCatalogue();
// Whether Qt's Polish catalogue is installed now.
bool QtCatalogueInstalled();

// Translates the message texts and the registered windows into the current
// language and posts the notification to each window (run by SetLanguage).
void TranslateApplication();

// The program's own long-lived windows (the main window, the viewers), which
// are translated again and notified after every switch, in the order of
// registration. A destroyed window drops out by itself. Modal editors are not
// registered: they pass themselves to TranslateComponent when created.
void RegisterLanguageWindow(QWidget* window);
void UnregisterLanguageWindow(QWidget* window);
QList<QPointer<QWidget>> LanguageWindows();
