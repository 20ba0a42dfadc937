#pragma once

#include <QColor>
#include <QString>

#include <functional>
#include <optional>

// The look of one queue column, defaults and configuration merged.
struct ResolvedQueueColumnStyle
{
    using PathFor = std::function<std::optional<QString>(const QString &address)>;

    QColor headerColor; // header band
    QColor bodyColor; // panel, also behind a background picture
    std::optional<QString> backgroundImageUrl;
    std::optional<QString> backgroundImagePath; // its file in the icon cache
    QColor titleColor;
    QString defaultIconAsset; // the built-in header icon
    std::optional<QString> headerIconUrl;
    std::optional<QString> headerIconPath; // its file in the icon cache
    QColor iconColor; // tint of SVG header icons
    bool styled = false; // the look came from a configuration block
    std::optional<QColor> cardColor;
    // The header colour is to be taken from the background picture.
    bool sampleHeader = false;

    // A copy with the files of the picture and the icon as the icon cache
    // has them (none for blank addresses and those not downloaded yet).
    ResolvedQueueColumnStyle withCachedPaths(const PathFor &pathFor) const;

    // A copy with the header's colours replaced; nothing left to sample.
    ResolvedQueueColumnStyle copyWith(
        const QColor &header, const QColor &title, const QColor &icon) const;

    bool hasHeaderIcon() const;

    bool operator==(const ResolvedQueueColumnStyle &) const = default;
};
