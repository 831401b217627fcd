// Helpers of the record tests: field tables, random valid values and locales.
#pragma once

#include "../../../components/misc/tests/FileTestSupport.h"
#include "../../../components/misc/tests/LocaleFixture.h"
#include "TbqLockableObservable.h"
#include "TvkException.h"

#include <gtest/gtest.h>
#include <wx/string.h>

#include <initializer_list>
#include <random>
#include <string>
#include <vector>

// One row of a field-by-field table.
struct FieldValue
{
    const char* name;
    double actual;
    double expected;
};

#define FIELD(record, name, expected) FieldValue{#name, static_cast<double>((record).name), static_cast<double>(expected)}

inline void ExpectFields(std::initializer_list<FieldValue> fields)
{
    for (const FieldValue& field : fields)
        EXPECT_EQ(field.actual, field.expected) << field.name;
}

// Values whose "%.16g" text reads back exactly.
class RandomValues
{
public:
    explicit RandomValues(unsigned start) : m_Generator(start) {}

    int Int(int low, int high) { return std::uniform_int_distribution<int>(low, high)(m_Generator); }
    bool Bool() { return Int(0, 1) != 0; }
    // k / 2^m with |k| < 2^20 and m <= 10: at most 14 significant digits.
    double Double()
    {
        return Int(-(1 << 20) + 1, (1 << 20) - 1) / static_cast<double>(1 << Int(0, 10));
    }

private:
    std::mt19937 m_Generator;
};

// A text whose parse must fail with the message and leave the record as it was.
struct MalformedCase
{
    const char* name;
    const char* text;
    const char* message;
};

template <class Record>
void ExpectFailedParseKeepsRecord(Record record, const MalformedCase& malformed)
{
    const Record before = record;
    EXPECT_EQ(ThrownMessage([&] { record.Parse(U(malformed.text)); }), U(malformed.message));
    EXPECT_EQ(record, before);
}

// Names parameterised cases after their name field.
struct CaseName
{
    template <class Info>
    std::string operator()(const Info& info) const
    {
        return info.param.name;
    }
};

// Hears every change of a record: the keys in order and the lock's write depth at each.
class KeySpy
{
public:
    explicit KeySpy(TbqLockableObservable& record) : m_Record(record)
    {
        record.AddListener(nullptr, &KeySpy::OnChanged, this);
    }
    ~KeySpy() { m_Record.RemoveListener(nullptr, &KeySpy::OnChanged, this); }
    KeySpy(const KeySpy&) = delete;
    KeySpy& operator=(const KeySpy&) = delete;

    std::vector<const void*> keys;
    std::vector<int> writeDepths;

    void Clear()
    {
        keys.clear();
        writeDepths.clear();
    }

private:
    static void OnChanged(void* self, const void* key)
    {
        auto* spy = static_cast<KeySpy*>(self);
        spy->keys.push_back(key);
        spy->writeDepths.push_back(spy->m_Record.GetLockCounts().writeDepth);
    }

    TbqLockableObservable& m_Record;
};

// An observable record that owns nothing, standing for a project or image as owner.
struct OwnerRecord : TbqLockableObservable
{
};
