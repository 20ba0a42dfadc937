// Syncs a banner cache folder with the given addresses, as a separate process
// that a test can kill in the middle of a download:
//   cache_probe FOLDER ADDRESS...
// Exits 0 when the sync completes.

#include "services/service_url_disk_cache.h"
#include "support/libs/logger/register_logger.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() < 3)
        return 2;

    registerLogger({});
    const QString folder = arguments.at(1);
    ServiceBannerCache cache([folder] { return folder; });
    QCoro::waitFor(cache.sync(arguments.mid(2)));
    return 0;
}
