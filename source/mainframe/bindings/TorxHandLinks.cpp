// The hand-made links of the main window's pages.
#include "TorxHandLinks.h"

#include "TbqodCheckBoxLink.h"
#include "TbqodRadioButtonLink.h"
#include "TbqodSliderLink.h"
#include "TbqodStaticTextLink.h"
#include "TbqodTextCtrlLink.h"
#include "TorxCropLinkCallbacks.h"
#include "TorxDataUnit.h"
#include "TorxLensLinkCallbacks.h"
#include "TorxOutputLinkCallbacks.h"
#include "TorxProject.h"
#include "TorxWhiteBalance.h"

#include <wx/checkbox.h>
#include <wx/radiobut.h>
#include <wx/slider.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <initializer_list>
#include <utility>
#include <vector>

namespace
{
// The white-balance sliders move in steps of 0.02 stops, the exposure slider in 0.1.
constexpr double kWhiteBalanceScale = 0.02;
constexpr double kExposureScale = 0.1;
constexpr int kTheoreticalHfovTextId = 10721;
// 10056, 10057 and 10058 are the assistant's texts for focal length, multiplier and lens field of
// view, linked in CreateLensLinks.
constexpr std::initializer_list<int> kShownWhileDisabled{10594, 10055, 10056, 10057, 10058};

// Carries what the link-making functions share: the list, the parent window, the data unit and its
// project. A helper finds the control by id, builds the link and passes it to Add, which finishes
// it and puts it in the list. It holds references, so it is meant to live no longer than the call
// that creates the links.
class HandLinkMaker
{
public:
    HandLinkMaker(TbqodControlLinkList& links, wxWindow& parent, TorxDataUnit& dataUnit)
        : m_Links(links), m_Parent(parent), m_DataUnit(dataUnit), m_Project(dataUnit.GetProject())
    {
    }

    template <class Control>
    Control* Find(int id) const
    {
        // The cast gives null both for an id without a window and for a control of another class,
        // so callers need one test for the two cases.
        return dynamic_cast<Control*>(m_Parent.FindWindow(id));
    }

    // Adds the link with the undo handler and the watched fields; null adds nothing.
    TbqodControlLink* Add(TbqodControlLink* link, const std::vector<const void*>& watched = {})
    {
        if (!link)
            return nullptr;
        // Fields are watched by address, so these must be members of the same project the link
        // works on.
        for (const void* field : watched)
            link->AddWatchedField(field);
        link->SetUndoHandler(&m_DataUnit.GetUndoHandler());
        AddControlLink(m_Links, link);
        return link;
    }

    // The three sliders share one pair of callbacks, and component travels as the user value that
    // tells them apart. At a scale of 0.02, position 50 stands for 1 stop.
    TbqodControlLink* WhiteBalanceSlider(int id, int component)
    {
        auto* slider = Find<wxSlider>(id);
        if (!slider)
            return nullptr;
        auto* link = new TbqodSliderLink(slider, &m_Project, GetWhiteBalanceComponent, SetWhiteBalanceComponent,
                                         nullptr, component);
        link->SetScale(kWhiteBalanceScale);
        return Add(link, WhiteBalanceFields());
    }

    // The callback types are template parameters because the texts use values of different types,
    // such as the int of the crop edges and the double of the lens values.
    template <class Getter, class Setter>
    TbqodTextCtrlLink* Text(int id, Getter getter, Setter setter, void* userData, int userValue,
                            const std::vector<const void*>& watched = {})
    {
        auto* text = Find<wxTextCtrl>(id);
        if (!text)
            return nullptr;
        auto* link = new TbqodTextCtrlLink(text, &m_Project, getter, setter, userData, userValue);
        // Add returns the pointer it was given, so the cast merely restores the type known above.
        return static_cast<TbqodTextCtrlLink*>(Add(link, watched));
    }

    // All three components are linked to both fields, so a change to either one concerns all of
    // their controls.
    std::vector<const void*> WhiteBalanceFields() const
    {
        return {&m_Project.wbExposure[0], &m_Project.wbExposure[1]};
    }

    TorxProject& Project() { return m_Project; }
    TorxDataUnit& DataUnit() { return m_DataUnit; }
    TbqodControlLinkList& Links() { return m_Links; }

private:
    TbqodControlLinkList& m_Links;
    wxWindow& m_Parent;
    TorxDataUnit& m_DataUnit;
    TorxProject& m_Project;
};

// Accepts null so that it can wrap a call of Text directly, even when the control is missing.
void SetTransferWhileTyping(TbqodTextCtrlLink* link, bool transfer)
{
    if (link)
        link->SetTransferWhileTyping(transfer);
}

void CreateExposureLinks(HandLinkMaker& make)
{
    TorxProject& p = make.Project();
    // This slider works on the field itself, without callbacks, and gets its scale from the
    // constructor.
    if (auto* slider = make.Find<wxSlider>(10583))
        make.Add(new TbqodSliderLink(slider, &p, &p.wbExposure[2], kWhiteBalanceScale));
    if (auto* slider = make.Find<wxSlider>(kPreviewExposureSliderId))
        make.Add(new TbqodSliderLink(slider, &p, &p.hdrSettings.displayExposure, kExposureScale));
    // The exposure text only shows what the slider sets: it adds no undo steps.
    if (auto* text = make.Find<wxStaticText>(kPreviewExposureTextId))
    {
        // The link has a getter and no field of its own, so the field it depends on must be named
        // as watched. It goes into the list directly, because Add would give it the undo handler.
        auto* link = new TbqodStaticTextLink(text, &p, GetPreviewExposureText, nullptr, 0);
        link->AddWatchedField(&p.hdrSettings.displayExposure);
        AddControlLink(make.Links(), link);
    }
    int value = 0;
    for (int id : {10601, 10602})
    {
        if (auto* radio = make.Find<wxRadioButton>(id))
            make.Add(new TbqodRadioButtonLink(radio, &p, &p.hdrSettings.method, value));
        // Counted outside the test for the control, so 10602 keeps the value 1 even if 10601 is
        // missing.
        ++value;
    }
}

void CreateOutputFileLinks(HandLinkMaker& make)
{
    TorxProject& p = make.Project();
    // The output callbacks get the data unit as user data, beside the project that the links pass
    // as object.
    void* dataUnit = &make.DataUnit();
    if (auto* check = make.Find<wxCheckBox>(10650))
        make.Add(new TbqodCheckBoxLink(check, &p, GetUseDefaultOutputValue, SetUseDefaultOutputValue, dataUnit, 0),
                 {&p.outputSettings.outputFile});
    // A name is taken whole: its beginnings are no names of the user's.
    SetTransferWhileTyping(make.Text(10174, GetOutputFileValue, SetOutputFileValue, dataUnit, 0), false);
    // An own name typed over the default gives the default up at the first key, so that the
    // use-default box never stands ticked beside it: a click meant to untick it would come after
    // leaving the text had stored the name and unticked it, and tick it again.
    if (auto* text = make.Find<wxTextCtrl>(10174))
        text->Bind(wxEVT_TEXT, [&p, dataUnit](wxCommandEvent& event) {
            // Skip lets the other handlers of this text event run as well, the link's among them.
            event.Skip();
            LeaveDefaultOutput(dataUnit, &p);
        });
}

void CreateCropLinks(HandLinkMaker& make, int& cropImage)
{
    // The id doubles as the user value that picks the edge, and the address of cropImage is passed
    // so that the index is read at each call. Storing while typing would damage the opposite edge:
    // with left at 100, typing 500 for the right edge would first store 5 and push left to 4,
    // where it would stay.
    for (int id : {kCropLeftTextId, kCropTopTextId, kCropRightTextId, kCropBottomTextId})
        SetTransferWhileTyping(make.Text(id, GetCropField, SetCropField, &cropImage, id), false);
    if (auto* check = make.Find<wxCheckBox>(kOwnCropCheckId))
        make.Add(new TbqodCheckBoxLink(check, &make.Project(), GetCropField, SetCropField, &cropImage,
                                       kOwnCropCheckId));
}

void CreateLensLinks(HandLinkMaker& make)
{
    TorxProject& p = make.Project();
    // Focal length and multiplier texts watch all three fields, so a change made through one of
    // them or through the field of view reaches the others.
    const std::vector<const void*> lens{&p.lens.hfov, &p.lens.lensType, &p.lens.focalLengthMultiplier};
    // The assistant's texts store while typing, the lens page's only when left.
    SetTransferWhileTyping(make.Text(10056, GetFocalLengthValue, SetFocalLengthValue, nullptr, 0, lens), true);
    SetTransferWhileTyping(make.Text(10088, GetFocalLengthValue, SetFocalLengthValue, nullptr, 0, lens), false);
    // The id is passed again as the user value; the callbacks treat kPanoramaVfovTextId as
    // vertical and other values as horizontal.
    make.Text(10125, GetPanoramaFovValue, SetPanoramaFieldOfView, nullptr, 10125, {&p.outputSettings.hfov});
    make.Text(kPanoramaVfovTextId, GetPanoramaFovValue, SetPanoramaFieldOfView, nullptr, kPanoramaVfovTextId,
              {&p.outputSettings.vfov});
    for (auto [id, typing] : {std::pair{10057, true}, std::pair{10089, false}})
    {
        TbqodTextCtrlLink* link =
            make.Text(id, GetFocalLengthMultiplierValue, SetFocalLengthMultiplierValue, nullptr, 0, lens);
        SetTransferWhileTyping(link, typing);
        // The minimum has to be set on the link, because SetFocalLengthMultiplierValue passes on
        // whatever value it gets and reports success.
        if (link)
            link->SetMinimum(0, false);
    }
    // Both texts share the range check in SetLensFieldOfView, which refuses a value with a
    // message.
    for (int id : {10058, 10090})
        make.Text(id, GetLensHfovValue, SetLensFieldOfView, nullptr, 0, {&p.lens.hfov});
}
} // namespace

void CreateHandLinks(TbqodControlLinkList& links, wxWindow& parent, TorxDataUnit& dataUnit, int& cropImage)
{
    HandLinkMaker make(links, parent, dataUnit);
    // Red, green and blue: the component is the position in each list.
    constexpr int sliders[] = {10579, 10200, 10203};
    constexpr int texts[] = {10581, 10596, 10597};
    // Two loops instead of one keep the three sliders ahead of the three texts, which is part of
    // the promised order of the list.
    for (int component = 0; component < 3; ++component)
        make.WhiteBalanceSlider(sliders[component], component);
    for (int component = 0; component < 3; ++component)
        make.Text(texts[component], GetWhiteBalanceComponent, SetWhiteBalanceComponent, nullptr, component,
                  make.WhiteBalanceFields());
    CreateExposureLinks(make);
    CreateOutputFileLinks(make);
    CreateCropLinks(make, cropImage);
    CreateLensLinks(make);
}

// Works on finished links found by control id, so it must be called after they are in the list. An
// id without a link is passed over.
void FinishLinkSettings(const TbqodControlLinkList& links)
{
    for (int id : kShownWhileDisabled)
    {
        if (TbqodControlLink* link = FindControlLinkById(links, id))
            link->SetShowWhenDisabled(true);
    }
    if (TbqodControlLink* link = FindControlLinkById(links, kTheoreticalHfovTextId))
        link->SetBlankValue(-1);
}
