// Shared-ownership pointer and array whose counts change under one process-wide spin lock.
#pragma once

#include "TbqSpinLock.h"
#include "TvkException.h"

#include <cstdint>
#include <utility>

// Guards the counts of every TbqSmartPointer and TbqSmartArray in the process.
TbqSpinWord& SmartPointerLock();

template <class T>
class TbqSmartPointer
{
public:
    TbqSmartPointer() = default;
    // Takes ownership of a newly created object.
    explicit TbqSmartPointer(T* object) : m_Block(new Block{object, 1, true}) {}
    // Shares an object that the block must never delete.
    static TbqSmartPointer NotOwning(T* object)
    {
        TbqSmartPointer pointer;
        pointer.m_Block = new Block{object, 1, false};
        return pointer;
    }

    TbqSmartPointer(const TbqSmartPointer& other) { Share(other.m_Block); }
    TbqSmartPointer& operator=(const TbqSmartPointer& other)
    {
        if (this != &other)
        {
            Release();
            Share(other.m_Block);
        }
        return *this;
    }
    ~TbqSmartPointer() { Release(); }

    void Release()
    {
        Block* block = m_Block;
        m_Block = nullptr;
        if (!block)
            return;
        int oldCount;
        {
            TbqSpinLockHolder lock(SmartPointerLock());
            oldCount = block->refCount--;
        }
        if (oldCount == 1)
            delete block;
    }

    // Replaces the held object by a new default-constructed one.
    void Reset()
    {
        Release();
        m_Block = new Block{new T(), 1, true};
    }

    bool IsEmpty() const { return m_Block == nullptr; }
    T* Get() const { return m_Block ? m_Block->object : nullptr; }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    bool SharesWith(const TbqSmartPointer& other) const { return m_Block == other.m_Block; }

private:
    struct Block
    {
        T* object;
        std::int32_t refCount;
        bool owns;

        ~Block()
        {
            if (refCount != 0)
                AbortOnAssertionFailure("m_RefCount == 0", "components\\misc\\TbqSmartPointer", 202);
            if (object && owns)
                delete object;
        }
    };

    void Share(Block* block)
    {
        if (!block)
            return;
        TbqSpinLockHolder lock(SmartPointerLock());
        ++block->refCount;
        m_Block = block;
    }

    Block* m_Block = nullptr;
};

template <class T>
class TbqSmartArray
{
public:
    TbqSmartArray() : m_Block(new Block{nullptr, 0, 1}) {}
    TbqSmartArray(const TbqSmartArray& other) : m_Block(nullptr) { Share(other.m_Block); }
    TbqSmartArray& operator=(const TbqSmartArray& other)
    {
        if (this != &other)
        {
            Release();
            Share(other.m_Block);
        }
        return *this;
    }
    ~TbqSmartArray() { Release(); }

    // Frees the elements and allocates count new ones without keeping the contents;
    // nothing happens when the count is unchanged. The array is shared with every copy.
    void Resize(std::int32_t count)
    {
        if (count == m_Block->count)
            return;
        delete[] m_Block->elements;
        m_Block->elements = nullptr;
        m_Block->count = 0;
        if (count > 0)
        {
            m_Block->elements = new T[count];
            m_Block->count = count;
        }
    }

    // As Resize, but the first min(old count, count) elements survive the move to the new array.
    void ResizeKeepingContents(std::int32_t count)
    {
        if (count == m_Block->count)
            return;
        T* elements = count > 0 ? new T[count] : nullptr;
        const std::int32_t kept = count < m_Block->count ? count : m_Block->count;
        for (std::int32_t i = 0; i < kept; ++i)
            elements[i] = m_Block->elements[i];
        delete[] m_Block->elements;
        m_Block->elements = elements;
        m_Block->count = count > 0 ? count : 0;
    }

    T* Data() const { return m_Block->elements; }
    std::int32_t Count() const { return m_Block->count; }
    T& operator[](std::int32_t index) const { return m_Block->elements[index]; }

private:
    struct Block
    {
        T* elements;
        std::int32_t count;
        std::int32_t refCount;
    };

    void Share(Block* block)
    {
        TbqSpinLockHolder lock(SmartPointerLock());
        ++block->refCount;
        m_Block = block;
    }

    void Release()
    {
        Block* block = m_Block;
        m_Block = nullptr;
        int newCount;
        {
            TbqSpinLockHolder lock(SmartPointerLock());
            newCount = --block->refCount;
        }
        if (newCount != 0)
            return;
        if (block->refCount != 0)
            AbortOnAssertionFailure("m_RefCount == 0", "components\\misc\\TbqSmartPointer", 340);
        delete[] block->elements;
        delete block;
    }

    Block* m_Block;
};

// Scratch and output buffer of streams, codecs and line conversion.
using TvkByteBuffer = TbqSmartArray<std::uint8_t>;
