/*
 * Gives QML one object that owns the row model and forwards to it. The controller keeps no copy of
 * the payload, search text or colours: a write goes to the model, which ignores equal values, and
 * the model's signal comes back through the connections made in the constructor.
 */
#pragma once

#include "debug_data_model.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

// What WidgetDebugData.qml holds: the rows of one payload. The view gives
// `rows` to its repeater and goes through here for everything else.
class DebugDataController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(DebugDataModel *rows READ rows CONSTANT)
    Q_PROPERTY(QVariantList payload READ payload WRITE setPayload NOTIFY payloadChanged)
    Q_PROPERTY(QString search READ search WRITE setSearch NOTIFY searchChanged)
    // How search matches are drawn.
    Q_PROPERTY(QColor matchColor READ matchColor WRITE setMatchColor NOTIFY matchColorsChanged)
    Q_PROPERTY(
        QColor matchTextColor READ matchTextColor WRITE setMatchTextColor NOTIFY matchColorsChanged)
    // DebugDataModel::Kind for the view.
    Q_PROPERTY(int itemKind READ itemKind CONSTANT)
    Q_PROPERTY(int listKind READ listKind CONSTANT)

public:
    explicit DebugDataController(QObject *parent = nullptr);

    // Points at a member, so it is valid only while the controller lives and must not be deleted
    // by its receiver.
    DebugDataModel *rows() { return &m_rows; }
    QVariantList payload() const { return m_rows.payload(); }
    void setPayload(const QVariantList &payload) { m_rows.setPayload(payload); }
    QString search() const { return m_rows.search(); }
    void setSearch(const QString &search) { m_rows.setSearch(search); }
    QColor matchColor() const { return m_rows.matchColors().background; }
    // The model takes both colours as a pair, so the other one is read back and passed along
    // unchanged.
    void setMatchColor(const QColor &color) { m_rows.setMatchColors({ color, matchTextColor() }); }
    QColor matchTextColor() const { return m_rows.matchColors().text; }
    void setMatchTextColor(const QColor &color) { m_rows.setMatchColors({ matchColor(), color }); }
    // Passed as int because the property is declared as one; it equals what the model returns for
    // KindRole.
    static int itemKind() { return int(DebugDataModel::Kind::Item); }
    static int listKind() { return int(DebugDataModel::Kind::List); }

    Q_INVOKABLE void toggle(int row) { m_rows.toggle(row); }

signals:
    void payloadChanged();
    void searchChanged();
    void matchColorsChanged();

private:
    DebugDataModel m_rows;
};
