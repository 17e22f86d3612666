#pragma once
// Windows-1250, the code page of the program's older files (the contractor
// import, the error log, stored passwords) and of the SQL function Chr.
// The five codes the code page leaves unused (0x81, 0x83, 0x88, 0x90, 0x98)
// map to U+0081.. themselves, as Windows maps them.
#include <QByteArray>
#include <QChar>
#include <QString>

namespace lumo {

// The character of a byte.
QChar Cp1250Char(unsigned char byte);
// The byte of a character; -1 when the code page cannot hold it.
int Cp1250Code(QChar c);
// The text of the bytes (every byte is some character).
QString FromCp1250(const QByteArray &bytes);
// The bytes of the text; a character the code page lacks becomes missing.
QByteArray ToCp1250(const QString &text, char missing = '?');

} // namespace lumo
