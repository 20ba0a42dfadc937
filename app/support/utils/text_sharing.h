#pragma once

#include <QString>

#include <memory>

class QWindow;

// Hands a text to the system's share function, for staff to pass a log
// entry on: the share sheet on Windows; where the system has nothing to
// share to, a file of its own. Every failure is logged.
class TextSharing
{
public:
    struct Outcome
    {
        bool done = false;
        // What to tell the person sharing; empty when the system shows it.
        QString message;
    };

    virtual ~TextSharing() = default;

    // `title` names what is shared where the system shows a name; `window`
    // is the window the share starts from.
    virtual Outcome share(const QString &title, const QString &text, QWindow *window) = 0;

    // The share sheet on Windows, FileTextSharing in its default folder elsewhere.
    static std::shared_ptr<TextSharing> forPlatform();
};
