#include "common/Exception.h"

Exception::Exception(QString message)
    : FMessage(std::move(message)), FWhat(FMessage.toUtf8())
{
}
