#pragma once

#include <QStringList>

// The fonts compiled into the application module. The board draws its
// orders, clock and paginator in Inter whatever the machine has installed,
// so the same configuration looks the same on every kiosk.
namespace BundledFonts {

inline constexpr auto orderFontFamily = "Inter";

// Adds the bundled fonts to the application's font database once; later
// calls return the same families. Needs a QGuiApplication.
QStringList registerAll();

// The family to draw a designed family in: itself when the machine has it
// (installed, or loaded under that name), else the bundled Inter. The
// designed families of the dialogs and the loyalty plaque are commercial
// fonts the application cannot ship.
QString drawnFamily(const QString &family);

} // namespace BundledFonts
