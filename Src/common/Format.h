#pragma once
// Text formatting with the program's own rules: "%s", "%d", "%u", "%x",
// "%f", "%e", "%g", "%n", "%p", "%%" with optional "index:", "-", width and
// ".precision" ("*" takes them from the arguments), as the device texts and
// messages are written. Numbers use the one process-wide decimal separator,
// never the C library's locale.

#include "common/Exception.h"

#include <QChar>
#include <QString>
#include <cstdint>
#include <initializer_list>
#include <type_traits>

ORM_DECLARE_EXCEPTION(EConvertError, Exception);

// Process-wide number format settings. Taken from the system locale on first
// use; tests set them explicitly.
QChar GetDecimalSeparator();
void SetDecimalSeparator(QChar c);
QChar GetThousandSeparator();
void SetThousandSeparator(QChar c);

class FormatArg {
public:
    enum class Kind { Int, UInt, Float, Str, Ptr };

    template <typename T, std::enable_if_t<std::is_integral_v<T> && std::is_signed_v<T>, int> = 0>
    FormatArg(T v) : FKind(Kind::Int), FInt(static_cast<int64_t>(v)) {}
    template <typename T, std::enable_if_t<std::is_integral_v<T> && !std::is_signed_v<T> &&
                                               !std::is_same_v<T, bool>, int> = 0>
    FormatArg(T v) : FKind(Kind::UInt), FUInt(static_cast<uint64_t>(v)) {}
    FormatArg(bool v) : FKind(Kind::Int), FInt(v ? 1 : 0) {}
    FormatArg(double v) : FKind(Kind::Float), FFloat(v) {}
    FormatArg(float v) : FKind(Kind::Float), FFloat(v) {}
    FormatArg(const QString& v) : FKind(Kind::Str), FStr(v) {}
    FormatArg(const char* v) : FKind(Kind::Str), FStr(QString::fromUtf8(v)) {}
    FormatArg(QChar v) : FKind(Kind::Str), FStr(v) {}
    FormatArg(const void* v) : FKind(Kind::Ptr), FUInt(reinterpret_cast<uintptr_t>(v)) {}
    // Anything convertible to QString (translatable texts, QStringView, …).
    template <typename T, std::enable_if_t<!std::is_arithmetic_v<T> && !std::is_pointer_v<T> &&
                                               std::is_convertible_v<const T&, QString>, int> = 0>
    FormatArg(const T& v) : FKind(Kind::Str), FStr(static_cast<QString>(v)) {}

    Kind FKind;
    int64_t FInt = 0;
    uint64_t FUInt = 0;
    double FFloat = 0;
    QString FStr;
};

// Raises EConvertError for a bad format or an argument of the wrong kind.
QString FormatList(const QString& fmt, std::initializer_list<FormatArg> args);

template <typename... A>
QString Format(const QString& fmt, const A&... args)
{
    return FormatList(fmt, {FormatArg(args)...});
}

// Fixed notation with the given number of decimals, rounding the shortest exact
// decimal form of the value half away from zero; process decimal separator.
QString FormatFixed(double value, int decimals);
