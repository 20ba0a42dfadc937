#pragma once

#include "models/queue_order.h"

#include <QFont>
#include <QString>

// Where everything of one order card goes, in pixels: the pill (the rounded
// box with the source icon, the number and the guest name), the loyalty
// frame around it and the badge at its top-right corner. The card is as
// wide as its content, up to the width of its slot.
struct QueueOrderCardGeometry
{
    // What the card is built from. frame and marker run from 0 to 1 while
    // the loyalty frame and then the badge are revealed.
    struct Input
    {
        QueueOrder order;
        double scale = 1.0;
        double maxWidth = 0.0;
        bool inFlight = false;
        double frame = 0.0;
        double marker = 0.0;
        QString fontFamily;
        QString fontUrl;
    };

    static constexpr double rowDesignHeight = 82.0;
    static constexpr double pillDesignHeight = 125.0;
    static constexpr double frameDesignWidth = 12.0;
    static constexpr double sideDesignInset = 20.0;
    static constexpr double markerDesignInset = 34.0; // more room on the right for the badge
    static constexpr double markerDesignReserve = 30.0;
    static constexpr double markerDesignSize = 90.0;
    static constexpr double iconDesignSize = 70.0;
    static constexpr double iconDesignGap = 20.0;
    static constexpr double guestDesignGap = 10.0;
    static constexpr double separatorDesignWidth = 8.0;
    static constexpr double cornerDesignRadius = 50.0;
    static constexpr double fontDesignSize = 90.0;
    static constexpr double letterSpacingRatio = 0.02;
    static constexpr double lineHeight = 1.1333333333333333;

    static QueueOrderCardGeometry build(const Input &input);

    // The order text at scale s: 90 units, semibold, 2 % letter spacing, in
    // the family. Its size is a whole number of pixels, as texts are drawn.
    static QFont orderTextStyle(const QString &fontFamily, double scale);

    QFont style;
    double letterSpacing = 0.0;
    double rowHeight = 0.0;
    double verticalInset = 0.0; // of the row inside the pill
    double leftInset = 0.0;
    double rightInset = 0.0;
    double markerReserve = 0.0; // c: room right of the pill for the badge
    double topOffset = 0.0; // d: room above the pill for the badge of a flying card
    double frameWidth = 0.0; // e
    double innerLeftInset = 0.0;
    double innerRightInset = 0.0;
    double rowInset = 0.0; // of the row inside the inner box, top and bottom
    double room = 0.0; // o
    double contentRoom = 0.0;
    double numberWidth = 0.0;
    double digitSlotWidth = 0.0;
    double parametersWidth = 0.0;
    double guestMaxWidth = 0.0;
    QString guestText; // empty: no guest section
    double guestTextWidth = 0.0;
    double pillWidth = 0.0;
    double pillHeight = 0.0;
    double cardWidth = 0.0;
    double cardHeight = 0.0;
    bool framed = false;
    bool showsMarker = false;
    double markerX = 0.0;
    double markerY = 0.0;
    double markerSize = 0.0;
};
