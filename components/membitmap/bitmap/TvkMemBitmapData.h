// The pixel-data record that every handle of one image shares: size, format, tiles, file properties, lock and rows.
#pragma once

#include "TbqReadWriteLock.h"
#include "TbqSmartPointer.h"
#include "TbqThreadSafeString.h"
#include "TvkICCProfile.h"
#include "TvkPixelFormat.h"

class TvkVMArray;
class TvkVirtualMemoryManagerV2;

// How a saved TIFF file marks an alpha channel: none, unassociated (ExtraSamples 2),
// associated (ExtraSamples 1) or as a separate channel without an ExtraSamples tag.
enum TvkAlphaMode : int
{
    vkamNone = 0,
    vkamUnassociated = 1,
    vkamAssociated = 2,
    vkamSeparate = 3,
};

// One per distinct image, always held through TbqSmartPointer. The fields up to m_SoftwareText
// are the file properties; the others describe the rows. Fields change only under the
// record's write lock (or while no other handle can see the record).
class TvkMemBitmapData
{
public:
    // Takes a new array from the manager chosen by SetBitmapMemoryManager.
    TvkMemBitmapData();
    TvkMemBitmapData(const TvkMemBitmapData&) = delete;
    TvkMemBitmapData& operator=(const TvkMemBitmapData&) = delete;
    // Unregisters the array (errors swallowed) before the last reference to it goes.
    ~TvkMemBitmapData();

    TvkICCProfile m_ICCProfile;
    double m_XResolution = 300.0; // dots per inch
    double m_YResolution = 300.0;
    int m_JpegQuality = 95;
    int m_TiffCompression = 0; // 0 none, 1 PackBits, 2 LZW
    bool m_JpegProgressive = false;
    // Workers of a JPEG or TIFF write; 0 or less: one per processor.
    int m_WriteThreadCount = -1;
    int m_AlphaMode = vkamAssociated;
    bool m_HonorExifOrientation = false;
    TbqThreadSafeString m_SoftwareText;

    int m_Width = 0;
    int m_Height = 0;
    TbqSmartPointer<TvkVMArray> m_VMArray;
    int m_TileWidth = 0; // 0 = untiled, else the side of square tiles
    TvkPixelFormat m_PixelFormat = pf24bit;
    TbqReadWriteLock m_Lock;
    // The manager the array came from; it outlives the record.
    TvkVirtualMemoryManagerV2& m_Manager;
};

// The manager whose arrays new records take; null restores the global one. Tests give
// bitmaps a manager with a small budget or a failing file layer; records made before keep
// theirs.
void SetBitmapMemoryManager(TvkVirtualMemoryManagerV2* manager);
TvkVirtualMemoryManagerV2& GetBitmapMemoryManager();
