// The parameters of one output file format each: JPEG, TIFF, PSD/PSB, QuickTime VR and
// OpenEXR, with their one-line text forms and their descriptions.
#pragma once

#include <wx/string.h>

#include <cstdint>

struct TvkQTVRViewLimits;

struct TorxJpegParams
{
    bool progressive = false;
    std::int32_t quality = 100;

    // "quality progressive"; a word that is not an integer leaves its field as it is.
    void Parse(const wxString& text);
    wxString Format() const;
    wxString Describe() const;

    friend bool operator==(const TorxJpegParams&, const TorxJpegParams&) = default;
};

struct TorxTiffParams
{
    // 0 none, 1 PackBits, 2 LZW.
    std::int32_t compression = 1;
    // 0 8 bits, 1 16 bits, 2 32-bit float.
    std::int32_t depth = 0;
    // 0 associated, 1 unassociated, 2 separate, 3 none.
    std::int32_t alpha = 0;

    // Depth, compression and alpha words; unknown depth and compression words keep the
    // field, an unknown or missing alpha word means associated alpha.
    void Parse(const wxString& text);
    wxString Format() const;
    wxString Describe() const;

    friend bool operator==(const TorxTiffParams&, const TorxTiffParams&) = default;
};

// Also the parameters of PSB files.
struct TorxPsdParams
{
    // 0 none, 1 PackBits.
    std::int32_t compression = 1;
    // As for TIFF.
    std::int32_t depth = 0;
    // 1 flat, any other value layered.
    std::int32_t layout = 0;

    // Depth, compression and layout words; the layout is layered unless a third word says "flat".
    void Parse(const wxString& text);
    wxString Format() const;
    wxString Describe() const;

    friend bool operator==(const TorxPsdParams&, const TorxPsdParams&) = default;
};

struct TorxQtvrParams
{
    std::int32_t windowWidth = 800;
    std::int32_t windowHeight = 600;
    bool autoCubeFaceSize = true;
    // Used when the automatic size is off.
    std::int32_t cubeFaceSize = 1000;
    std::int32_t jpegQuality = 70;
    // Stored, copied and written with the record; nothing acts on it.
    bool reservedFlag = false;
    // The viewer's limits in degrees.
    double initialPan = 0.0;
    double minPan = -180.0;
    double maxPan = 180.0;
    double initialTilt = 0.0;
    double minTilt = -90.0;
    double maxTilt = 90.0;
    double initialFov = 90.0;
    double minFov = 10.0;
    double maxFov = 120.0;

    // All fifteen words are required. A missing or malformed word throws the number
    // conversion's TvkException and leaves the record as it was.
    void Parse(const wxString& text);
    wxString Format() const;
    wxString Describe() const;
    void GetViewValues(TvkQTVRViewLimits& limits) const;

    friend bool operator==(const TorxQtvrParams&, const TorxQtvrParams&) = default;
};

struct TorxExrParams
{
    // 1 with alpha, any other value without.
    std::int32_t alpha = 0;

    void Parse(const wxString& text);
    wxString Format() const;
    wxString Describe() const;

    friend bool operator==(const TorxExrParams&, const TorxExrParams&) = default;
};
