#pragma once

#include "models/queue_order.h"

#include <QFont>
#include <QRectF>
#include <QString>
#include <QtQml/qqmlregistration.h>

// Where everything of one order card goes, in pixels: the pill (the rounded
// box with the source icon, the number and the guest name), the loyalty
// frame around it and the badge at its top-right corner. The card is as
// wide as its content, up to the width of its slot. The design numbers of
// the card live here; WidgetQueueOrderCard.qml draws the rectangles this
// computes (each in its parent's coordinates, as the comments say).
struct QueueOrderCardGeometry
{
    Q_GADGET
    QML_VALUE_TYPE(queueOrderCardGeometry)
    Q_PROPERTY(QFont style MEMBER style)
    Q_PROPERTY(qreal letterSpacing MEMBER letterSpacing)
    Q_PROPERTY(qreal lineHeight MEMBER textLineHeight)
    Q_PROPERTY(qreal textRaise MEMBER textRaise)
    Q_PROPERTY(qreal cardWidth MEMBER cardWidth)
    Q_PROPERTY(qreal cardHeight MEMBER cardHeight)
    Q_PROPERTY(QRectF pill MEMBER pill)
    Q_PROPERTY(qreal cornerRadius MEMBER cornerRadius)
    Q_PROPERTY(bool framed MEMBER framed)
    Q_PROPERTY(qreal frameWidth MEMBER frameWidth)
    Q_PROPERTY(qreal innerRadius MEMBER innerRadius)
    Q_PROPERTY(qreal borderWidth MEMBER borderWidth)
    Q_PROPERTY(QRectF contentRow MEMBER contentRow)
    Q_PROPERTY(qreal parametersWidth MEMBER parametersWidth)
    Q_PROPERTY(QRectF sourceIcon MEMBER sourceIcon)
    Q_PROPERTY(qreal sourceIconRadius MEMBER sourceIconRadius)
    Q_PROPERTY(QRectF number MEMBER number)
    Q_PROPERTY(QFont numberStyle MEMBER numberStyle)
    Q_PROPERTY(qreal numberLetterSpacing MEMBER numberLetterSpacing)
    Q_PROPERTY(qreal digitSlotWidth MEMBER digitSlotWidth)
    Q_PROPERTY(QString guestText MEMBER guestText)
    Q_PROPERTY(QRectF guest MEMBER guest)
    Q_PROPERTY(QRectF separator MEMBER separator)
    Q_PROPERTY(qreal separatorRadius MEMBER separatorRadius)
    Q_PROPERTY(qreal separatorOpacity MEMBER separatorOpacity)
    Q_PROPERTY(QRectF guestTextBox MEMBER guestTextBox)
    Q_PROPERTY(bool showsMarker MEMBER showsMarker)
    Q_PROPERTY(QRectF marker MEMBER marker)
    Q_PROPERTY(QRectF markerDisc MEMBER markerDisc)
    Q_PROPERTY(QRectF markerIcon MEMBER markerIcon)

public:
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
    static constexpr double markerRingDesignWidth = 12.0;
    static constexpr double markerIconDesignSize = 60.0;
    static constexpr double iconDesignSize = 70.0;
    static constexpr double iconDesignRadius = 20.0;
    static constexpr double iconDesignGap = 20.0;
    static constexpr double guestDesignGap = 10.0;
    static constexpr double separatorDesignWidth = 8.0;
    static constexpr double separatorDesignRadius = 4.0;
    static constexpr double separatorShade
        = 0.5; // the separator is the text colour at half opacity
    static constexpr double cornerDesignRadius = 50.0;
    static constexpr double borderDesignWidth = 1.0;
    static constexpr double textDesignRaise = 1.0; // texts stand a unit above the row's middle
    static constexpr double fontDesignSize = 90.0;
    // A long number shrinks down to this many pixels before it is shortened:
    // a guest can still read a small number, never a cut one.
    static constexpr int numberLeastPixelSize = 16;
    static inline const QString ellipsis = QStringLiteral("…");
    static constexpr double letterSpacingRatio = 0.02;
    static constexpr double lineHeight = 1.1333333333333333;

    static QueueOrderCardGeometry build(const Input &input);

    // The order text at scale s: 90 units, semibold, 2 % letter spacing, in
    // the family. Its size is a whole number of pixels, as texts are drawn.
    static QFont orderTextStyle(const QString &fontFamily, double scale);
    static QFont orderTextStyleOfSize(const QString &fontFamily, int pixelSize);

    // How much higher and taller than its slot the box of a card stands, so
    // that its badge has room above the pill: 30 units when the order's tag
    // shows a badge, else none.
    static double markerRoom(const QueueOrder &order, double scale);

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
    double numberWidth = 0.0; // at the full size, whole
    // The number as drawn: whole at the largest size at which it fits its
    // room, or shortened with an ellipsis at the smallest.
    QString numberText;
    QFont numberStyle;
    double numberLetterSpacing = 0.0;
    double digitSlotWidth = 0.0;
    double drawnNumberWidth = 0.0;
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

    // What QML draws.
    double textLineHeight = lineHeight;
    double textRaise = 0.0;
    QRectF pill; // in the card
    double cornerRadius = 0.0;
    double innerRadius = 0.0; // of the box inside the frame
    double borderWidth = 0.0; // of the hairline of a configured column's card
    QRectF contentRow; // in the pill
    QRectF sourceIcon; // in the row
    double sourceIconRadius = 0.0;
    QRectF number; // in the row
    QRectF guest; // in the row: the separator and the name
    QRectF separator; // in the guest section
    double separatorRadius = 0.0;
    double separatorOpacity = separatorShade;
    QRectF guestTextBox; // in the guest section
    QRectF marker; // in the card
    QRectF markerDisc; // in the badge: the white disc inside the ring
    QRectF markerIcon; // in the disc

    bool operator==(const QueueOrderCardGeometry &) const = default;

private:
    void fitNumber(const Input &input, double numberRoom);
    void placeItems(const Input &input);
};
