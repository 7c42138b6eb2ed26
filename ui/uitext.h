#pragma once
// Text crosses into Qt here: the system's strings are Windows-1252 bytes, Qt's are Unicode.
#include <QString>
#include <string>

#include "platform/codepage.h"

inline QString ToQ(const std::string &Text)
{
    return QString::fromStdString(Cp1252ToUtf8(Text));
}

inline std::string FromQ(const QString &Text)
{
    return Utf8ToCp1252(Text.toStdString());
}
