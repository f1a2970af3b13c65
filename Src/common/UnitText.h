#pragma once
// Translatable message texts. Every user-visible message of a unit is one
// TUnitText, declared at namespace scope with its Polish wording:
//
//     TUnitText rstrCannotOpen{"FiscalMemory.Storage", "Nie można otworzyć pliku %s."};
//
// (with `extern TUnitText rstrCannotOpen;` in the unit's header when other
// units use it). Code reads the text at the moment it shows, formats or raises
// the message, so it follows the language in force. Tables that name texts hold
// pointers or references to these objects, never copies.

#include "common/Types.h"

#include <QString>
#include <functional>
#include <vector>

class TUnitText {
public:
    TUnitText(const char* unit, const char* polishUtf8);
    TUnitText(const TUnitText&) = delete;
    TUnitText& operator=(const TUnitText&) = delete;

    // The text in the current language.
    QString Text() const;
    operator QString() const { return Text(); }
    QString operator()() const { return Text(); }

    // The original Polish wording, whatever the language.
    const QString& Polish() const { return FPolish; }
    const char* Unit() const { return FUnit; }
    int Id() const { return FId; }

private:
    const char* FUnit;
    QString FPolish;
    int FId;
};

namespace UnitTexts {

// Every registered text, in registration order.
std::vector<const TUnitText*> All();

// The pass over all registered texts at a language switch. In Polish every
// text shows its original wording; otherwise `translate` is asked for the
// Polish wording, and a translation whose format placeholders differ from the
// Polish ones is not used (the Polish wording stays). Readers on other
// threads see either the old or the new set of texts, never a mix of one text.
void Retranslate(TLanguage language, const std::function<QString(const QString&)>& translate);

// The format placeholders ("%s", "%10.2f", "%1:d", …) of a text, in order.
QStringList Placeholders(const QString& text);
// Whether Format takes the text: every "%" starts "%%" or a whole conversion.
bool IsFormatText(const QString& text);
// Whether a translation formats exactly as the original does: the same
// conversions in the same order, and both texts valid formats or neither.
bool SamePlaceholders(const QString& a, const QString& b);

} // namespace UnitTexts
