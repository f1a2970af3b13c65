#pragma once
// The program log written to a file for a scope; on leaving, the logger set
// before is set again.

#include "common/Logger.h"

#include <QString>
#include <memory>

class TLogFileScope {
public:
    explicit TLogFileScope(const QString& FileName)
        : FPrevious(AppServices::SetLogger(std::make_shared<TLogger>(FileName)))
    {
    }
    ~TLogFileScope() { AppServices::SetLogger(FPrevious); }
    TLogFileScope(const TLogFileScope&) = delete;
    TLogFileScope& operator=(const TLogFileScope&) = delete;

private:
    std::shared_ptr<TLogger> FPrevious;
};
