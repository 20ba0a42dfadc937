/*
 * Makes random identifiers as text from the system's random generator and from QUuid, holding no
 * state between calls.
 */
#include "random_text.h"

#include <QByteArray>
#include <QRandomGenerator>
#include <QUuid>

QString randomText(int byteCount)
{
    QByteArray bytes(byteCount, Qt::Uninitialized);
    QRandomGenerator *generator = QRandomGenerator::system();
    for (char &byte : bytes)
        byte = char(generator->bounded(256));
    // Without the padding, 16 bytes give 22 characters instead of 24.
    return QString::fromLatin1(
        bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QString randomUuid()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

QString randomHexId()
{
    return QUuid::createUuid().toString(QUuid::Id128);
}
