#pragma once
// Sets the process-wide decimal separator for the life of a scope.

#include "common/Format.h"

class TDecimalSeparatorScope {
public:
    explicit TDecimalSeparatorScope(QChar separator) : FSaved(GetDecimalSeparator()) { SetDecimalSeparator(separator); }
    ~TDecimalSeparatorScope() { SetDecimalSeparator(FSaved); }
    TDecimalSeparatorScope(const TDecimalSeparatorScope&) = delete;
    TDecimalSeparatorScope& operator=(const TDecimalSeparatorScope&) = delete;

private:
    QChar FSaved;
};
