#pragma once

#include <QStringList>

// The fonts compiled into the application module. The board draws its
// orders, clock and paginator in Inter and its column headings in Bebas
// Neue whatever the machine has installed, so the same configuration looks
// the same on every kiosk.
namespace BundledFonts {

inline constexpr auto orderFontFamily = "Inter";

// The condensed bold face the column headings are designed in, and the
// bundled face that stands in for it: as narrow, upper case only (the
// headings always are), with Cyrillic.
inline constexpr auto headingDesignedFamily = "Pragmatica Next VF";
inline constexpr auto headingFontFamily = "Bebas Neue";

// Adds the bundled fonts to the application's font database once; later
// calls return the same families. Needs a QGuiApplication.
QStringList registerAll();

// The family to draw a designed family in: itself when the machine has it
// (installed, or loaded under that name), else the bundled Inter. The
// designed families of the dialogs and the loyalty plaque are commercial
// fonts the application cannot ship.
QString drawnFamily(const QString &family);

// The family to draw a heading in: the configured family when the machine
// has it, else the designed condensed face when installed, else the
// bundled Bebas Neue.
QString headingFamily(const QString &configured = {});

} // namespace BundledFonts
