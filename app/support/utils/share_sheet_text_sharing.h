#pragma once

#include "text_sharing.h"

#include <QtGlobal>

// Sharing on Windows: the system's share sheet for the window, offering the
// text under the title to the apps that take text. The sheet itself is what
// the person sharing sees, so a share that opens it has nothing to tell.
class ShareSheetTextSharing : public TextSharing
{
public:
    Outcome share(const QString &title, const QString &text, QWindow *window) override;

private:
    // The sheet asks the window's share manager for the data each time it
    // opens: a share replaces the text the one before registered there.
    // No COM object is kept between shares, so none outlives COM at exit.
    quintptr m_registeredWindow = 0;
    qint64 m_registration = 0;
};
