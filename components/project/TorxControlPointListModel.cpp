// The project's control points as a filtered, oriented list.
#include "TorxControlPointListModel.h"

#include "TorxCountMatrix.h"
#include "TorxProject.h"
#include "TvkException.h"

#include <algorithm>
#include <utility>

// Keeps the control points that pass a filter as parallel per-row arrays, each row turned so that
// the chosen image is its first end. Rebuild fills these arrays and the map from point to row
// under the project's read lock, and tells the listeners after releasing it. A move is written to
// the project first; the project's event 8 then refreshes that single row between an
// about-to-change and a changed event.
void TorxModelListeners::Add(void* object, TorxModelCallback callback)
{
    m_Entries.push_back({object, callback});
}

void TorxModelListeners::Remove(void* object, TorxModelCallback callback)
{
    std::erase(m_Entries, Entry{object, callback});
}

void TorxModelListeners::Notify(int event, int a, int b) const
{
    // Iterating over a copy keeps the loop valid when a callback adds or removes listeners. One
    // added meanwhile is first called at the next event; one removed is still called in this
    // round.
    const std::vector<Entry> present = m_Entries;
    for (const Entry& entry : present)
        entry.callback(entry.object, event, a, b);
}

TorxControlPointListModel::TorxControlPointListModel(TorxProject* project) : m_Project(project)
{
    // The project holds this address from here on, so it must outlive the model, whose destructor
    // removes the same pair. The list stays empty until the first rebuild.
    m_Project->AddStructureListener(this, &TorxControlPointListModel::OnProjectEvent);
}

TorxControlPointListModel::~TorxControlPointListModel()
{
    m_Project->RemoveStructureListener(this, &TorxControlPointListModel::OnProjectEvent);
}

void TorxControlPointListModel::OnProjectEvent(void* object, int event, int a, int b)
{
    static_cast<TorxControlPointListModel*>(object)->OnProjectChanged(event, a, b);
}

void TorxControlPointListModel::SetFilter(int image1, int image2, int type)
{
    m_FilterImage1 = image1;
    m_FilterImage2 = image2;
    m_FilterType = type;
    Rebuild();
}

bool TorxControlPointListModel::PassesTypeFilter(int type) const
{
    switch (m_FilterType)
    {
    case -1:
        return true;
    case 0:
    case 1:
    case 2:
        return type == m_FilterType;
    case 3:
        return type >= 3;
    case 4:
        return type != 0;
    default:
        return m_FilterType >= 5;
    }
}

TorxControlPoint TorxControlPointListModel::Oriented(const TorxControlPoint& point, bool swapped) const
{
    TorxControlPoint record = point;
    if (swapped)
    {
        std::swap(record.image1, record.image2);
        std::swap(record.x1, record.x2);
        std::swap(record.y1, record.y2);
    }
    return record;
}

void TorxControlPointListModel::Rebuild()
{
    m_Rows.clear();
    m_RowSwapped.clear();
    m_PairOrdinals.clear();
    m_RowOfPoint.clear();
    m_RowRecords.clear();
    m_ImagesWithPoints.clear();
    m_PartnerImages.clear();
    {
        TbqReadLocker read(m_Project);
        // The image indices address the count matrix below without another check, so this call has
        // to come first.
        m_Project->CheckControlPointImages();
        const size_t n = m_Project->images.size();
        std::vector<int> pairCounts;
        AllocateCountMatrix(pairCounts, n);
        const auto& points = m_Project->controlPoints;
        m_RowOfPoint.assign(points.size(), -1);
        for (size_t p = 0; p < points.size(); ++p)
        {
            const TorxControlPoint& point = *points[p];
            const auto [low, high] = std::minmax(point.image1, point.image2);
            // Counted before the filter is applied, so a point's ordinal does not depend on what
            // is listed. With n = 4, points from image 3 to 1 and from 1 to 3 share cell 1 * 4 + 3
            // = 7.
            const int ordinal = pairCounts[static_cast<size_t>(low) * n + high]++;
            m_ImagesWithPoints.insert(point.image1);
            m_ImagesWithPoints.insert(point.image2);
            if (!PassesTypeFilter(point.type))
                continue;
            bool listed = false;
            bool swapped = false;
            if (m_FilterImage1 < 0)
            {
                // Without a first image the lower index becomes the first end, and the second
                // filter image is not consulted.
                listed = true;
                swapped = point.image2 < point.image1;
            }
            else if (m_FilterImage1 == point.image1)
            {
                // Inserted before the second filter image is compared, so choosing a partner does
                // not shrink the set of partners. A point with both ends in the chosen image takes
                // this branch and stays unswapped.
                m_PartnerImages.insert(point.image2);
                listed = m_FilterImage2 < 0 || m_FilterImage2 == point.image2;
            }
            else if (m_FilterImage1 == point.image2)
            {
                swapped = true;
                m_PartnerImages.insert(point.image1);
                listed = m_FilterImage2 < 0 || m_FilterImage2 == point.image1;
            }
            if (!listed)
                continue;
            // The size before the push is the index of the new row; the five arrays must be filled
            // together to stay in step.
            m_RowOfPoint[p] = static_cast<int>(m_Rows.size());
            m_Rows.push_back(static_cast<int>(p));
            m_RowSwapped.push_back(swapped);
            m_PairOrdinals.push_back(ordinal);
            m_RowRecords.push_back(Oriented(point, swapped));
        }
    }
    // Sent outside the lock's scope, when the arrays are complete, so listeners can query the
    // model and lock the project themselves.
    m_Listeners.Notify(0, -1, -1);
}

void TorxControlPointListModel::OnProjectChanged(int event, int a, int b)
{
    switch (event)
    {
    case 0:
    case 5:
    case 6:
    case 7:
        Rebuild();
        return;
    case 8:
    {
        const int row = GetRowOfControlPoint(a);
        if (row < 0)
            return;
        const bool swapped = m_RowSwapped[row];
        const int end = swapped ? 1 - b : b;
        // Goes out while the row record still holds the old values; the table model reads the old
        // distance from it.
        m_Listeners.Notify(1, row, end);
        {
            TbqReadLocker read(m_Project);
            TVK_ASSERT(a >= 0 && a < static_cast<int>(m_Project->controlPoints.size()));
            // The row keeps its orientation, and the filter is not applied again, since a move
            // changes neither images nor type.
            m_RowRecords[row] = Oriented(*m_Project->controlPoints[a], swapped);
        }
        m_Listeners.Notify(2, row, end);
        return;
    }
    default:
        return;
    }
}

void TorxControlPointListModel::CheckRow(int row) const
{
    TVK_ASSERT(row >= 0 && row < GetRowCount());
}

int TorxControlPointListModel::GetRowCount() const
{
    return static_cast<int>(m_Rows.size());
}

int TorxControlPointListModel::GetControlPointIndex(int row) const
{
    CheckRow(row);
    return m_Rows[row];
}

const TorxControlPoint& TorxControlPointListModel::GetRowRecord(int row) const
{
    CheckRow(row);
    return m_RowRecords[row];
}

int TorxControlPointListModel::GetPairOrdinal(int row) const
{
    CheckRow(row);
    return m_PairOrdinals[row];
}

bool TorxControlPointListModel::IsRowSwapped(int row) const
{
    CheckRow(row);
    return m_RowSwapped[row];
}

int TorxControlPointListModel::GetRowOfControlPoint(int point) const
{
    TVK_ASSERT(point >= 0);
    // A point added since the last rebuild has no row yet.
    return point < static_cast<int>(m_RowOfPoint.size()) ? m_RowOfPoint[point] : -1;
}

void TorxControlPointListModel::SetControlPointPosition(int row, int end, int x, int y)
{
    CheckRow(row);
    TVK_ASSERT(end == 0 || end == 1);
    const int point = m_Rows[row];
    // From here on end counts as the project stores it: end 0 of a swapped row is the stored x2,
    // y2.
    if (m_RowSwapped[row])
        end = 1 - end;
    {
        TbqUpdateLocker update(m_Project);
        TVK_ASSERT(point < static_cast<int>(m_Project->controlPoints.size()));
        TorxControlPoint& stored = *m_Project->controlPoints[point];
        if (end == 1)
        {
            stored.x2 = x;
            stored.y2 = y;
        }
        else
        {
            stored.x1 = x;
            stored.y1 = y;
        }
        // A moved point has no valid distance.
        stored.distance = -1.0;
    }
    // Sent after the update lock is released, because the handler takes the read lock. For a
    // swapped row, row end 0 is sent as 1, and OnProjectChanged turns it back to 0 for the
    // listeners.
    m_Project->NotifyStructureChanged(8, point, end);
}

void TorxControlPointListModel::AddListener(void* object, TorxModelCallback callback)
{
    m_Listeners.Add(object, callback);
}

void TorxControlPointListModel::RemoveListener(void* object, TorxModelCallback callback)
{
    m_Listeners.Remove(object, callback);
}
