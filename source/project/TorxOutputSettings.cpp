// The output settings of a project.
#include "TorxOutputSettings.h"

namespace
{
// Finds which stored compression fields act horizontally and vertically for the current
// projection. CompressionFieldsOf keeps that choice in one place as member pointers, and the four
// accessors apply it to the object. Where the projection has no compression on an axis, the value
// getters return 0.0 and the pointer getters null.
struct CompressionFields
{
    double TorxOutputSettings::*x;
    double TorxOutputSettings::*y;
};

// Which compression values apply to a projection; null where none does.
CompressionFields CompressionFieldsOf(int projection)
{
    using S = TorxOutputSettings;
    switch (projection)
    {
    case 0:
        return {&S::rectCompressionX, &S::rectCompressionY};
    case 1:
        return {nullptr, &S::cylindricalCompressionY};
    case 4:
        // One field serves both axes, so writing through either pointer changes both.
        return {&S::rectifisheyeCompression, &S::rectifisheyeCompression};
    case 5:
    case 6:
        return {&S::stereographicCompression, &S::stereographicCompression};
    case 8:
        return {&S::vedutismoCompressionX, nullptr};
    case 10:
        return {&S::transverseCylindricalCompressionX, nullptr};
    case 12:
        return {nullptr, &S::transverseVedutismoCompressionY};
    default:
        return {nullptr, nullptr};
    }
}
}

double TorxOutputSettings::GetCompressionX() const
{
    const auto field = CompressionFieldsOf(projection).x;
    return field ? this->*field : 0.0;
}

double TorxOutputSettings::GetCompressionY() const
{
    const auto field = CompressionFieldsOf(projection).y;
    return field ? this->*field : 0.0;
}

// The pointer belongs to the projection at the time of the call; fetch it again after the
// projection changes.
double* TorxOutputSettings::GetCompressionXPtr()
{
    const auto field = CompressionFieldsOf(projection).x;
    return field ? &(this->*field) : nullptr;
}

double* TorxOutputSettings::GetCompressionYPtr()
{
    const auto field = CompressionFieldsOf(projection).y;
    return field ? &(this->*field) : nullptr;
}
