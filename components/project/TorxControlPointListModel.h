// The project's control points as a filtered list, each row oriented from the chosen image's
// side, kept current through the project's structure events.
#pragma once

#include "TorxControlPoint.h"

#include <set>
#include <vector>

class TorxProject;

// Events of the models to their listeners: (0, -1, -1) every row was rebuilt; (1, row, end)
// the row's point is about to change; (2, row, end) it changed.
using TorxModelCallback = void (*)(void* object, int event, int a, int b);

// The listeners of a model, called in registration order; a pair added twice hears twice.
class TorxModelListeners
{
public:
    void Add(void* object, TorxModelCallback callback);
    // Removes every equal pair.
    void Remove(void* object, TorxModelCallback callback);
    // Calls the listeners present at the start.
    void Notify(int event, int a, int b) const;

private:
    struct Entry
    {
        void* object;
        TorxModelCallback callback;
        bool operator==(const Entry&) const = default;
    };
    std::vector<Entry> m_Entries;
};

// Used on the GUI thread; reads the project under its read lock. Rows and point indices
// outside the lists throw the assertion failure.
class TorxControlPointListModel
{
public:
    explicit TorxControlPointListModel(TorxProject* project);
    ~TorxControlPointListModel();
    TorxControlPointListModel(const TorxControlPointListModel&) = delete;
    TorxControlPointListModel& operator=(const TorxControlPointListModel&) = delete;

    // image1, image2: -1 any image. type: -2 nothing, -1 every point, 0 to 2 that type,
    // 3 the line groups, 4 every line point, 5 and above every point. Then Rebuild.
    void SetFilter(int image1, int image2, int type);
    int GetFilterImage1() const { return m_FilterImage1; }
    int GetFilterImage2() const { return m_FilterImage2; }
    void Rebuild();
    void OnProjectChanged(int event, int a, int b);

    int GetRowCount() const;
    int GetControlPointIndex(int row) const;
    // The point as the row shows it: ends exchanged when the row is swapped.
    const TorxControlPoint& GetRowRecord(int row) const;
    // The position of the row's point among all points of its image pair.
    int GetPairOrdinal(int row) const;
    bool IsRowSwapped(int row) const;
    // -1 when the point has no row.
    int GetRowOfControlPoint(int point) const;
    // Images that are an end of some point, whatever the filter.
    const std::set<int>& GetImagesWithPoints() const { return m_ImagesWithPoints; }
    // The other ends of the points of the first filter image.
    const std::set<int>& GetPartnerImages() const { return m_PartnerImages; }

    // Moves one end (in the row's orientation) of the row's point; its distance becomes -1.
    // The project then sends structure event 8, through which the row follows.
    void SetControlPointPosition(int row, int end, int x, int y);

    void AddListener(void* object, TorxModelCallback callback);
    // Removes every equal pair.
    void RemoveListener(void* object, TorxModelCallback callback);

private:
    static void OnProjectEvent(void* object, int event, int a, int b);
    bool PassesTypeFilter(int type) const;
    void CheckRow(int row) const;
    TorxControlPoint Oriented(const TorxControlPoint& point, bool swapped) const;

    std::set<int> m_ImagesWithPoints;
    std::set<int> m_PartnerImages;
    TorxProject* m_Project;
    int m_FilterImage1 = -1;
    int m_FilterImage2 = -1;
    int m_FilterType = -2;
    std::vector<int> m_Rows;
    std::vector<int> m_RowOfPoint;
    std::vector<int> m_PairOrdinals;
    std::vector<bool> m_RowSwapped;
    std::vector<TorxControlPoint> m_RowRecords;
    TorxModelListeners m_Listeners;
};
