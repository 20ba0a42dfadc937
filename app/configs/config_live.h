#pragma once

#include "app_config.h"

#include <QStringList>

#include <memory>

class QSettings;

// The production settings: the defaults of AppConfig, overridden by a
// settings file, overridden in turn by the environment.
//
// The settings file is an INI file whose keys are the setting names
// (authBaseUrl=https://…, pingInterval=5 in seconds). It is the first of:
//   the path after --config on the command line,
//   the path in ORVANTA_CONFIG,
//   "orvanta.ini" beside the program,
//   "orvanta.ini" in the user's configuration folder.
// Each setting can also come from the environment as ORVANTA_ and its name in
// upper snake case (ORVANTA_AUTH_BASE_URL, ORVANTA_AUTH_PASSWORD).
//
// Values that do not parse keep the default and leave a warning; values of
// secrets are never logged.
struct ConfigLive : AppConfig
{
    static std::shared_ptr<ConfigLive> load(const QStringList &arguments = {});

    // The file the settings were read from; empty when none was found.
    QString sourceFile;

    // The settings file to use for these arguments, or empty.
    static QString findSettingsFile(const QStringList &arguments);
    // The path after --config in these arguments, as given, or empty.
    static QString settingsFileArgument(const QStringList &arguments);

    // "authBaseUrl" -> "ORVANTA_AUTH_BASE_URL".
    static QString environmentName(const QString &settingName);

    // The names of all settings and whether each is a secret.
    struct SettingInfo
    {
        QString name;
        bool secret;
    };
    static QList<SettingInfo> settings();

private:
    void read(const QString &name, const QString &text, const QString &origin);
};
