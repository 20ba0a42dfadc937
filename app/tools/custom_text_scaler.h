#pragma once

#include <QHashFunctions>

// Scales font sizes written in design units by one factor. The factor of 1
// is the no-scaling scaler: text is drawn at the size it is written in.
class CustomTextScaler
{
public:
    constexpr explicit CustomTextScaler(double factor = 1.0)
        : m_factor(factor)
    { }

    static constexpr CustomTextScaler noScaling() { return CustomTextScaler(1.0); }

    constexpr double scale(double fontSize) const { return fontSize * m_factor; }
    constexpr double textScaleFactor() const { return m_factor; }

    constexpr bool operator==(const CustomTextScaler &) const = default;

private:
    double m_factor;
};

inline size_t qHash(const CustomTextScaler &scaler, size_t seed = 0)
{
    return qHash(scaler.textScaleFactor(), seed);
}
