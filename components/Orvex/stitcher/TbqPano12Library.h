// The Panorama Tools library (libpano13), loaded at run time by file name and bound by export name:
// version check, feature queries, the optimiser run on a script file, the correction of single
// images, and the conversions between bitmaps and the library's image records.
#pragma once

#include "TbqLocalText.h"
#include "TbqPano12Image.h"

#include <wx/dynlib.h>
#include <wx/string.h>

#include <cstdint>
#include <mutex>
#include <vector>

class TvkMemBitmap;
class TvkMultiLevelProgress;
class TvkWarpImageParams;
struct TrformStr;
struct TvkRect;

// The file the binding loads unless a test names another one.
inline constexpr char kPano12LibraryName[] = "libpano13.so.3";

// The one lock around every entry into the library: loading, unloading, lookups and calls.
// Re-entrant, so a thread holding it may call further operations of the binding.
std::recursive_mutex& GetPano12Lock();

// True when the library loads; it is released again at once. Raises nothing.
bool IsPano12Available(const wxString& libraryFile = kPano12LibraryName);

class TbqPano12Library
{
public:
    // Loads the library; "未能加载全景图工具程序库(...)" when it cannot be loaded.
    explicit TbqPano12Library(const wxString& libraryFile = kPano12LibraryName);
    ~TbqPano12Library();
    TbqPano12Library(const TbqPano12Library&) = delete;
    TbqPano12Library& operator=(const TbqPano12Library&) = delete;

    void Load();
    void Unload();
    // Looked up anew on every use: "全景图工具程序库未被加载" or the missing-function message.
    void* GetFunction(const char* name);

    bool HasFeatureQueries();
    // Empty when the library answers no feature queries.
    wxString QueryFeatureString(const wxString& name);
    // True when the library answers and the feature exists; value is left alone otherwise.
    bool QueryFeatureDouble(const wxString& name, double& value);
    bool QueryFeatureInt(const wxString& name, int& value);
    // -1 when the library does not say.
    double GetMaxFFOV();
    bool HasPatch200309a();
    bool CanCropOutside();
    // Appends every feature name; false, list untouched, without feature queries.
    bool GetFeatureList(std::vector<wxString>& names);
    // 16 bits per part a.b.c.d; 2.7.0.5 when the library names no version.
    std::uint64_t GetLibraryVersion();
    // Raises the incompatibility message unless the version is one Orvex works with.
    void CheckVersion();

    // The native handle of the window the library's dialogs belong to, or null.
    void SetWindowOwner(void* nativeWindow);

    // Runs the library's optimiser on a script file, which it rewrites with the results. A path the
    // library's path field cannot hold is refused before the call.
    void RunFilterMain(const wxString& scriptFile);
    // The library's correction with its stored settings. Asking for settings needs the library's
    // own dialog, which this platform does not have: refused before any call.
    void RunCorrection(TbqPano12Image& source, TbqPano12Image& destination, bool askSettings);
    void CorrectImage(TvkMemBitmap* source, TvkMemBitmap& destination, bool askSettings);

    // The warp of one source into the panorama, strip by strip through the library's "MakePano"
    // (see WarpImageWithPanoTools). The destination becomes the panorama's size in its own format,
    // which must be 3 or 4 channels of 8 or 16 bits.
    void WarpImage(const TvkMemBitmap& source, TvkMemBitmap& destination, const TvkWarpImageParams& sourceParams,
                   const TvkWarpImageParams& panorama, TvkMultiLevelProgress* progress);
    void WarpStrips(TbqPano12Image& source, TvkMemBitmap& destination, const TvkWarpImageParams& sourceParams,
                    const TvkWarpImageParams& panorama, TvkMultiLevelProgress* progress);
    // Renders the window (panorama crop pixels) of the panorama into destination. Nothing happens
    // for a destination below 1 x 1 or a source below 2 x 2.
    void RemapStrip(TbqPano12Image& source, TbqPano12Image& destination, const TvkWarpImageParams& sourceParams,
                    const TvkWarpImageParams& panorama, const TvkRect& window);
    // Clears the alpha of every pixel outside the source's crop (records with alpha only).
    static void MaskOutsideCrop(TbqPano12Image& image, const TvkWarpImageParams& sourceParams);

    // Frees image data the library allocated itself.
    void FreeLibraryData(TbqPano12Image& image);

    // The library's own progress output is never asked for: here it prints to standard output and
    // cannot be cancelled. Callers step their own progress instead.
    double m_Gamma = 1.0;
    int m_Interpolator = 0;

private:
    template <typename Query, typename Value>
    bool QueryFeatureNumber(const char* exportName, const wxString& name, Value& value)
    {
        std::lock_guard lock(GetPano12Lock());
        if (!HasFeatureQueries())
            return false;
        Value result{};
        if (reinterpret_cast<Query*>(GetFunction(exportName))(StringToLocalText(name).c_str(), &result) <= 0)
            return false;
        value = result;
        return true;
    }

    // Fills the shared members of a transformation record: the binding's interpolator and gamma.
    void FillTransformation(TrformStr& transformation, TbqPano12Image& source, TbqPano12Image& destination, int tool,
                            int mode, void* preferences) const;

    wxString m_LibraryFile;
    wxDynamicLibrary m_Library;
};

// Whether Orvex works with a library of this version (parts of 16 bits, a.b.c.d).
bool IsAcceptedPano12Version(std::uint64_t version);
