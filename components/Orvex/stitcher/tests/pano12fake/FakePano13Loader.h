// The stand-in Panorama Tools library, loaded by its path (FAKE_PANO13_PATH) so that a test can
// set its answers and read what it was given. It carries libpano13's soname: while it is loaded,
// the binding's load by that name finds it instead of the real library.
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

// Opens the stand-in and binds its test exports; the handle is the caller's to close.
inline FakeLibrary OpenFake(void*& handle)
{
    handle = dlopen(std::string(FAKE_PANO13_PATH).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        throw std::runtime_error(dlerror());
    return FakeLibrary{reinterpret_cast<decltype(&FakePano13_Reset)>(dlsym(handle, "FakePano13_Reset")),
                       reinterpret_cast<decltype(&FakePano13_SetFeature)>(dlsym(handle, "FakePano13_SetFeature")),
                       reinterpret_cast<decltype(&FakePano13_Record)>(dlsym(handle, "FakePano13_Record")),
                       reinterpret_cast<decltype(&FakePano13_Answers)>(dlsym(handle, "FakePano13_Answers"))};
}

// Loaded for the rest of the process, for a program in which the name means the stand-in.
inline const FakeLibrary& Fake()
{
    static const FakeLibrary fake = [] {
        void* handle = nullptr;
        return OpenFake(handle);
    }();
    return fake;
}

// Loaded for one scope, for a program that also runs the real library by its name: closed
// again, the stand-in leaves the process and the name finds the real library.
class ScopedFakeLibrary
{
public:
    ScopedFakeLibrary() : m_Library(OpenFake(m_Handle)) {}
    ~ScopedFakeLibrary() { dlclose(m_Handle); }
    ScopedFakeLibrary(const ScopedFakeLibrary&) = delete;
    ScopedFakeLibrary& operator=(const ScopedFakeLibrary&) = delete;

    const FakeLibrary* operator->() const { return &m_Library; }

private:
    // Opened first: the bound exports come from it.
    void* m_Handle = nullptr;
    FakeLibrary m_Library;
};
