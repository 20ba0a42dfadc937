#pragma once

#include "models/eq_plugin_static_config.h"

#include <QColor>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <utility>

// What the loyalty plaque of the ready column shows: the joining link of
// its QR code, the call to action, the two title lines, the colours and the
// font. A configuration exists only when the plaque is to be shown; a
// default-made one has no link and draws nothing.
class LoyaltyConfig
{
    Q_GADGET
    QML_VALUE_TYPE(loyaltyConfig)
    Q_PROPERTY(QString qrLink MEMBER qrLink)
    Q_PROPERTY(QString label MEMBER label)
    Q_PROPERTY(QString titleLine1 MEMBER titleLine1)
    Q_PROPERTY(QString titleLine2 MEMBER titleLine2)
    Q_PROPERTY(QColor plaqueColor MEMBER plaqueColor)
    Q_PROPERTY(QColor plaqueTextColor MEMBER plaqueTextColor)
    Q_PROPERTY(QString fontFamily MEMBER fontFamily)
    Q_PROPERTY(QString drawnFontFamily READ drawnFontFamily)

public:
    static inline const QString defaultLabel = QStringLiteral("УСТАНОВИ");
    static inline const QString defaultTitleLine1 = QStringLiteral("VESKAR");
    static inline const QString defaultTitleLine2 = QStringLiteral("CLUB");
    static inline const QString defaultFontFamily = QStringLiteral("Pragmatica Next VF");
    static constexpr QRgb defaultPlaqueColor = 0xFF43AF00;
    static constexpr QRgb defaultPlaqueTextColor = 0xFFFFFFFF;

    QString qrLink;
    QString label = defaultLabel;
    QString titleLine1 = defaultTitleLine1;
    QString titleLine2 = defaultTitleLine2;
    QColor plaqueColor = QColor::fromRgba(defaultPlaqueColor);
    QColor plaqueTextColor = QColor::fromRgba(defaultPlaqueTextColor);
    QString fontFamily = defaultFontFamily;

    // The plaque of an enabled block with a link, none otherwise. `font` is
    // the loyalty section's font.
    static std::optional<LoyaltyConfig> fromJoinQr(
        const std::optional<EqJoinQr> &joinQr, const std::optional<EqAppFont> &font);

    // The two title lines from the configured ones, trimmed: both as given;
    // the built-in title without a first line; a lone first line split after
    // its first word, or completed with the built-in second line.
    static std::pair<QString, QString> splitTitleLines(
        const std::optional<QString> &line1, const std::optional<QString> &line2);

    // The family the plaque's texts are drawn in: the configured one when
    // the machine has it (installed, or loaded from the configuration under
    // that name), else the bundled Inter. The designed family is a
    // commercial font the application cannot ship, so without a configured
    // font file the plaque is drawn in Inter.
    QString drawnFontFamily() const;

    bool operator==(const LoyaltyConfig &) const = default;
};
