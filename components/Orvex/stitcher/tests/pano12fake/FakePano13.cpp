/*
 * Exports the panorama library's entry points without rendering anything: a call is counted, the
 * plain values it was given are copied into one record, and the success value chosen by the test
 * is written back. Features, record and answers are static objects shared by all users of the
 * loaded library, so a test resets them first, sets features and answers, runs the binding and
 * then reads the record. The feature queries look up the table that the test filled. Nothing here
 * locks, so the test has to order accesses from several threads itself.
 */
#include "FakePano13.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{
struct Feature
{
    std::string name;
    Tp12FeatureType type;
    std::string value;
};

std::vector<Feature>& Features()
{
    static std::vector<Feature> features;
    return features;
}

FakePano13Record& Record()
{
    static FakePano13Record record;
    return record;
}

FakePano13Answers& Answers()
{
    static FakePano13Answers answers{1, 0, nullptr};
    return answers;
}

// The first match wins: setting a feature twice leaves the earlier value in force until a reset.
const Feature* Find(const char* name)
{
    for (const Feature& feature : Features())
        if (feature.name == name)
            return &feature;
    return nullptr;
}

// Values are copied instead of keeping the pointers, since the caller's images and preferences may
// be gone when the test reads the record. The preferences are read only through their leading int,
// their magic, which works for each tool's type; null data is recorded as 0.
void RememberTransformation(const TrformStr* transformation)
{
    FakePano13Record& record = Record();
    record.tool = transformation->tool;
    record.mode = transformation->mode;
    record.interpolator = transformation->interpolator;
    record.gamma = transformation->gamma;
    record.sourceWidth = transformation->src->width;
    record.sourceHeight = transformation->src->height;
    record.sourceBitsPerPixel = transformation->src->bitsPerPixel;
    record.destinationWidth = transformation->dest->width;
    record.destinationHeight = transformation->dest->height;
    record.preferencesMagic = transformation->data ? *static_cast<const int*>(transformation->data) : 0;
}
} // namespace

extern "C"
{
    void FakePano13_Reset()
    {
        Features().clear();
        // The record is a plain C struct, so zeroing its bytes clears it. It stays the same
        // object, and a pointer fetched before the reset remains valid.
        std::memset(&Record(), 0, sizeof(FakePano13Record));
        Answers() = FakePano13Answers{1, 0, nullptr};
    }

    void FakePano13_SetFeature(const char* name, int type, const char* value)
    {
        Features().push_back(Feature{name, static_cast<Tp12FeatureType>(type), value});
    }

    FakePano13Record* FakePano13_Record()
    {
        return &Record();
    }
    FakePano13Answers* FakePano13_Answers()
    {
        return &Answers();
    }

    void filter_main(TrformStr* transformation, sPrefs* stitching)
    {
        ++Record().filterMainCalls;
        RememberTransformation(transformation);
        Record().stitchingMagic = stitching->magic;
        // Only the adjust tool's data is an aPrefs; copying that many bytes from another tool's
        // preferences would read the wrong type.
        if (transformation->tool == _adjust)
            std::memcpy(&Record().adjust, transformation->data, sizeof(aPrefs));
        // Builds a result of 2 x 2 pixels as a library allocation. With 32 bits per pixel a line
        // takes 2 * 32 / 8 = 8 bytes and the image 16; with 48 bits it is 12 and 24.
        if (transformation->tool == _correct && Answers().correctionBitsPerPixel)
        {
            Image* destination = transformation->dest;
            destination->width = 2;
            destination->height = 2;
            destination->bitsPerPixel = Answers().correctionBitsPerPixel;
            destination->bytesPerLine = destination->width * destination->bitsPerPixel / 8;
            destination->dataSize = destination->bytesPerLine * destination->height;
            // The pixels hang on a separately allocated handle, the two-level shape that myfree
            // releases.
            destination->data = static_cast<unsigned char**>(std::malloc(sizeof(unsigned char*)));
            *destination->data = static_cast<unsigned char*>(std::calloc(destination->dataSize, 1));
            // The bytes count up from 1, so the result differs from the zeroed memory it started
            // as.
            for (std::size_t i = 0; i < destination->dataSize; ++i)
                (*destination->data)[i] = static_cast<unsigned char>(i + 1);
        }
        // Written last and independent of the result above: a failing answer can still leave an
        // allocated image for the caller to free.
        transformation->success = Answers().success;
    }

    void MakePano(TrformStr* transformation, aPrefs* adjust)
    {
        ++Record().makePanoCalls;
        RememberTransformation(transformation);
        std::memcpy(&Record().adjust, adjust, sizeof(aPrefs));
        // The name is relative, so the file is found only if the working folder during this call
        // is the one it was written to.
        if (FILE* options = std::fopen("pano12_opt.txt", "rb"))
        {
            Record().optionsFileSeen = 1;
            // Reads up to 63 bytes and keeps one for the terminator. Line ends stay in the text,
            // so a test can compare them too.
            const std::size_t read = std::fread(Record().optionsLine, 1, sizeof Record().optionsLine - 1, options);
            Record().optionsLine[read] = '\0';
            std::fclose(options);
        }
        // Runs inside the call, before success is written, so the test can observe the process in
        // the middle of a rendering.
        if (Answers().duringMakePano)
            Answers().duringMakePano();
        transformation->success = Answers().success;
    }

    void SetImageDefaults(Image* image)
    {
        ++Record().setImageDefaultsCalls;
        std::memset(image, 0, sizeof(Image));
    }

    void SetAdjustDefaults(aPrefs* adjust)
    {
        ++Record().setAdjustDefaultsCalls;
        std::memset(adjust, 0, sizeof(aPrefs));
    }

    // The pixels go first, because their address is stored in the handle.
    void myfree(void** handle)
    {
        ++Record().myfreeCalls;
        std::free(*handle);
        std::free(handle);
    }

    int Progress(int, char*)
    {
        ++Record().progressCalls;
        return 1;
    }

    void SetWindowOwner(void*)
    {
        ++Record().setWindowOwnerCalls;
    }

#ifndef FAKE_PANO13_NO_FEATURE_QUERIES
    // With the macro defined, these two exports are absent while the queries by name below remain,
    // so a test can tell whether the binding checks for them before asking.
    int queryFeatureCount()
    {
        return static_cast<int>(Features().size());
    }

    // The name points into the table's own string and is good only until the next feature is set
    // or the table is reset.
    void queryFeatures(int index, char** name, Tp12FeatureType* type)
    {
        const Feature& feature = Features().at(static_cast<std::size_t>(index));
        *name = const_cast<char*>(feature.name.c_str());
        *type = feature.type;
    }
#endif

    // A feature of another type counts as missing: the answer is 0 and the caller's variable keeps
    // its value.
    int queryFeatureInt(const char* name, int* result)
    {
        const Feature* feature = Find(name);
        if (!feature || feature->type != p12FeatureInt)
            return 0;
        *result = std::atoi(feature->value.c_str());
        return 1;
    }

    int queryFeatureDouble(const char* name, double* result)
    {
        const Feature* feature = Find(name);
        if (!feature || feature->type != p12FeatureDouble)
            return 0;
        *result = std::atof(feature->value.c_str());
        return 1;
    }

    int queryFeatureString(const char* name, char* result, const int size)
    {
        const Feature* feature = Find(name);
        if (!feature)
            return 0;
        if (result && size > 0)
        {
            std::strncpy(result, feature->value.c_str(), static_cast<std::size_t>(size) - 1);
            result[size - 1] = '\0';
        }
        return static_cast<int>(feature->value.size());
    }
}
