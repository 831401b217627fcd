// The stand-in Panorama Tools library, loaded once by its path (FAKE_PANO13_PATH) so that a test
// can set its answers and read what it was given.
#pragma once

#include "FakePano13.h"

#include <TestPaths.h>
#include <dlfcn.h>

#include <stdexcept>
#include <string>

struct FakeLibrary
{
    decltype(&FakePano13_Reset) reset;
    decltype(&FakePano13_SetFeature) setFeature;
    decltype(&FakePano13_Record) record;
    decltype(&FakePano13_Answers) answers;
};

// It carries libpano13's soname, so once loaded the binding's load by that name finds it.
inline const FakeLibrary& Fake()
{
    static const FakeLibrary fake = [] {
        void* handle = dlopen(std::string(FAKE_PANO13_PATH).c_str(), RTLD_NOW | RTLD_GLOBAL);
        if (!handle)
            throw std::runtime_error(dlerror());
        return FakeLibrary{reinterpret_cast<decltype(&FakePano13_Reset)>(dlsym(handle, "FakePano13_Reset")),
                           reinterpret_cast<decltype(&FakePano13_SetFeature)>(dlsym(handle, "FakePano13_SetFeature")),
                           reinterpret_cast<decltype(&FakePano13_Record)>(dlsym(handle, "FakePano13_Record")),
                           reinterpret_cast<decltype(&FakePano13_Answers)>(dlsym(handle, "FakePano13_Answers"))};
    }();
    return fake;
}
