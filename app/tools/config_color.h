#pragma once

#include <QColor>
#include <QString>

#include <optional>

// A colour as the configurations write it: six or eight hexadecimal digits
// (red, green, blue, optionally preceded by alpha) after an optional "#".
std::optional<QColor> parseConfigColor(const QString &text);
