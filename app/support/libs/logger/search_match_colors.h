#pragma once

#include <QColor>

// How the log viewer draws a match of its search: bold, in `text` on
// `background`. The views give the colours (EqDialogStyles).
struct SearchMatchColors
{
    QColor background;
    QColor text;

    bool operator==(const SearchMatchColors &) const = default;
};
