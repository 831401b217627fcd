// The tone-mapping settings of a project, their text form, and their translation into the
// tone mapper's parameters.
#pragma once

#include <wx/string.h>

#include <cstdint>

class TbqLockableObservable;
class TvkToneMapper;

struct TorxToneMapSettings
{
    // Base-2 logarithms.
    double compressionStrength = 0.0;
    double outputGain = 0.0;
    // The range parameter with a dynamic radius, else the exponent of the base radius.
    double detailScale = 0.5;
    bool dynamicRadius = true;
    double saturation = 0.0;
    double adaptationCeiling = 20.0;
    double finalFilterAmount = 0.0;
    // Mirror the project before the tone mapper runs: whether the panorama closes on itself
    // horizontally, and its projection code.
    bool fullCircle = false;
    std::int32_t projection = 2;
    double redWeight = 0.27;
    double blueWeight = 0.06;
    double greenWeight = 0.67;

    // Fields 1 to 8, the projection word, then the weights red, green, blue.
    wxString Format() const;
    // The first five values are required; a later one is read only when its word is there.
    // A missing required or a malformed word throws the number conversion's TvkException
    // and leaves the record as it was.
    void Parse(const wxString& text);
    // Copies every field but the projection, each notified through the owner when it changes;
    // whether any changed.
    bool Assign(const TorxToneMapSettings& other, TbqLockableObservable& owner);

    friend bool operator==(const TorxToneMapSettings&, const TorxToneMapSettings&) = default;
};

// Sets every parameter of the tone mapper for an HDR panorama of width x height pixels.
void BuildToneMapperParams(const TorxToneMapSettings& settings, TvkToneMapper& mapper, int width, int height);
