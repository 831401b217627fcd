// Test helpers of the virtual-memory manager: a private folder, a spy file layer, controlled services and row patterns.
#pragma once

#include "../../misc/tests/FileTestSupport.h"
#include "TbqSmartPointer.h"
#include "TvkException.h"
#include "TvkVMAccessor.h"
#include "TvkVMArray.h"
#include "TvkVMServices.h"
#include "TvkVirtualMemoryManagerV2.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace vmtest
{
constexpr std::uint64_t kGiB = 1024ull * 1024 * 1024;

// A private folder as a swap folder: with the trailing '/' that swap folders carry.
inline wxString SwapFolder(const TemporaryFolder& folder)
{
    return folder.Path() + "/";
}

// Names parameterised cases after their name field.
template <class Case>
std::string CaseName(const testing::TestParamInfo<Case>& info)
{
    return info.param.name;
}

inline std::string Utf8(const wxString& text)
{
    return std::string(text.utf8_str());
}

// Records the transfers and lets a test refuse nameless files or O_DIRECT and fail transfers.
class SpyFileLayer : public TvkVMFileLayer
{
public:
    struct Call
    {
        std::int64_t offset;
        std::int64_t count;
        bool operator==(const Call&) const = default;
    };

    std::atomic<bool> refuseNameless{false};
    std::atomic<bool> refuseDirect{false};
    // The next so many writes or reads fail with EIO, moving nothing.
    std::atomic<int> failingWrites{0};
    std::atomic<int> failingReads{0};
    // Runs inside every write before it is done (clocks, latches).
    std::function<void(const Call&)> onWrite;

    int OpenNameless(const std::string& folder, bool direct) override
    {
        if (refuseNameless)
            return -EOPNOTSUPP;
        if (direct && refuseDirect)
            return -EINVAL;
        return TvkVMFileLayer::OpenNameless(folder, direct);
    }
    int CreateExclusive(const std::string& path, bool direct) override
    {
        if (direct && refuseDirect)
            return -EINVAL;
        return TvkVMFileLayer::CreateExclusive(path, direct);
    }
    Transfer Read(int descriptor, void* buffer, std::int64_t count, std::int64_t offset) override
    {
        Record(m_Reads, {offset, count});
        if (TakeFailure(failingReads))
            return {0, EIO};
        return TvkVMFileLayer::Read(descriptor, buffer, count, offset);
    }
    Transfer Write(int descriptor, const void* buffer, std::int64_t count, std::int64_t offset) override
    {
        const Call call{offset, count};
        Record(m_Writes, call);
        {
            std::scoped_lock lock(m_Mutex);
            m_WriteDescriptors.insert(descriptor);
        }
        if (onWrite)
            onWrite(call);
        if (TakeFailure(failingWrites))
            return {0, EIO};
        return TvkVMFileLayer::Write(descriptor, buffer, count, offset);
    }
    void DropCache(int descriptor, std::int64_t offset, std::int64_t count) override
    {
        Record(m_DroppedRanges, {offset, count});
        TvkVMFileLayer::DropCache(descriptor, offset, count);
    }

    std::vector<Call> Writes() { return Copy(m_Writes); }
    std::vector<Call> Reads() { return Copy(m_Reads); }
    std::vector<Call> DroppedRanges() { return Copy(m_DroppedRanges); }
    std::set<int> WriteDescriptors()
    {
        std::scoped_lock lock(m_Mutex);
        return m_WriteDescriptors;
    }
    void ClearCalls()
    {
        std::scoped_lock lock(m_Mutex);
        m_Writes.clear();
        m_Reads.clear();
        m_DroppedRanges.clear();
    }

private:
    static bool TakeFailure(std::atomic<int>& failures)
    {
        int left = failures.load();
        while (left > 0)
            if (failures.compare_exchange_weak(left, left - 1))
                return true;
        return false;
    }
    void Record(std::vector<Call>& calls, const Call& call)
    {
        std::scoped_lock lock(m_Mutex);
        calls.push_back(call);
    }
    std::vector<Call> Copy(const std::vector<Call>& calls)
    {
        std::scoped_lock lock(m_Mutex);
        return calls;
    }

    std::mutex m_Mutex;
    std::vector<Call> m_Writes;
    std::vector<Call> m_Reads;
    std::vector<Call> m_DroppedRanges;
    std::set<int> m_WriteDescriptors;
};

inline void PrintTo(const SpyFileLayer::Call& call, std::ostream* out)
{
    *out << "{" << call.offset << ", " << call.count << "}";
}

// A clock that moves only when a test moves it.
struct FakeClock
{
    std::atomic<std::int64_t> now{1000};
    void Advance(std::int64_t milliseconds) { now += milliseconds; }
};

struct SleepLog
{
    std::mutex mutex;
    std::vector<int> sleeps;
    void Add(int milliseconds)
    {
        std::scoped_lock lock(mutex);
        sleeps.push_back(milliseconds);
    }
    std::vector<int> Get()
    {
        std::scoped_lock lock(mutex);
        return sleeps;
    }
};

// A machine with 8 GiB of memory, a 4 GiB address space, 512-byte sectors and buffered swap
// files in folder; clock, sleep and file layer belong to the test.
struct TestMachine
{
    TemporaryFolder folder;
    std::shared_ptr<SpyFileLayer> spy = std::make_shared<SpyFileLayer>();
    FakeClock clock;
    SleepLog sleepLog;

    TvkVMServices Services()
    {
        TvkVMServices services = TvkVMServices::System();
        services.totalPhysicalMemory = [] { return 8 * kGiB; };
        services.totalVirtualMemory = [] { return 4 * kGiB; };
        services.volumeSectorSize = [](const wxString&) { return 512; };
        services.nowMilliseconds = [this] { return clock.now.load(); };
        services.sleep = [this](int milliseconds) { sleepLog.Add(milliseconds); };
        services.fileLayer = spy;
        services.defaultFolder = SwapFolder(folder);
        services.largeMemory = true;
        return services;
    }
};

// Plays the bitmap's pixel-data record: owns an array and unregisters it at the end.
class TestRecord
{
public:
    explicit TestRecord(TvkVirtualMemoryManagerV2& manager) : m_Manager(manager) { manager.CreateArray(m_Array); }
    TestRecord(const TestRecord&) = delete;
    TestRecord& operator=(const TestRecord&) = delete;
    ~TestRecord()
    {
        try
        {
            m_Manager.UnregisterArray(m_Array);
        }
        catch (...)
        {
        }
    }

    TvkVMArray& Array() { return *m_Array; }
    TvkVMArray* operator->() { return m_Array.Get(); }
    const TbqSmartPointer<TvkVMArray>& Pointer() { return m_Array; }

private:
    TvkVirtualMemoryManagerV2& m_Manager;
    TbqSmartPointer<TvkVMArray> m_Array;
};

// The arrays' usual geometry: 1000-byte rows have a stride of 1024; with 512-byte sectors and
// an 8192-byte target, 8 rows make a chunk of 8192 bytes, accounted with half a sector more.
constexpr std::int32_t kRowBytes = 1000;
constexpr std::int32_t kStride = 1024;
constexpr std::int32_t kChunkBytes = 8192;
constexpr std::int64_t kAccounted = kChunkBytes + 512 / 2;

inline void SizeArray(TestRecord& record, std::int32_t rows, std::int32_t rowBytes = kRowBytes)
{
    record->SetTargetChunkBytes(kChunkBytes);
    record->SetSize(rows, rowBytes);
}

// The byte i of row in generation g.
inline std::uint8_t PatternByte(std::int32_t row, std::int32_t i, std::int32_t generation)
{
    return static_cast<std::uint8_t>(row * 131 + i * 7 + generation * 29 + 1);
}

// Writes the pattern of generation into row, as the bitmap's write access does.
inline void WriteRow(TvkVMAccessor& accessor, std::int32_t row, std::int32_t generation)
{
    if (!accessor.GetRowPointer(row))
        accessor.MapLine(row);
    accessor.MarkRowDirty(row);
    std::uint8_t* bytes = accessor.GetRowPointer(row);
    const std::int32_t rowBytes = accessor.GetArray()->GetRowBytes();
    for (std::int32_t i = 0; i < rowBytes; ++i)
        bytes[i] = PatternByte(row, i, generation);
}

// Whether row holds the pattern of generation (-1: zeros).
inline bool RowHolds(TvkVMAccessor& accessor, std::int32_t row, std::int32_t generation)
{
    if (!accessor.GetRowPointer(row))
        accessor.MapLine(row);
    const std::uint8_t* bytes = accessor.GetRowPointer(row);
    const std::int32_t rowBytes = accessor.GetArray()->GetRowBytes();
    for (std::int32_t i = 0; i < rowBytes; ++i)
        if (bytes[i] != (generation < 0 ? 0 : PatternByte(row, i, generation)))
            return false;
    return true;
}

inline bool StatisticsAreZero(TvkVirtualMemoryManagerV2& manager)
{
    const TvkVMStatistics s = manager.GetStatistics();
    return s.allocated == 0 && s.mapped == 0 && s.dirty == 0 && s.onDisk == 0 && s.locked == 0;
}
}
