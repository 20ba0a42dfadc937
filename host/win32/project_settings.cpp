/*
 * Derives the engine's file paths from one folder: "data" gives data\assets, for example.
 */
#include "project_settings.h"

ProjectSettings::ProjectSettings(const std::wstring &dataFolder)
    : assetsPath_(dataFolder + L"\\assets")
    , icuDataPath_(dataFolder + L"\\icudtl.dat")
    , modulePath_(dataFolder + L"\\app.dll")
{ }
