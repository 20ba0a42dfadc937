#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>

// The version and build number of the running package, loaded once by init().
class WrapperPackageInfo
{
public:
    struct PackageInfo
    {
        QString version;
        QString buildNumber;
    };
    // Reads the package information; may throw when it cannot.
    using Source = std::function<PackageInfo()>;

    // Without a source, the information of this build is used.
    explicit WrapperPackageInfo(Source source = {});

    QCoro::Task<> init();
    bool isLoaded() const { return m_loaded; }

    QString getVersion() const { return m_info.version; }
    QString getBuildNumber() const { return m_info.buildNumber; }

    static PackageInfo buildInfo();

private:
    Source m_source;
    PackageInfo m_info;
    bool m_loaded = false;
};
