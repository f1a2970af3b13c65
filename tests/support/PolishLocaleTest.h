#pragma once
// A test fixture for amounts written with a decimal comma and local times of
// Polish time (Europe/Warsaw, with its daylight-saving changes). Header-only:
// it needs GoogleTest, which only the test programs link.

#include "common/Format.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

class TPolishLocaleTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        setenv("TZ", "Europe/Warsaw", 1);
        tzset();
    }
    void SetUp() override
    {
        FSavedSeparator = GetDecimalSeparator();
        SetDecimalSeparator(QLatin1Char(','));
    }
    void TearDown() override { SetDecimalSeparator(FSavedSeparator); }

private:
    QChar FSavedSeparator;
};
