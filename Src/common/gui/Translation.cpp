/*
 * Switches the texts shown in Qt windows between Polish and English by walking each object tree
 * and rewriting text-like string properties and per-item list texts. A memo for each text, holding
 * its Polish wording and the text last written, is kept as a dynamic property on the object.
 * Repeated switches therefore return to the stored Polish, while a text that code changed since
 * the last write no longer matches its memo and is looked up again. Registered windows are kept in
 * a mutex-guarded list, and SetLanguage switches the dictionary, translates each live window,
 * posts LanguageChangedEventType to it, and installs or removes Qt's own Polish catalogue.
 */
#include "common/gui/Translation.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileDialog>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QMetaProperty>
#include <QTabBar>
#include <QToolBox>
#include <QTranslator>
#include <QVariant>
#include <QWidget>

#include <algorithm>
#include <mutex>

namespace {

// ---- One translated text with its remembered Polish wording ----------------
//
// The memo of a text is {Polish wording, text last written}; it lives in a
// dynamic property of the object that shows the text.

struct TMemo {
    QString Polish;
    QString Shown;
};

class TTextTranslator {
public:
    // Takes the dictionary and the language at construction, with an empty dictionary when there
    // is no Translator, so one pass works with one snapshot.
    TTextTranslator() : FDict(Translator ? Translator->Dictionary() : std::make_shared<const TDictionary>()),
                        FEnglish(GetLanguage() == TLanguage::English)
    {
    }

    // The text to show instead of `current`; updates `memo`.
    QString Translate(const QString& current, TMemo& memo, bool hasMemo) const
    {
        // The memo counts only when the text still equals what was last written; otherwise the
        // current text is treated as new.
        const bool fromMemo = hasMemo && memo.Shown == current;
        QString result;
        if (FEnglish) {
            const QString polish = fromMemo ? memo.Polish : current;
            result = FDict->Lookup(polish, true, false);
            // For example, a Polish text P with no memo becomes the dictionary's E, with memo {P,
            // E}. Switching back finds E equal to the memo's Shown and restores P without a
            // lookup.
            memo = {polish, result};
        } else {
            // The remembered Polish wording, unless the text never had an
            // English form (then it may be an English text shown by code, and
            // the dictionary is asked for its Polish wording).
            if (fromMemo && memo.Polish != memo.Shown)
                result = memo.Polish;
            else
                result = FDict->Lookup(current, false, false);
            // In Polish both memo fields hold the shown text, so a later English switch looks it
            // up from there.
            memo = {result, result};
        }
        return result;
    }

private:
    std::shared_ptr<const TDictionary> FDict;
    bool FEnglish;
};

QByteArray MemoKey(const char* name)
{
    return QByteArray("_ormTr_") + name;
}

// Anything other than a two-string list counts as no memo.
bool ReadMemo(const QObject* o, const QByteArray& key, TMemo& memo)
{
    const QStringList l = o->property(key.constData()).toStringList();
    if (l.size() != 2)
        return false;
    memo = {l[0], l[1]};
    return true;
}

void WriteMemo(QObject* o, const QByteArray& key, const TMemo& memo)
{
    o->setProperty(key.constData(), QStringList{memo.Polish, memo.Shown});
}

// A list of texts of one object (combo items, tab texts...), with a memo list.
template <typename Get, typename Set>
void TranslateList(QObject* o, const char* name, int count, const TTextTranslator& tr, Get get, Set set)
{
    const QByteArray key = MemoKey(name);
    // Memos are matched to items by position. Items beyond the old memo list get none, and the
    // list written back has exactly `count` entries.
    QVariantList memos = o->property(key.constData()).toList();
    QVariantList out;
    for (int i = 0; i < count; ++i) {
        TMemo memo;
        bool has = false;
        if (i < memos.size()) {
            const QStringList l = memos[i].toStringList();
            if (l.size() == 2) {
                memo = {l[0], l[1]};
                has = true;
            }
        }
        const QString current = get(i);
        const QString result = tr.Translate(current, memo, has);
        // The setter runs only when the text really changes.
        if (result != current)
            set(i, result);
        out << QVariant(QStringList{memo.Polish, memo.Shown});
    }
    o->setProperty(key.constData(), out);
}

void TranslateProperty(QObject* o, const QMetaProperty& p, const TTextTranslator& tr)
{
    const QString current = p.read(o).toString();
    const QByteArray key = MemoKey(p.name());
    TMemo memo;
    const bool has = ReadMemo(o, key, memo);
    // An empty text that never had a memo is skipped, so text-less objects get no memo property.
    if (current.isEmpty() && !has)
        return;
    const QString result = tr.Translate(current, memo, has);
    if (result != current)
        p.write(o, result);
    WriteMemo(o, key, memo);
}

bool IsTranslatedName(const char* name)
{
    static const char* const names[] = {"text", "windowtitle", "title", "tooltip", "statustip", "placeholdertext",
                                        "filter"};
    // Names are compared case-insensitively, so toolTip, windowTitle and placeholderText all
    // match.
    const QByteArray n = QByteArray(name).toLower();
    return std::any_of(std::begin(names), std::end(names), [&](const char* x) { return n == x; });
}

void TranslateProperties(QObject* o, const TTextTranslator& tr, bool skipText)
{
    const QMetaObject* mo = o->metaObject();
    QList<QMetaProperty> props;
    for (int i = 0; i < mo->propertyCount(); ++i) {
        const QMetaProperty p = mo->property(i);
        if (p.metaType().id() != QMetaType::QString || !p.isWritable() || !IsTranslatedName(p.name()))
            continue;
        // For line edits and spin boxes, `text` is the user's input and is left alone.
        if (skipText && qstricmp(p.name(), "text") == 0)
            continue;
        props << p;
    }
    std::sort(props.begin(), props.end(),
              [](const QMetaProperty& a, const QMetaProperty& b) { return qstricmp(a.name(), b.name()) < 0; });
    for (const QMetaProperty& p : props)
        TranslateProperty(o, p, tr);
}

void TranslateComboBox(QComboBox* c, const TTextTranslator& tr)
{
    for (const char* name : {"toolTip", "statusTip", "placeholderText"}) {
        const int i = c->metaObject()->indexOfProperty(name);
        if (i >= 0)
            TranslateProperty(c, c->metaObject()->property(i), tr);
    }
    const int index = c->currentIndex();
    TranslateList(c, "items", c->count(), tr, [c](int i) { return c->itemText(i); },
                  [c](int i, const QString& s) { c->setItemText(i, s); });
    // The current index is restored if renaming the items moved it.
    if (c->currentIndex() != index)
        c->setCurrentIndex(index);
}

void TranslateTree(QObject* o, const TTextTranslator& tr)
{
    if (auto* combo = qobject_cast<QComboBox*>(o)) {
        // Its inner line edit and list hold data, not designed texts.
        TranslateComboBox(combo, tr);
        // Returning here also keeps the walk out of the combo's children.
        return;
    }
    const bool userText = qobject_cast<QLineEdit*>(o) || qobject_cast<QAbstractSpinBox*>(o);
    TranslateProperties(o, tr, userText);
    if (auto* bar = qobject_cast<QTabBar*>(o)) {
        TranslateList(bar, "tabs", bar->count(), tr, [bar](int i) { return bar->tabText(i); },
                      [bar](int i, const QString& s) { bar->setTabText(i, s); });
        TranslateList(bar, "tabToolTips", bar->count(), tr, [bar](int i) { return bar->tabToolTip(i); },
                      [bar](int i, const QString& s) { bar->setTabToolTip(i, s); });
    } else if (auto* box = qobject_cast<QToolBox*>(o)) {
        TranslateList(box, "items", box->count(), tr, [box](int i) { return box->itemText(i); },
                      [box](int i, const QString& s) { box->setItemText(i, s); });
        TranslateList(box, "itemToolTips", box->count(), tr, [box](int i) { return box->itemToolTip(i); },
                      [box](int i, const QString& s) { box->setItemToolTip(i, s); });
    } else if (auto* dlg = qobject_cast<QFileDialog*>(o)) {
        QStringList filters = dlg->nameFilters();
        const QString selected = dlg->selectedNameFilter();
        // The selection is remembered by position, since its text may change with the translation.
        const int selectedIndex = static_cast<int>(filters.indexOf(selected));
        TranslateList(dlg, "nameFilters", static_cast<int>(filters.size()), tr,
                      [&filters](int i) { return filters[i]; },
                      [&filters](int i, const QString& s) { filters[i] = s; });
        // The filters are rewritten only when some text changed, and the remembered position is
        // then selected again.
        if (filters != dlg->nameFilters()) {
            dlg->setNameFilters(filters);
            if (selectedIndex >= 0)
                dlg->selectNameFilter(filters[selectedIndex]);
        }
    }
    // Children are walked depth-first; the copy keeps the loop stable if the list changes.
    const QObjectList children = o->children(); // taken before any change
    for (QObject* child : children)
        TranslateTree(child, tr);
}

// ---- Registered windows ----------------------------------------------------

struct TWindowRegistry {
    std::mutex lock;
    // Weak pointers let a window that is deleted without unregistering simply become null.
    QList<QPointer<QWidget>> windows;
};

TWindowRegistry& Windows()
{
    static TWindowRegistry r;
    return r;
}

void TranslateWindows()
{
    // Runs over a copy of the registry, so the lock is not held while windows are translated.
    for (const QPointer<QWidget>& w : LanguageWindows()) {
        if (!w)
            continue;
        TranslateComponent(w);
        // Posted after the tree pass, so each window can then redo texts its code builds itself.
        QCoreApplication::postEvent(w, new QEvent(LanguageChangedEventType));
    }
}

// Qt's Polish catalogue while it is installed; it belongs to the application
// object, so it goes with it.
QPointer<QTranslator>& QtCatalogue()
{
    static QPointer<QTranslator> catalogue;
    return catalogue;
}

} // namespace

// Loads qtbase_pl from Qt's translations folder only when Polish is chosen and none is installed;
// a catalogue that fails to load or install is deleted. For other languages the installed one is
// removed and deleted, which nulls the QPointer.
void ApplyQtCatalogue()
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    QPointer<QTranslator>& catalogue = QtCatalogue();
    const bool polish = GetLanguage() == TLanguage::Polish;
    if (polish && !catalogue) {
        auto* t = new QTranslator(app);
        if (t->load(QStringLiteral("qtbase_pl"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)) &&
            QCoreApplication::installTranslator(t))
            catalogue = t;
        else
            delete t;
    } else if (!polish && catalogue) {
        QCoreApplication::removeTranslator(catalogue);
        delete catalogue.data();
    }
}

bool QtCatalogueInstalled()
{
    return !QtCatalogue().isNull();
}

void TranslateComponent(QObject* object)
{
    if (!object)
        return;
    // A new translator on each call reads the language and dictionary current at that moment.
    const TTextTranslator tr;
    TranslateTree(object, tr);
}

void SetLanguage(TLanguage language)
{
    if (!Translator)
        return;
    // The windows are translated only if the switch succeeded; the Qt catalogue is brought in line
    // either way.
    if (Translator->SwitchLanguage(language, DictionaryFilePath()))
        TranslateWindows();
    ApplyQtCatalogue();
}

void TranslateApplication()
{
    // Global strings are translated before the windows.
    if (Translator)
        Translator->TranslateGlobalUnitStrings();
    TranslateWindows();
}

void RegisterLanguageWindow(QWidget* window)
{
    if (!window)
        return;
    TWindowRegistry& r = Windows();
    std::lock_guard<std::mutex> g(r.lock);
    // Dead entries are pruned on every registration, and a window is never listed twice.
    r.windows.removeIf([](const QPointer<QWidget>& p) { return p.isNull(); });
    if (!r.windows.contains(window))
        r.windows << QPointer<QWidget>(window);
}

void UnregisterLanguageWindow(QWidget* window)
{
    TWindowRegistry& r = Windows();
    std::lock_guard<std::mutex> g(r.lock);
    // Also prunes every dead entry.
    r.windows.removeIf([window](const QPointer<QWidget>& p) { return p.isNull() || p.data() == window; });
}

QList<QPointer<QWidget>> LanguageWindows()
{
    TWindowRegistry& r = Windows();
    std::lock_guard<std::mutex> g(r.lock);
    // Returns only live windows, copied out under the lock.
    QList<QPointer<QWidget>> out;
    for (const QPointer<QWidget>& p : r.windows)
        if (p)
            out << p;
    return out;
}
