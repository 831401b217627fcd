// The operations on a project's control-point list, its linked image groups and the
// groups of images joined by control points.
#include "TorxProject.h"

#include "TorxCountMatrix.h"
#include "TvkException.h"
#include "TvkTranslation.h"

#include <set>

namespace
{
// The message is UTF-8 source text that also serves as the key TranslateText looks up, so
// rewording one here loses its translation.
[[noreturn]] void ThrowIndexError(const char* message)
{
    throw TvkException(TranslateText(wxString::FromUTF8(message)));
}

// A link between neighbours weighs as much as four control points.
constexpr int kLinkWeight = 4;
}

bool TorxProject::IsControlPointIndex(int index) const
{
    return index >= 0 && index < static_cast<int>(controlPoints.size());
}

// A null source gives a default point. The list owns the new point; the returned pointer is valid
// until that point is removed.
TorxControlPoint* TorxProject::InsertControlPoint(int index, const TorxControlPoint* source)
{
    TorxControlPoint* point = nullptr;
    {
        TbqUpdateLocker update(this);
        // An index equal to the size is valid and appends, which is how AddControlPoint uses this
        // method.
        if (index < 0 || index > static_cast<int>(controlPoints.size()))
            ThrowIndexError("企图插入控制点在非法位置");
        auto created = std::make_unique<TorxControlPoint>();
        if (source)
            *created = *source;
        point = created.get();
        controlPoints.insert(controlPoints.begin() + index, std::move(created));
    }
    // Sent after this method's own lock is released, and not at all when the index was refused,
    // since the throw leaves first.
    NotifyStructureChanged(6, index, 0);
    return point;
}

TorxControlPoint* TorxProject::AddControlPoint(const TorxControlPoint* source)
{
    return InsertControlPoint(static_cast<int>(controlPoints.size()), source);
}

void TorxProject::RemoveControlPoint(int index)
{
    {
        TbqUpdateLocker update(this);
        if (!IsControlPointIndex(index))
            ThrowIndexError("企图移除控制点在非法位置");
        controlPoints.erase(controlPoints.begin() + index);
    }
    NotifyStructureChanged(5, index, 0);
}

void TorxProject::RemoveControlPoints(const std::set<int>& indices)
{
    if (indices.empty())
        return;
    // A single removal goes through RemoveControlPoint so that its event carries the index; a
    // removal of several reports -1 instead.
    if (indices.size() == 1)
    {
        RemoveControlPoint(*indices.begin());
        return;
    }
    {
        TbqUpdateLocker update(this);
        // The whole set is checked first, so a bad index removes nothing.
        for (int index : indices)
            if (!IsControlPointIndex(index))
                ThrowIndexError("企图移除控制点在非法位置");
        // Highest index first, because each erase shifts the points behind it. For {2, 5}, erasing
        // 2 first would move point 5 to position 4 and the second erase would hit the wrong one.
        for (auto index = indices.rbegin(); index != indices.rend(); ++index)
            controlPoints.erase(controlPoints.begin() + *index);
    }
    NotifyStructureChanged(5, -1, 0);
}

void TorxProject::RemoveAllControlPoints()
{
    {
        TbqUpdateLocker update(this);
        controlPoints.clear();
    }
    NotifyStructureChanged(5, -1, 0);
}

// Only type 0 points can be morph points. Mode 1 then takes them all, mode 2 none, and any other
// mode follows the point's own flag.
bool TorxProject::IsMorphControlPoint(int index)
{
    TbqReadLocker read(this);
    TVK_ASSERT(IsControlPointIndex(index));
    const TorxControlPoint& point = *controlPoints[index];
    if (point.type != 0)
        return false;
    if (morphMode == 1)
        return true;
    if (morphMode == 2)
        return false;
    return point.morph;
}

// The flag on image i ties it to image i - 1. With flags 0, 1, 1, 0, 1 for images 0 to 4, index 1
// gives first 0 and last 2. An index outside the list comes back as a group of itself.
void TorxProject::GetLinkedGroup(int index, int& first, int& last)
{
    TbqReadLocker read(this);
    first = last = index;
    if (!IsImageIndex(index))
        return;
    // The flag of image 0 is not read, since nothing precedes it.
    while (first > 0 && images[first]->linkToPrevious)
        --first;
    while (last + 1 < GetImageCount() && images[last + 1]->linkToPrevious)
        ++last;
}

bool TorxProject::IsInSameLinkedGroup(int first, int second)
{
    int groupFirst, groupLast;
    GetLinkedGroup(first, groupFirst, groupLast);
    return second >= groupFirst && second <= groupLast;
}

void TorxProject::LinkImagesInSetsOf(int n)
{
    TbqUpdateLocker update(this);
    // Sets of one image or fewer link nothing.
    const int setSize = n > 1 ? n : 1;
    // For sets of 3 the remainder is 0 at images 0, 3 and 6, which start the sets; the others link
    // back. With a set size of 1 the remainder is always 0, so existing links are cleared.
    for (int i = 0; i < GetImageCount(); ++i)
        images[i]->SetBool(&images[i]->linkToPrevious, i % setSize != 0);
}

void TorxProject::UnlinkAllImages()
{
    TbqUpdateLocker update(this);
    for (auto& image : images)
        image->SetBool(&image->linkToPrevious, false);
}

// Maps each image index to the first image of its linked group. Flags 0, 1, 1, 0, 1 give leaders
// 0, 0, 0, 3, 3.
void TorxProject::GetLinkGroupLeaders(std::map<int, int>& leaders)
{
    leaders.clear();
    TbqReadLocker read(this);
    int leader = 0;
    for (int i = 0; i < GetImageCount(); ++i)
    {
        if (i == 0 || !images[i]->linkToPrevious)
            leader = i;
        leaders[i] = leader;
    }
}

// GetControlPointCountMatrix uses these indices as matrix positions without further checks, so it
// calls this first.
void TorxProject::CheckControlPointImages()
{
    TbqReadLocker read(this);
    for (const auto& point : controlPoints)
        TVK_ASSERT(IsImageIndex(point->image1) && IsImageIndex(point->image2));
}

// Fills an n by n matrix, stored row by row, with the number of type 0 points between each two
// images. It stays symmetric because each pair is entered in both cells.
void TorxProject::GetControlPointCountMatrix(std::vector<int>& matrix)
{
    TbqReadLocker read(this);
    CheckControlPointImages();
    const size_t n = images.size();
    AllocateCountMatrix(matrix, n);
    if (n < 2)
        return;
    const auto cell = [&](size_t row, size_t column) -> int& { return matrix[row * n + column]; };
    for (const auto& point : controlPoints)
    {
        if (point->type != 0)
            continue;
        ++cell(point->image2, point->image1);
        // A point with both ends on one image counts once, on the diagonal.
        if (point->image1 != point->image2)
            ++cell(point->image1, point->image2);
    }
    for (size_t i = 1; i < n; ++i)
    {
        if (!images[i]->linkToPrevious)
            continue;
        // Added to the points already counted: linked neighbours sharing three points get 7. A
        // link alone is thus enough to join two images in FindConnectedImageGroups.
        cell(i, i - 1) += kLinkWeight;
        cell(i - 1, i) += kLinkWeight;
    }
}

// Splits images 0 to n - 1 into connected groups, listing members in the order they are reached.
// Connections 0-3 and 3-1 among four images give {0, 3, 1} and {2}.
void TorxProject::FindConnectedImageGroups(int n, const std::vector<int>& matrix,
                                           std::vector<std::vector<int>>& groups)
{
    groups.clear();
    if (n <= 0)
        return;
    TVK_ASSERT(matrix.size() >= static_cast<size_t>(n) * static_cast<size_t>(n));
    std::vector<bool> visited(n, false);
    // Unvisited images with a positive entry [j][v] for some visited v; the lowest is reached next.
    std::set<int> reachable;
    std::set<int> unvisited;
    for (int j = 0; j < n; ++j)
        unvisited.insert(j);
    // Moves v out of both sets and adds its unvisited neighbours, so reachable never holds a
    // visited image.
    const auto visit = [&](int v) {
        visited[v] = true;
        unvisited.erase(v);
        reachable.erase(v);
        for (int j = 0; j < n; ++j)
            if (!visited[j] && matrix[static_cast<size_t>(j) * n + v] > 0)
                reachable.insert(j);
    };
    while (!unvisited.empty())
    {
        // Nothing more connects to the current group, so the lowest image left starts a new one.
        // This branch also runs first, so groups.back() below has a group to refer to.
        if (reachable.empty())
        {
            const int lowest = *unvisited.begin();
            groups.push_back({lowest});
            visit(lowest);
            continue;
        }
        const int next = *reachable.begin();
        groups.back().push_back(next);
        visit(next);
    }
}

void TorxProject::GetConnectedImageGroups(std::vector<std::vector<int>>& groups)
{
    TbqReadLocker read(this);
    if (images.empty())
        return;
    std::vector<int> matrix;
    GetControlPointCountMatrix(matrix);
    FindConnectedImageGroups(GetImageCount(), matrix, groups);
}

bool TorxProject::HasDisconnectedImages()
{
    std::vector<std::vector<int>> groups;
    GetConnectedImageGroups(groups);
    // An empty project has no groups and a fully connected one has a single group; neither counts
    // as disconnected.
    return groups.size() > 1;
}
