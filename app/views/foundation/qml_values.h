#pragma once

#include <QJSValue>
#include <QList>
#include <QVariant>

// C++ values that pass through QML properties: a QList<T> handed to a `var`
// property comes back as it was, or as a JavaScript array of its elements,
// depending on what QML did with it on the way.
template<class T> QList<T> listFromQml(const QVariant &value)
{
    if (value.metaType() == QMetaType::fromType<QList<T>>())
        return value.value<QList<T>>();
    const QVariantList items = value.metaType() == QMetaType::fromType<QJSValue>()
        ? value.value<QJSValue>().toVariant().toList()
        : value.toList();
    QList<T> list;
    list.reserve(items.size());
    for (const QVariant &item : items)
        if (item.canConvert<T>())
            list << item.value<T>();
    return list;
}
