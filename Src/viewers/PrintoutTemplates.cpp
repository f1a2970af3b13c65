/*
 * Holds the fixed table of report template lines. MakeTemplates builds the entries in table order,
 * so each entry's position is its template number and must match the PrintoutTemplate enumeration.
 * PrintoutLineTemplates builds the table once, on first use, in a function-local static, and
 * PrintoutLineTemplate hands out single entries by number.
 */
#include "viewers/PrintoutTemplates.h"

#include <cstdlib>

namespace {

// Every template carries these two high bits; each constant below adds one more bit.
constexpr uint32_t Plain = 0xC0000000u;
// The separator uses paUnderline, so DrawPrintoutLines tiles the underline bitmap for it instead
// of drawing its "~" text.
constexpr uint32_t Underlined = Plain | paUnderline;
// paWideFont halves the layout width in EffectivePrintoutWidth, so these titles are centred in 21
// of 42 characters.
constexpr uint32_t Wide = Plain | paWideFont;
// Used only by the signature and unique-number lines, templates 23 and 24.
constexpr uint32_t Marked = Plain | 0x4u;

std::array<TPrintoutLine, PrintoutTemplateCount> MakeTemplates()
{
    // The templates are UTF-16 literals, so the Polish letters, the fill sign and the letter
    // placeholder need no conversion. fromUtf16 reads up to the terminating null.
    const auto t = [](uint32_t attrs, const char16_t* text) { return TPrintoutLine{attrs, QString::fromUtf16(text)}; };
    // The array has exactly PrintoutTemplateCount entries. More initializers do not compile, and
    // fewer leave the trailing entries with empty text and no attributes. The numbered markers
    // count the entries.
    return {{
        t(Plain, u"NIP: ###-###-##-##…"),
        t(Underlined, u"~~~"),
        t(Wide, u"RAPORT"),
        t(Wide, u"FISKALNY DOBOWY"),
        t(Plain, u"Rozpoczęcie sprzedaży:…DD-MM-YYYY HH:NN"),
        t(Plain, u"Zakończenie sprzedaży:…DD-MM-YYYY HH:NN"),
        t(Plain, u"Nr raportu:…#####"),
        t(Plain, u"PTU  ×…#.##"),
        t(Plain, u"×…SP.ZW.PTU"),
        t(Plain, u"Sprzedaż netto w stawce ×…#.##"),
        // 10
        t(Plain, u"Sprzedaż zwolniona ×…#.##"),
        t(Plain, u"Kwota PTU ×…#.##"),
        t(Plain, u"SUMA PTU   …#.##"),
        t(Plain, u"Należność:…$$$ #.##"),
        t(Plain, u"Waluta ewidencyjna:…$$$"),
        t(Plain, u"ZDARZENIA"),
        t(Plain, u"SYTUACJE AWARYJNE…#####"),
        t(Plain, u"FAKTURY ANULOWANE…(#####) #########.##"),
        t(Plain, u"DD-MM-YYYY…"),
        t(Plain, u"ZMIANY W BAZIE…#####"),
        // 20
        t(Plain, u"PARAGONY…#####"),
        t(Plain, u"DOKUMENTY NIEFISKALNE…#####"),
        t(Plain, u"…DD-MM-YYYY HH:NN"),
        t(Marked, u"$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$"),
        t(Marked, u"\x14\x15\x16\x17 $$$ ##########"),
        t(Plain, u"ZMIANA STAWEK PTU"),
        t(Plain, u"Sprzedaż netto w stawce ×FV…#.##"),
        t(Plain, u"Sprzedaż zwolniona ×FV…#.##"),
        t(Plain, u"Kwota PTU ×FV…#.##"),
        t(Plain, u"FAKTURY…#####"),
        // 30
        t(Plain, u"PARAGONY ANULOWANE…(#####) #########.##"),
        t(Wide, u"FISKALNY OKRESOWY"),
        t(Plain, u"FISKALIZACJA"),
        t(Plain, u"DD-MM-YYYY HH:NN…"),
        t(Plain, u"Podany zakres dat:…DD-MM-YYYY DD-MM-YYYY"),
        t(Plain, u"Podany zakres nr:…########## ##########"),
        t(Plain, u"Obejmuje daty/czas:…"),
        t(Plain, u"…DD-MM-YYYY HH:NN DD-MM-YYYY HH:NN"),
        t(Plain, u"Obejmuje numery:…########## ##########"),
        t(Plain, u"PRZEGLĄDY TECHNICZNE"),
        // 40
        t(Wide, u"ZMIANA WALUTY"),
        t(Plain, u"DD-MM-YYYY HH:NN…Waluta: $$$"),
        t(Plain, u"DD-MM-YYYY HH:NN…STAWKI PTU"),
        t(Plain, u"DD-MM-YYYY HH:NN…ZMIANA STAWEK PTU"),
        t(Wide, u"PODSUMOWANIE"),
        t(Plain, u"Zakres dat:…DD-MM-YYYY DD-MM-YYYY"),
        t(Plain, u"Zakres nr:…########## ##########"),
        t(Plain, u"Waluta $$$"),
        t(Plain, u"Zakres raportów (nr/data):…"),
        t(Plain, u"…#####/DD-MM-YYYY - #####/DD-MM-YYYY"),
        // 50
        t(Plain, u"Zakres czasu sprzedaży:…"),
        t(Plain, u"…DD-MM-YYYY HH:NN - DD-MM-YYYY HH:NN"),
        t(Plain, u"PROGRAMOWANIE…"),
        t(Plain, u" L - wykonane przez użytkownika lub…"),
        t(Plain, u"     serwis…#####"),
        t(Plain, u" O - online zgodnie z protokołem…"),
        t(Plain, u"     komunikacyjnym…#####"),
        t(Plain, u"Kwota PTU × + PTU ×FV…#.##"),
        t(Plain, u"PARAGONY ANULOWANE…(#####) $$$ #########.##"),
        t(Plain, u"FAKTURY ANULOWANE…(#####) $$$ #########.##"),
        // 60
        t(Plain, u"DD-MM-YYYY HH:NN…Nr raportu:  #####"),
        t(Plain, u"Sprzedaż brutto…$$$ #.##"),
        t(Plain, u"Sprzedaż niepodlegająca PTU…#.##"),
        t(Plain, u"BILETY…#####"),
        t(Plain, u"  NORMALNE…#####"),
        t(Plain, u"  ULGOWE Z DOPŁATAMI…#####"),
        t(Plain, u"  ULGOWE BEZ DOPŁAT…#####"),
        t(Plain, u"    W TYM ZAGRANICZNE…#####"),
        t(Plain, u"…#.##"),
        t(Wide, u"RAPORT DOBOWY"),
        // 70
        t(Plain, u"## NIEFISKALNY ##"),
        t(Wide, u"RAPORT OKRESOWY"),
        t(Plain, u"Opłata netto w stawce ×…#.##"),
        t(Plain, u"Opłata zwolniona ×…#.##"),
        t(Plain, u"Kwota PTU z opłaty w stawce ×…#.##"),
        t(Plain, u"SUMA PTU z opłat …#.##"),
        t(Plain, u"Opłaty razem …$$$ #.##"),
        t(Plain, u"Opłata netto w stawce ×FV…#.##"),
        t(Plain, u"Opłata zwolniona ×FV…#.##"),
        t(Plain, u"Kwota PTU z opłaty w stawce ×FV…#.##"),
    }};
}

} // namespace

const std::array<TPrintoutLine, PrintoutTemplateCount>& PrintoutLineTemplates()
{
    // Built on the first call; C++ runs this initialisation once, even with concurrent callers.
    static const std::array<TPrintoutLine, PrintoutTemplateCount> templates = MakeTemplates();
    return templates;
}

const TPrintoutLine& PrintoutLineTemplate(int TemplateNo)
{
    // An index outside 0..79 ends the program rather than reading outside the array.
    if (TemplateNo < 0 || TemplateNo >= PrintoutTemplateCount)
        std::abort();
    return PrintoutLineTemplates()[static_cast<size_t>(TemplateNo)];
}
