#pragma once

#include <QColor>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// The look the staff dialogs share: their designed family (drawn in the
// bundled Inter when the machine lacks it) and their colours.
class EqDialogStyles : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString fontFamily READ fontFamily CONSTANT)
    Q_PROPERTY(QColor textColor MEMBER textColor CONSTANT)
    Q_PROPERTY(QColor errorColor MEMBER errorColor CONSTANT)
    Q_PROPERTY(QColor invalidColor MEMBER invalidColor CONSTANT)
    Q_PROPERTY(QColor buttonTextColor MEMBER buttonTextColor CONSTANT)
    Q_PROPERTY(QColor inactiveButtonColor MEMBER inactiveButtonColor CONSTANT)
    Q_PROPERTY(QColor inactiveButtonTextColor MEMBER inactiveButtonTextColor CONSTANT)
    Q_PROPERTY(QColor barrierColor MEMBER barrierColor CONSTANT)
    Q_PROPERTY(QColor searchMatchColor MEMBER searchMatchColor CONSTANT)

public:
    static inline const QString designedFamily = QStringLiteral("Pragmatica Next VF");

    static QString fontFamily();

    // The connect cards are drawn at their base size and only ever shrink
    // to fit: min(width / 600, height / base height, 1); a side with no
    // usable length does not limit it.
    Q_INVOKABLE static qreal fittedCardScale(
        qreal availableWidth, qreal availableHeight, qreal baseHeight);
    static constexpr qreal cardBaseWidth = 600;

    const QColor textColor { 0xFF101010 };
    const QColor errorColor { 0xFFFF1E1E }; // the error label, the active button
    const QColor invalidColor { 0xFFEB3D30 }; // an invalid code
    const QColor buttonTextColor { 0xFFF8F8F8 };
    const QColor inactiveButtonColor { 0xFFF8F8F8 };
    const QColor inactiveButtonTextColor { 0xFFD8D8D8 };
    const QColor barrierColor = QColor::fromRgba(0x66000000);
    // Behind a search match in the log viewer, drawn in textColor: amber
    // stands apart from the black page and from every row's own colour
    // (white, the blue of a request, the red of an error).
    const QColor searchMatchColor { 0xFFFFC400 };
};
