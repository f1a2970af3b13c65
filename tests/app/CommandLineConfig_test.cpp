#include "app/CommandLineConfig.h"

#include <gtest/gtest.h>

namespace {

TEST(CommandLineConfig, ArgumentOrStoredConfigurationString)
{
    const QString stored = "PortName=COM3;";
    const struct {
        const char* Name;
        QStringList Arguments;
        QString Expected;
    } cases[] = {
        {"no arguments", {}, stored},
        {"the argument wins", {"ConfigString=PortName=TCP/IP;Host=10.0.0.5;"}, "PortName=TCP/IP;Host=10.0.0.5;"},
        {"empty value gives the stored one", {"ConfigString="}, stored},
        {"other case is not recognised", {"configstring=PortName=COM9;", "CONFIGSTRING=X"}, stored},
        {"the first argument wins", {"ConfigString=A=1;", "ConfigString=B=2;"}, "A=1;"},
        {"the first one wins even when empty", {"ConfigString=", "ConfigString=B=2;"}, stored},
        {"text after the first equals sign", {"ConfigString=Host=a=b;"}, "Host=a=b;"},
        {"prefix without equals sign is another argument", {"ConfigStringX=1", "ConfigString=C=3;"}, "C=3;"},
        {"other arguments are passed over", {"UpdateReadPM=1", "ConfigString=D=4;"}, "D=4;"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(ConfigStringFromArguments(c.Arguments, stored), c.Expected);
    }
}

} // namespace
