// A presenter for the data unit's file dialogs and questions: answers each from its script
// (Cancel when the script is used up) and keeps every request; installed for its lifetime.
#pragma once

#include "TbqMessageBoxes.h"
#include "TbqUndoHandler.h"

#include <deque>
#include <optional>
#include <vector>

class ChooserPresenter : public TbqMessagePresenter
{
public:
    struct Question
    {
        wxString message;
        int icon;
        std::vector<TbqMessageButton> buttons;
        wxString checkBoxLabel;
    };
    struct Reply
    {
        int button;
        bool ticked = false;
    };

    ChooserPresenter() { m_Previous = SetMessagePresenter(this); }
    ~ChooserPresenter() override { SetMessagePresenter(m_Previous); }
    ChooserPresenter(const ChooserPresenter&) = delete;
    ChooserPresenter& operator=(const ChooserPresenter&) = delete;

    // One file dialog ending with OK with these paths in the folder.
    void Choose(std::vector<wxString> paths, const wxString& folder, int filterIndex = 0)
    {
        fileAnswers.push_back(TbqFileDialogAnswer{std::move(paths), folder, filterIndex});
    }

    int Present(const wxString& message, int icon, bool, const std::vector<TbqMessageButton>& buttons) override
    {
        questions.push_back({message, icon, buttons, wxString()});
        return Next().button;
    }

    int PresentWithCheckBox(const wxString& message, int icon, const std::vector<TbqMessageButton>& buttons,
                            const wxString& checkBoxLabel, bool& checked) override
    {
        questions.push_back({message, icon, buttons, checkBoxLabel});
        const Reply reply = Next();
        checked = reply.ticked;
        return reply.button;
    }

    bool PresentFileDialog(const TbqFileDialogRequest& request, TbqFileDialogAnswer& answer) override
    {
        requests.push_back(request);
        return TakeNext(fileAnswers, answer);
    }

    // Each folder dialog takes the next answer: a folder for OK, nothing for Cancel; Cancel
    // once they are used up.
    bool PresentFolderDialog(const TbqFolderDialogRequest& request, wxString& folder) override
    {
        folderRequests.push_back(request);
        return TakeNext(folderAnswers, folder);
    }

    std::deque<std::optional<TbqFileDialogAnswer>> fileAnswers;
    std::deque<std::optional<wxString>> folderAnswers;
    std::vector<TbqFolderDialogRequest> folderRequests;
    std::deque<Reply> replies;
    std::vector<TbqFileDialogRequest> requests;
    std::vector<Question> questions;

private:
    // The next scripted dialog answer into answer; false for Cancel or an empty script.
    template <class Answer>
    static bool TakeNext(std::deque<std::optional<Answer>>& script, Answer& answer)
    {
        if (script.empty())
            return false;
        const std::optional<Answer> next = script.front();
        script.pop_front();
        if (next)
            answer = *next;
        return next.has_value();
    }

    Reply Next()
    {
        if (replies.empty())
            return {wxID_CANCEL};
        const Reply reply = replies.front();
        replies.pop_front();
        return reply;
    }

    TbqMessagePresenter* m_Previous = nullptr;
};

// The label of the step Undo would take back; empty when there is none.
inline wxString UndoLabel(const TbqUndoHandler& handler)
{
    wxString undo, redo;
    bool undoEnabled = false, redoEnabled = false;
    handler.GetMenuTexts(undo, undoEnabled, redo, redoEnabled);
    return undoEnabled ? undo.AfterFirst(' ') : wxString();
}
