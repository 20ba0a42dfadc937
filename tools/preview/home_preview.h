#pragma once

#include <QSize>
#include <QString>
#include <QStringList>

// The whole customer screen from documents on disk: the board's
// configuration (its logical screens, banners and marketing), plug-in
// configurations with their queue contexts through the board's own store,
// and the banners found in a media folder, so a deployer sees every
// logical screen of a configuration before sending it.
struct HomePreviewOptions
{
    QString appConfig; // the board's configuration (JSON), optional
    // One terminal per plug-in configuration; the n-th context is the n-th
    // terminal's queue.
    QStringList pluginConfigs;
    QStringList contexts;
    QString script; // timed contexts of the first terminal, optional
    QString mediaDir; // where the configuration's banners are, by file name
    QSize size;
    bool offline = false; // show the fallback of a lost link
    QString screenshot; // where to save the window, or empty
};

// Runs the preview; the process's exit code.
int runHomePreview(const HomePreviewOptions &options);
