// The bitmap cache of the open project: its project, observers and settings. The cache
// itself and its pools come later; until then it holds no bitmap.
#pragma once

#include "TorxSourceBitmapQuery.h"

#include <mutex>
#include <vector>

class TorxProject;

// The options reach the collection before it starts (the data unit applies them at
// start-up and after every change of the preferences); its pools read them when they run.
class TorxProjectBitmapCollection : public TorxSourceBitmapQuery
{
public:
    // Bitmap types: the full-size source, the scaled source, the thumbnail, the warped
    // preview of one preview collection and the blend of one preview collection.
    enum BitmapType
    {
        Source = 0,
        Scaled = 1,
        Thumbnail = 2,
        Warped = 3,
        Blended = 4
    };

    // Told which bitmaps changed: of type bitmapType, images [firstImage, endImage), in
    // preview collection collectionIndex (-1 for types that belong to no collection).
    using ObserverCallback = void (*)(void* object, int bitmapType, int firstImage, int endImage,
                                      int collectionIndex);

    TorxProjectBitmapCollection() = default;
    ~TorxProjectBitmapCollection() override;
    TorxProjectBitmapCollection(const TorxProjectBitmapCollection&) = delete;
    TorxProjectBitmapCollection& operator=(const TorxProjectBitmapCollection&) = delete;

    // The project whose bitmaps are kept; null lets go of it. The collection does not own it.
    void SetProject(TorxProject* project);
    TorxProject* GetProject() const;
    // Lets the pools work; called once, after the options were applied.
    void Start();
    bool IsStarted() const;
    // Stops the pools and lets go of the project, before the project's owner deletes it.
    void Detach();

    // posted: told later on the GUI thread; else at once in the thread that made the change.
    void AddObserver(void* object, ObserverCallback callback, bool posted);
    // Removes every entry of this object with this callback.
    void RemoveObserver(void* object, ObserverCallback callback);
    // Whether an entry of this object with this callback and delivery exists.
    bool HasObserver(void* object, ObserverCallback callback, bool posted) const;

    // Type Scaled sets the scaled box, Thumbnail the thumbnail box, Warped the box of
    // preview collection `collection` (ignored while that collection does not exist);
    // other types are ignored.
    void SetBitmapSize(int type, int collection, int width, int height);
    void GetScaledBox(int& width, int& height) const;
    void GetThumbnailBox(int& width, int& height) const;

    // Which bitmaps stay in memory although no window shows them.
    void SetPreviewOptions(bool keepSource, bool keepScaled, bool keepThumbnails);
    void GetPreviewOptions(bool& keepSource, bool& keepScaled, bool& keepThumbnails) const;

    // The present bitmap of a slot, sharing the cached pixels; false and bitmap untouched
    // when there is none.
    bool GetBitmap(int type, int image, int collection, TvkMemBitmap& bitmap);
    // The full-size source of an image when it is in memory, else an empty bitmap.
    TvkMemBitmap GetSourceBitmap(int imageIndex) override;

    // Source images of 16 bits per channel are loaded as 8-bit images.
    void SetLoad16BitAs8Bit(bool flag);
    bool GetLoad16BitAs8Bit() const;

    // Workers of the bitmap pool from the next start; 0 or less means one per processor.
    void SetNumThreads(int count);
    int GetNumThreads() const;

    // Whether source files changed on disk are noticed and loaded again.
    void SetCheckFileTimestamps(bool flag);
    bool GetCheckFileTimestamps() const;

private:
    struct Observer
    {
        ObserverCallback callback;
        void* object;
        bool posted;
    };

    // Re-entrant: observers told directly run under it and may call back in.
    mutable std::recursive_mutex m_Lock;
    TorxProject* m_Project = nullptr;
    bool m_Started = false;
    std::vector<Observer> m_Observers;
    int m_ScaledWidth = 0;
    int m_ScaledHeight = 0;
    int m_ThumbnailWidth = 0;
    int m_ThumbnailHeight = 0;
    bool m_KeepSource = false;
    bool m_KeepScaled = false;
    bool m_KeepThumbnails = false;
    bool m_Load16BitAs8Bit = false;
    int m_NumThreads = -1;
    bool m_CheckFileTimestamps = false;
};
