// Reads or writes one value of a preference file, as a separate process:
//   storage_probe FILE put-string KEY VALUE | get-string KEY
//                      put-bool KEY true|false | get-bool KEY | remove KEY
// A read prints the value, or "<absent>".

#include "support/tools/tools_storage.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() < 4)
        return 2;

    ToolsStorage storage(arguments.at(1));
    storage.init();
    const QString command = arguments.at(2);
    const QString key = arguments.at(3);
    const QString value = arguments.value(4);

    if (command == QLatin1String("put-string")) {
        storage.putString(key, value);
    } else if (command == QLatin1String("get-string")) {
        const auto text = storage.getStringNullable(key);
        std::printf("%s", text ? text->toUtf8().constData() : "<absent>");
    } else if (command == QLatin1String("put-bool")) {
        storage.putBool(key, value == QLatin1String("true"));
    } else if (command == QLatin1String("get-bool")) {
        const auto flag = storage.getBoolNullable(key);
        std::printf("%s", flag ? (*flag ? "true" : "false") : "<absent>");
    } else if (command == QLatin1String("remove")) {
        storage.remove(key);
    } else {
        return 2;
    }
    return storage.flush() ? 0 : 1;
}
