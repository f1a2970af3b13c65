/*
 * Keeps the message and its UTF-8 bytes together, so what() matches Message().
 */
#include "common/Exception.h"

Exception::Exception(QString message)
    : FMessage(std::move(message)), FWhat(FMessage.toUtf8())
{
}

void Exception::SetMessage(QString message)
{
    FMessage = std::move(message);
    FWhat = FMessage.toUtf8();
}
