#pragma once
// The texts a window shows, for the checks that a window in English shows no
// Polish text. Header-only.

#include "common/Translator.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QObject>
#include <QStringList>
#include <QTabBar>
#include <QVariant>

// Every text the window and its children show through the properties the
// translation handles, with tab texts and combo-box items (a line edit's text
// is the user's).
inline QStringList ShownTexts(QObject* root)
{
    QStringList texts;
    QList<QObject*> objects = root->findChildren<QObject*>();
    objects.prepend(root);
    for (QObject* o : objects) {
        for (const char* p : {"text", "windowTitle", "title", "toolTip", "statusTip", "placeholderText"}) {
            const QVariant v = o->property(p);
            if (v.typeId() == QMetaType::QString && !v.toString().isEmpty() && !qobject_cast<QLineEdit*>(o))
                texts << v.toString();
        }
        if (auto* tabs = qobject_cast<QTabBar*>(o))
            for (int i = 0; i < tabs->count(); ++i)
                texts << tabs->tabText(i);
        if (auto* combo = qobject_cast<QComboBox*>(o); combo && !combo->isEditable())
            for (int i = 0; i < combo->count(); ++i)
                texts << combo->itemText(i);
    }
    return texts;
}

// The shown texts that the dictionary has an English wording for, blanks
// aside: in English each of them is a Polish text left untranslated.
inline QStringList PolishTextsShown(QObject* root)
{
    QStringList polish;
    const auto dict = Translator ? Translator->Dictionary() : std::make_shared<const TDictionary>();
    for (const QString& t : ShownTexts(root))
        if (dict->Lookup(t, true, true) != TDictionary::TrimControl(t))
            polish << t;
    return polish;
}
