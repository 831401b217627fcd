// The bitmap cache of the open project; so far it holds the settings the options give it.
#pragma once

// The options reach the collection before it starts (the data unit applies them at
// start-up and after every change of the preferences); its pools read them when they run.
class TorxProjectBitmapCollection
{
public:
    // Source images of 16 bits per channel are loaded as 8-bit images.
    void SetLoad16BitAs8Bit(bool flag) { m_Load16BitAs8Bit = flag; }
    bool GetLoad16BitAs8Bit() const { return m_Load16BitAs8Bit; }

    // Workers of the bitmap pool from the next start; 0 or less means one per processor.
    void SetNumThreads(int count) { m_NumThreads = count; }
    int GetNumThreads() const { return m_NumThreads; }

    // Whether source files changed on disk are noticed and loaded again.
    void SetCheckFileTimestamps(bool flag) { m_CheckFileTimestamps = flag; }
    bool GetCheckFileTimestamps() const { return m_CheckFileTimestamps; }

private:
    bool m_Load16BitAs8Bit = false;
    int m_NumThreads = -1;
    bool m_CheckFileTimestamps = false;
};
