// Random sequences of list operations against a plain model: every control point stays on
// the two files it joined, and the colour reference on its image.
#include "ProjectTestSupport.h"

#include "TbqPaths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <set>

namespace
{
// A point of the model: its two files by name, its coordinates and its identity (kept in
// the project point's distance, which no list operation touches).
struct ModelPoint
{
    // The ends are kept as file names and not as list positions. Reordering the images then needs
    // no change to the model's points, while the project, which stores positions, has to renumber
    // its own.
    std::string file1, file2;
    int x1, y1, x2, y2;
    double id;
};

struct ModelImage
{
    std::string file;
    // The size bounds the random point coordinates and serves as the old size when an image is
    // resized.
    int width, height;
};

// The expected state in its simplest form: both vectors keep the project's order, so they can be
// compared element by element.
class ListModel
{
public:
    std::vector<ModelImage> images;
    std::vector<ModelPoint> points;
    // Empty while the reference names no image the model can follow.
    std::string reference;

    int IndexOf(const std::string& file) const
    {
        for (size_t i = 0; i < images.size(); ++i)
            if (images[i].file == file)
                return static_cast<int>(i);
        return -1;
    }
};

std::string FileOf(const TorxImage& image)
{
    return image.fileName.Get().utf8_string();
}

// Scales the centre of a pixel and rounds down. Going from width 10 to 5, x = 3 gives 3.5 * 5 / 10
// = 1.75, so 1. A coordinate inside the old size stays inside the new one. Without a usable old
// size the coordinate is returned unchanged.
int Rescale(int x, int newSize, int oldSize)
{
    if (oldSize <= 0)
        return x;
    return static_cast<int>(std::floor((static_cast<long double>(x) + 0.5L) * newSize / oldSize));
}

// Sizes are compared before elements, because the loops index both sides by the model's length. A
// failed ASSERT leaves just this function, so the caller has to ask for a fatal failure itself.
void ExpectSame(const TorxProject& p, const ListModel& m, int step)
{
    ASSERT_EQ(p.images.size(), m.images.size()) << "step " << step;
    for (size_t i = 0; i < m.images.size(); ++i)
    {
        ASSERT_EQ(FileOf(*p.images[i]), m.images[i].file) << "step " << step;
        ASSERT_EQ(p.images[i]->width, m.images[i].width) << "step " << step;
    }
    ASSERT_EQ(p.controlPoints.size(), m.points.size()) << "step " << step;
    for (size_t k = 0; k < m.points.size(); ++k)
    {
        const TorxControlPoint& point = *p.controlPoints[k];
        const ModelPoint& expected = m.points[k];
        ASSERT_EQ(point.distance, expected.id) << "step " << step;
        // at() throws on a position outside the image list, so a stale image number in a point
        // shows up as an error instead of a read past the end.
        ASSERT_EQ(FileOf(*p.images.at(point.image1)), expected.file1) << "step " << step;
        ASSERT_EQ(FileOf(*p.images.at(point.image2)), expected.file2) << "step " << step;
        ASSERT_EQ(std::tie(point.x1, point.y1, point.x2, point.y2),
                  std::tie(expected.x1, expected.y1, expected.x2, expected.y2))
            << "step " << step;
    }
    if (m.reference.empty())
        return;
    ASSERT_EQ(FileOf(*p.images.at(p.colorReferenceImage)), m.reference) << "step " << step;
}

class ListOperations : public testing::TestWithParam<unsigned>
{
};

TEST_P(ListOperations, KeepPointsOnTheirFilesAndTheReferenceOnItsImage)
{
    // The seed is the test parameter, so a failing run can be repeated with the same standard
    // library. The distribution's algorithm is left to the library, so another one may produce
    // different steps.
    std::mt19937 random(GetParam());
    // Both bounds are included, hence n - 1 when choosing an element and n when choosing a place
    // to insert.
    const auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    TorxProject p(false);
    ListModel m;
    int nextName = 0;
    double nextId = 1;
    // After a removal of the referenced image the model adopts whatever the project names.
    const auto adoptReference = [&] {
        // Uses the project's position in the model's list, so it may run only after the model has
        // made the same insertion or removal.
        if (m.reference.empty() && p.colorReferenceImage >= 0 && p.colorReferenceImage < static_cast<int>(m.images.size()))
            m.reference = m.images[p.colorReferenceImage].file;
    };

    for (int step = 0; step < 400; ++step)
    {
        const int n = static_cast<int>(m.images.size());
        // Fewer than two images force an insertion, so the other operations have something to work
        // on. The values 7 and 8 both reach the default branch, which makes adding a point twice
        // as likely as any other operation.
        const int operation = n < 2 ? 0 : pick(0, 8);
        switch (operation)
        {
        case 0: // insert
        {
            const int index = pick(0, n);
            // The random prefix makes the name order differ from the insertion order, which gives
            // sorting some work. The counter keeps names unique, which the model needs because it
            // identifies images by file.
            const std::string file = "/set/" + std::to_string(pick(0, 1 << 20)) + "_" + std::to_string(nextName++) + ".tif";
            TorxImage* image = p.InsertImage(index);
            image->fileName.Set(wxString::FromUTF8(file));
            image->width = pick(1, 5000);
            image->height = pick(1, 5000);
            m.images.insert(m.images.begin() + index, {file, image->width, image->height});
            adoptReference();
            break;
        }
        case 1: // remove
        {
            const int index = pick(0, n - 1);
            const std::string file = m.images[index].file;
            p.RemoveImage(index);
            m.images.erase(m.images.begin() + index);
            // A point goes when either of its ends was on the removed image.
            std::erase_if(m.points, [&](const ModelPoint& q) { return q.file1 == file || q.file2 == file; });
            if (m.reference == file)
                m.reference.clear();
            adoptReference();
            break;
        }
        case 2: // swap
        {
            // Both picks may be the same image, so swapping an image with itself is covered too.
            const int a = pick(0, n - 1), b = pick(0, n - 1);
            p.SwapImages(a, b);
            std::swap(m.images[a], m.images[b]);
            break;
        }
        case 3:
            p.ReverseImageOrder();
            std::reverse(m.images.begin(), m.images.end());
            break;
        case 4:
            p.SortImagesByFileName();
            std::stable_sort(m.images.begin(), m.images.end(), [](const ModelImage& a, const ModelImage& b) {
                return ExtractFileName(wxString::FromUTF8(a.file)).compare(ExtractFileName(wxString::FromUTF8(b.file))) < 0;
            });
            break;
        case 5: // resize
        {
            const int index = pick(0, n - 1);
            const bool rescale = pick(0, 1) != 0;
            ModelImage& image = m.images[index];
            const int width = pick(1, 5000), height = pick(1, 5000);
            p.ResizeImage(index, width, height, rescale);
            // Runs from the back so that erasing a point does not move those still to be visited.
            for (size_t k = m.points.size(); k-- > 0;)
            {
                ModelPoint& q = m.points[k];
                const std::pair<int*, int*> ends[] = {{&q.x1, &q.y1}, {&q.x2, &q.y2}};
                // A point may have both ends on the same image, so each end is tested on its own.
                const bool onImage[] = {q.file1 == image.file, q.file2 == image.file};
                for (int end = 0; end < 2; ++end)
                {
                    if (!onImage[end])
                        continue;
                    auto [x, y] = ends[end];
                    if (rescale)
                    {
                        *x = Rescale(*x, width, image.width);
                        *y = Rescale(*y, height, image.height);
                    }
                    else if (*x >= width || *y >= height)
                    {
                        // q and the pointers into it are no longer valid for this point after the
                        // erase, so the second end must not be looked at.
                        m.points.erase(m.points.begin() + static_cast<std::ptrdiff_t>(k));
                        break;
                    }
                }
            }
            // Set after the loop, because Rescale() needs the old size for all points.
            image.width = width;
            image.height = height;
            break;
        }
        case 6: // remove some points
        {
            // The set drops repeated picks and keeps the positions sorted. With no points it stays
            // empty, and the project is called with an empty set.
            std::set<int> indices;
            const int count = static_cast<int>(m.points.size());
            for (int k = 0; k < count && k < 3; ++k)
                indices.insert(pick(0, count - 1));
            p.RemoveControlPoints(indices);
            // Erasing from the highest position down keeps the remaining ones valid.
            for (auto index = indices.rbegin(); index != indices.rend(); ++index)
                m.points.erase(m.points.begin() + *index);
            break;
        }
        default: // add a point
        {
            const int a = pick(0, n - 1), b = pick(0, n - 1);
            const ModelPoint q{m.images[a].file, m.images[b].file, pick(0, m.images[a].width - 1),
                               pick(0, m.images[a].height - 1), pick(0, m.images[b].width - 1),
                               pick(0, m.images[b].height - 1), nextId++};
            TorxControlPoint point = MakePoint(a, b, q.x1, q.y1, q.x2, q.y2);
            point.distance = q.id;
            const int index = pick(0, static_cast<int>(m.points.size()));
            p.InsertControlPoint(index, &point);
            m.points.insert(m.points.begin() + index, q);
            break;
        }
        }
        ExpectSame(p, m, step);
        // Stops at the first difference; later steps would just repeat it.
        if (HasFatalFailure())
            return;
    }
}

INSTANTIATE_TEST_SUITE_P(Starts, ListOperations, testing::Values(1u, 2u, 3u, 20240611u));
}
