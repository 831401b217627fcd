// What the tests of the data unit's editing commands share: the rowA project in the data
// unit, the project's text for before-and-after comparisons and the undo history's labels.
#pragma once

#include "DataUnitTestSupport.h"
#include "TbqMessageBoxes.h"
#include "TbqTextEncoding.h"
#include "TestPaths.h"
#include "TorxProject.h"
#include "TorxProjectFile.h"

#include <deque>
#include <optional>
#include <string>
#include <vector>

inline std::string RowAProjectFile()
{
    return std::string(ORVEX_SOURCE_DIR) + "/examples/rowA/rowA.orp";
}

// The rowA project read into the project, which must be empty.
inline void ReadRowAProject(TorxProject& project)
{
    const wxString path = wxString::FromUTF8(RowAProjectFile());
    ReadProjectFile(ReadTextFileLines(path), kProjectFile, project, true, false, path);
}

// The data unit's project becomes rowA with a history of one entry.
inline void LoadRowA(TorxDataUnit& unit)
{
    ReadRowAProject(unit.GetProject());
    unit.GetUndoHandler().Clear(true);
}

// Two 1200 x 900 images joined by one normal control point, not optimised.
inline void MakeTwoImagesWithOnePoint(TorxProject& project)
{
    project.ClearImagesAndControlPoints();
    for (int i = 0; i < 2; ++i)
    {
        TorxImage& image = *project.AppendImage();
        image.fileName.Set(wxString::Format("image%d.jpg", i));
        image.width = 1200;
        image.height = 900;
    }
    TorxControlPoint point;
    point.image2 = 1;
    point.x1 = 1000;
    point.x2 = 200;
    project.AddControlPoint(&point);
    project.hasBeenOptimized = false;
}

inline std::string ProjectText(TorxProject& project)
{
    return WriteProjectFile(project, kProjectFile, "").utf8_string();
}

// The label of the step an undo would take back; empty when there is none.
inline std::string LastUndoLabel(TbqUndoHandler& undo)
{
    wxString undoText, redoText;
    bool undoEnabled = false, redoEnabled = false;
    undo.GetMenuTexts(undoText, undoEnabled, redoText, redoEnabled);
    return undoEnabled ? undoText.AfterFirst(' ').utf8_string() : std::string();
}

// count abort checks (from 1) spread evenly from the first to the last of a run's steps.
inline std::vector<int> AbortPoints(int steps, int count)
{
    std::vector<int> points;
    for (int k = 0; k < count; ++k)
        points.push_back(1 + k * (steps - 1) / (count - 1));
    return points;
}

// Answers questions from a script (Cancel once it is used up), accepts or rejects optimiser
// results and hands jobs its progress object; installed for its lifetime.
class CommandPresenter : public TbqMessagePresenter
{
public:
    struct Answer
    {
        int id;
        bool tick = false;
    };

    explicit CommandPresenter(std::deque<Answer> script = {}) : answers(std::move(script))
    {
        m_Previous = SetMessagePresenter(this);
    }
    ~CommandPresenter() override { SetMessagePresenter(m_Previous); }
    CommandPresenter(const CommandPresenter&) = delete;
    CommandPresenter& operator=(const CommandPresenter&) = delete;

    int Present(const wxString& message, int icon, bool, const std::vector<TbqMessageButton>& buttons) override
    {
        bool ignored = false;
        return PresentWithCheckBox(message, icon, buttons, wxString(), ignored);
    }
    int PresentWithCheckBox(const wxString& message, int, const std::vector<TbqMessageButton>& buttons,
                            const wxString& label, bool& checked) override
    {
        asked.push_back(message.utf8_string());
        shownButtons.push_back(buttons);
        labels.push_back(label.utf8_string());
        const Answer answer = answers.empty() ? Answer{wxID_CANCEL} : answers.front();
        if (!answers.empty())
            answers.pop_front();
        checked = answer.tick;
        return answer.id;
    }
    bool ShowOptimizerResultsDialog(wxWindow*, TorxProject&, bool) override
    {
        ++resultsShown;
        return acceptResults;
    }
    TvkMultiLevelProgress* GetJobProgress() override { return jobProgress; }
    // What the camera dialog was shown: the values it starts from, the fisheye limits and the camera.
    struct ExifShown
    {
        double aspect, focalLength, sensorDiagonal, focalMultiplier;
        bool fisheye;
        int maxFocalLength;
        double maxMultiplier;
        int maxEquivFocalLength;
        std::string make, model;
    };
    // What the user leaves in the camera dialog; nothing for Cancel.
    struct ExifReply
    {
        double focalLength, sensorDiagonal, focalMultiplier;
        bool fisheye;
    };

    // The camera dialog takes the next reply (Cancel for none, or once they are used up) and
    // records what it was shown, its camera also as "make/model".
    bool ShowExifDialog(wxWindow*, double aspect, double& focalLength, double& sensorDiagonal,
                        double& focalMultiplier, bool& fisheye, int maxFocalLength, double maxMultiplier,
                        int maxEquivFocalLength, const wxString& make, const wxString& model) override
    {
        exifShown.push_back({aspect, focalLength, sensorDiagonal, focalMultiplier, fisheye, maxFocalLength,
                             maxMultiplier, maxEquivFocalLength, make.utf8_string(), model.utf8_string()});
        exifCameras.push_back(exifShown.back().make + "/" + exifShown.back().model);
        const std::optional<ExifReply> reply = exifReplies.empty() ? std::nullopt : exifReplies.front();
        if (!exifReplies.empty())
            exifReplies.pop_front();
        if (!reply)
            return false;
        focalLength = reply->focalLength;
        sensorDiagonal = reply->sensorDiagonal;
        focalMultiplier = reply->focalMultiplier;
        fisheye = reply->fisheye;
        return true;
    }

    std::deque<Answer> answers;
    std::deque<std::optional<ExifReply>> exifReplies;
    std::vector<ExifShown> exifShown;
    std::vector<std::string> exifCameras;
    std::vector<std::string> asked;
    std::vector<std::vector<TbqMessageButton>> shownButtons;
    std::vector<std::string> labels;
    int resultsShown = 0;
    bool acceptResults = true;
    TvkMultiLevelProgress* jobProgress = nullptr;

private:
    TbqMessagePresenter* m_Previous = nullptr;
};
