#pragma once

#include <QSize>
#include <QString>

// A queue board from a plug-in configuration and queue contexts on disk:
// the contexts go through the board's own queue store, as they would
// arrive from a point of sale, and a script replays timed contexts so
// orders arrive, fly and leave. The board's configuration, when given,
// sets how often the columns turn their pages, as on the board.
struct BoardPreviewOptions
{
    QString appConfig; // the board's configuration (JSON), optional
    QString pluginConfig; // the plug-in configuration (JSON), optional
    QString context; // one queue context (JSON), optional
    QString script; // [{"at": ms, "context": {...}}, ...], optional
    QString mediaDir; // where the configurations' media are, by file name
    QSize size;
    // Where to save the window once the board has settled (no card in
    // flight, no order waiting for one, its media shown), or empty.
    QString screenshot;
};

// Runs the preview; the process's exit code (1 when the screenshot could
// not be saved or the board never settled).
int runBoardPreview(const BoardPreviewOptions &options);
