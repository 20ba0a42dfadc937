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

} // namespace BundledFonts
