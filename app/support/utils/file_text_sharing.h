#pragma once

#include "text_sharing.h"

class QFile;

// Sharing where the system has nothing to share to: the text goes to a new
// file "shared-<local date and time>.txt" in a folder, never over an
// earlier one, and the outcome says where. A text longer than
// maxCharacters is cut there, with how much was left out.
class FileTextSharing : public TextSharing
{
public:
    static constexpr qsizetype maxCharacters = 256 * 1024;

    explicit FileTextSharing(QString folder);

    // "shared" in the application's data folder.
    static QString defaultFolder();

    Outcome share(const QString &title, const QString &text, QWindow *window) override;

private:
    // Opens a file of a name nobody has used; the error text when it cannot.
    QString createFile(QFile &file) const;

    QString m_folder;
};
