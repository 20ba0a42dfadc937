/*
 * Gets the version pair from a replaceable source; init() marks it loaded only after the source
 * returns, so a throw leaves the next init() to try again.
 */
#include "wrapper_package_info.h"

#include "app_version.h"

WrapperPackageInfo::WrapperPackageInfo(Source source)
    : m_source(source ? std::move(source) : Source(&WrapperPackageInfo::buildInfo))
{ }

QCoro::Task<> WrapperPackageInfo::init()
{
    if (!m_loaded) {
        m_info = m_source();
        m_loaded = true;
    }
    co_return;
}

WrapperPackageInfo::PackageInfo WrapperPackageInfo::buildInfo()
{
    return { QStringLiteral(ORVANTA_VERSION), QStringLiteral(ORVANTA_BUILD_NUMBER) };
}
