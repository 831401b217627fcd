// Helpers of the project-operation tests: projects with named images and points, and a
// listener that records structure events.
#pragma once

#include "RecordTestSupport.h"
#include "TorxProject.h"

#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

struct StructureEvent
{
    int event, a, b;
    bool operator==(const StructureEvent&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const StructureEvent& e)
{
    return out << "(" << e.event << "," << e.a << "," << e.b << ")";
}

using StructureEvents = std::vector<StructureEvent>;

// Records the structure events of a project; event 4 (image field changed) only when asked.
class EventRecorder
{
public:
    explicit EventRecorder(TorxProject& project, bool withFieldEvents = false)
        : m_Project(project), m_WithFieldEvents(withFieldEvents)
    {
        project.AddStructureListener(this, &EventRecorder::OnEvent);
    }
    ~EventRecorder() { m_Project.RemoveStructureListener(this, &EventRecorder::OnEvent); }
    EventRecorder(const EventRecorder&) = delete;
    EventRecorder& operator=(const EventRecorder&) = delete;

    StructureEvents events;

private:
    static void OnEvent(void* self, int event, int a, int b)
    {
        auto* recorder = static_cast<EventRecorder*>(self);
        if (event != 4 || recorder->m_WithFieldEvents)
            recorder->events.push_back({event, a, b});
    }

    TorxProject& m_Project;
    bool m_WithFieldEvents;
};

// Appends count images named "/photos/<prefix><index>.jpg", 4000 x 3000 each.
inline void AddImages(TorxProject& project, int count, const char* prefix = "img")
{
    for (int i = 0; i < count; ++i)
    {
        const int index = static_cast<int>(project.images.size());
        TorxImage* image = project.AppendImage();
        image->fileName.Set(wxString::Format("/photos/%s%d.jpg", prefix, index));
        image->width = 4000;
        image->height = 3000;
    }
}

inline TorxControlPoint MakePoint(int image1, int image2, int x1 = 10, int y1 = 20, int x2 = 30, int y2 = 40,
                                  int type = 0)
{
    TorxControlPoint point;
    point.image1 = image1;
    point.image2 = image2;
    point.x1 = x1;
    point.y1 = y1;
    point.x2 = x2;
    point.y2 = y2;
    point.type = type;
    return point;
}

inline TorxControlPoint* AddPoint(TorxProject& project, const TorxControlPoint& point)
{
    return project.AddControlPoint(&point);
}

inline std::vector<std::pair<int, int>> PointImages(const TorxProject& project)
{
    std::vector<std::pair<int, int>> pairs;
    for (const auto& point : project.controlPoints)
        pairs.emplace_back(point->image1, point->image2);
    return pairs;
}

inline std::vector<bool> LinkFlags(const TorxProject& project)
{
    std::vector<bool> links;
    for (const auto& image : project.images)
        links.push_back(image->linkToPrevious);
    return links;
}

// What the list operations may change: the images (by record and name, size and link), the
// control points and the colour reference.
struct ListState
{
    std::vector<std::tuple<const TorxImage*, std::string, int, int, bool>> images;
    std::vector<TorxControlPoint> points;
    int colorReferenceImage;

    explicit ListState(const TorxProject& project) : colorReferenceImage(project.colorReferenceImage)
    {
        for (const auto& image : project.images)
            images.emplace_back(image.get(), image->fileName.Get().utf8_string(), image->width, image->height,
                                image->linkToPrevious);
        for (const auto& point : project.controlPoints)
            points.push_back(*point);
    }
    bool operator==(const ListState&) const = default;
};

// How many events 4 name each image.
inline std::map<int, int> FieldEventsPerImage(const StructureEvents& events)
{
    std::map<int, int> counts;
    for (const StructureEvent& e : events)
        if (e.event == 4)
            ++counts[e.a];
    return counts;
}

// An equirectangular output of hfov x vfov degrees and width x height pixels, set plainly.
inline void SetEquirectangularOutput(TorxProject& p, double hfov, double vfov, int width, int height)
{
    p.outputSettings.projection = 2;
    p.outputSettings.hfov = hfov;
    p.outputSettings.vfov = vfov;
    p.outputWidth = width;
    p.outputHeight = height;
}

// A rectilinear image of the size and horizontal field of view.
inline TorxImage& AppendImageOfSize(TorxProject& p, double hfov, int width, int height)
{
    TorxImage& image = *p.AppendImage();
    image.lens.hfov = hfov;
    image.width = width;
    image.height = height;
    return image;
}
